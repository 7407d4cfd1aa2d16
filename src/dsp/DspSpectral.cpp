// Magnitude-only short-time Fourier resynthesis with random phases.
#include "dsp/Avx2.h"
#include "dsp/DspToolkit.h"
#include "dsp/HugePages.h"
#include "dsp/SpectralResynthesis.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace tessilo
{
namespace
{
constexpr juce::uint64 lcgMultiplier = 0x5deece66dULL, lcgIncrement = 11, lcgMask = 0xffffffffffffULL;

/** One draw's float from the generator's state: its upper 32 of 48 bits / 2^32, kept below 1. */
inline float unitFloatOf (juce::uint64 state)
{
    return juce::jmin ((float) (juce::uint32) (state >> 16) / 4294967296.0f, 0.9999999f);
}

/** The generator's step composed `steps` times: state -> multiplier * state + increment. */
void composedStep (int steps, juce::uint64& multiplier, juce::uint64& increment)
{
    multiplier = 1;
    increment = 0;
    for (int k = 0; k < steps; ++k)
    {
        increment = (increment * lcgMultiplier + lcgIncrement) & lcgMask;
        multiplier = (multiplier * lcgMultiplier) & lcgMask;
    }
}

#if TESSILO_AVX2_KERNELS
/** a * s + c modulo 2^48 in each 64-bit lane, bits 48 and up left as they fall: nothing reads them.
    The low 32 bits of s by those of a, plus the cross terms, which only matter in their low 16 bits:
    s's bits 32-47 by a's 0-15 plus s's 0-15 by a's 32-47, formed as one multiply-add of 16-bit
    words (signed, but their low 16 bits are the same) by aWords, whose words 2 and 3 hold a's
    words 0 and 2, with s's words 2 and 0 moved beside them by pick. */
__attribute__ ((target ("avx2"))) inline __m256i lcgStepAvx2 (__m256i s, __m256i aLow, __m256i aWords, __m256i pick, __m256i c)
{
    const __m256i cross = _mm256_madd_epi16 (_mm256_shuffle_epi8 (s, pick), aWords);
    return _mm256_add_epi64 (_mm256_add_epi64 (_mm256_mul_epu32 (s, aLow), cross), c);
}

/** 4 * unitFloatOf of eight states (only their bits 16-47 are read), draws 0-3 from first and 4-7
    from second, but with draws 2-3 and 4-5 trading places (the order unpacking re and im pairs back
    into bin order wants). Scaling by a power of two is exact
    here (nothing is subnormal), so the value is the 32-bit draw times 2^-30 rounded once: its 16-bit
    halves set into the mantissas of 2^9 (steps of 2^-14) and 2^-7 (steps of 2^-30), the high less
    2^9 + 2^-7 (exact), plus the low. The bound is 4 * 0.9999999, itself exact. */
__attribute__ ((target ("avx2"))) inline __m256 unitQuarterTurnsPairedAvx2 (__m256i first, __m256i second)
{
    const __m256i bits = _mm256_castps_si256 (_mm256_shuffle_ps (_mm256_castsi256_ps (_mm256_srli_epi64 (first, 16)),
                                                                 _mm256_castsi256_ps (_mm256_srli_epi64 (second, 16)), 0x88));
    const __m256 high = _mm256_castsi256_ps (_mm256_or_si256 (_mm256_srli_epi32 (bits, 16), _mm256_set1_epi32 (0x44000000)));
    const __m256 low = _mm256_castsi256_ps (_mm256_blend_epi16 (bits, _mm256_set1_epi32 (0x3c000000), 0xaa));
    const __m256 value = _mm256_add_ps (_mm256_sub_ps (high, _mm256_set1_ps (512.0078125f)), low);
    return _mm256_min_ps (value, _mm256_set1_ps (4.0f * 0.9999999f));
}

/** Sixteen interleaved streams of the generator, each stepping sixteen draws at a time (four
    independent chains of products): draws i .. i + 15 are the lanes of streams[0] .. streams[3] in order. */
struct SixteenStreams
{
    __m256i streams[4], aLow, aWords, pick, c;
};

/** The streams whose first step holds the sixteen draws after state (below 2^48). */
__attribute__ ((target ("avx2"))) inline SixteenStreams startSixteenStreams (juce::uint64 state)
{
    juce::uint64 a16, c16;
    composedStep (16, a16, c16);
    alignas (32) juce::uint64 lanes[16];
    for (int k = 0; k < 16; ++k)
        lanes[k] = ((k == 0 ? state : lanes[k - 1]) * lcgMultiplier + lcgIncrement) & lcgMask;
    SixteenStreams g;
    for (int r = 0; r < 4; ++r)
        g.streams[r] = _mm256_load_si256 (reinterpret_cast<const __m256i*> (lanes + 4 * r));
    g.aLow = _mm256_set1_epi64x ((long long) (a16 & 0xffffffffULL));
    g.aWords = _mm256_set1_epi64x ((long long) (((a16 & 0xffffULL) << 32) | (((a16 >> 32) & 0xffffULL) << 48)));
    g.pick = _mm256_setr_epi8 (-1, -1, -1, -1, 4, 5, 0, 1, -1, -1, -1, -1, 12, 13, 8, 9,
                               -1, -1, -1, -1, 4, 5, 0, 1, -1, -1, -1, -1, 12, 13, 8, 9);
    g.c = _mm256_set1_epi64x ((long long) c16);
    return g;
}

/** Moves every stream on to its next sixteen draws. */
__attribute__ ((target ("avx2"))) inline void stepSixteenStreams (SixteenStreams& g)
{
    for (auto& stream : g.streams)
        stream = lcgStepAvx2 (stream, g.aLow, g.aWords, g.pick, g.c);
}

/** The state of the last of sixteen draws, from the fourth of their streams. */
__attribute__ ((target ("avx2"))) inline juce::uint64 lastOfSixteen (__m256i fourthStream)
{
    return (juce::uint64) _mm256_extract_epi64 (fourthStream, 3) & lcgMask;
}

#endif
} // namespace

void drawUnitFloats (juce::Random& random, float* out, int count)
{
    auto state = (juce::uint64) random.getSeed();
    int i = 0;
    // Four interleaved streams, each stepping four draws at a time (state -> a4 * state + c4),
    // give the same sequence without one long chain of dependent multiplications.
    juce::uint64 a4, c4;
    composedStep (4, a4, c4);
    juce::uint64 lanes[4];
    for (int k = 0; k < 4; ++k)
        lanes[k] = ((k == 0 ? state : lanes[k - 1]) * lcgMultiplier + lcgIncrement) & lcgMask;

    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            out[i + k] = unitFloatOf (lanes[k]);
            state = lanes[k];
            lanes[k] = (lanes[k] * a4 + c4) & lcgMask;
        }

    // The remaining draws continue the single stream from the last one used.
    for (; i < count; ++i)
    {
        state = (state * lcgMultiplier + lcgIncrement) & lcgMask;
        out[i] = unitFloatOf (state);
    }
    random.setSeed ((juce::int64) state);
}

namespace
{
/** Moves the generator on by count draws without making them: the LCG's steps composed by squaring. */
void skipDraws (juce::Random& random, juce::uint64 count)
{
    constexpr juce::uint64 mask = 0xffffffffffffULL;
    juce::uint64 multiplier = 0x5deece66dULL, increment = 11, totalMultiplier = 1, totalIncrement = 0;
    for (; count > 0; count >>= 1)
    {
        if ((count & 1) != 0)
        {
            totalMultiplier = (totalMultiplier * multiplier) & mask;
            totalIncrement = (totalIncrement * multiplier + increment) & mask;
        }
        increment = (increment * (multiplier + 1)) & mask;
        multiplier = (multiplier * multiplier) & mask;
    }
    random.setSeed ((juce::int64) ((((juce::uint64) random.getSeed() & mask) * totalMultiplier + totalIncrement) & mask));
}

/** Truncates a position to an int, keeping wild or non-finite values inside the int range. */
int truncatePosition (double position)
{
    if (std::isnan (position))
        return 0;
    constexpr double limit = (double) (std::numeric_limits<int>::max() / 2);
    return (int) juce::jlimit (-limit, limit, position);
}

/** mag[j] = (first ? 0 : mag[j]) + sqrt(re^2 + im^2) / frames for the count interleaved bins: a
    frame's magnitudes and their share of the average in one pass. */
__attribute__ ((always_inline)) inline void addMagnitudesFrom (const float* bins, float* mag, int from, int count,
                                                               float frames, bool first)
{
    for (int j = from; j < count; ++j)
    {
        const float magnitude = std::sqrt (bins[2 * j] * bins[2 * j] + bins[2 * j + 1] * bins[2 * j + 1]);
        mag[j] = (first ? 0.0f : mag[j]) + magnitude / frames;
    }
}

void addMagnitudesPortably (const float* bins, float* mag, int count, float frames, bool first)
{
    addMagnitudesFrom (bins, mag, 0, count, frames, first);
}

#if TESSILO_AVX2_KERNELS
/** sqrt(re^2 + im^2) of the eight interleaved bins from bin j. */
__attribute__ ((target ("avx2"))) inline __m256 magnitudesAvx2 (const float* bins, int j)
{
    const __m256 a = _mm256_loadu_ps (bins + 2 * j), b = _mm256_loadu_ps (bins + 2 * j + 8);
    const __m256 re = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (a, b, 0x88)), 0xd8));
    const __m256 im = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (a, b, 0xdd)), 0xd8));
    return _mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (re, re), _mm256_mul_ps (im, im)));
}

// Eight bins a register: the same correctly rounded products, sum, root and quotient as one at a time.
__attribute__ ((target ("avx2"))) void addMagnitudesAvx2 (const float* bins, float* mag, int count, float frames, bool first)
{
    int j = 0;
    if (first && frames == 1.0f)
    {
        // A lone frame's share is its magnitude: x / 1 is x, and so is 0 + x for x not -0 (a root
        // of a sum of squares never is).
        for (; j + 8 <= count; j += 8)
            _mm256_storeu_ps (mag + j, magnitudesAvx2 (bins, j));
    }
    else
    {
        const __m256 divisor = _mm256_set1_ps (frames);
        for (; j + 8 <= count; j += 8)
        {
            const __m256 before = first ? _mm256_setzero_ps() : _mm256_loadu_ps (mag + j);
            _mm256_storeu_ps (mag + j, _mm256_add_ps (before, _mm256_div_ps (magnitudesAvx2 (bins, j), divisor)));
        }
    }
    addMagnitudesFrom (bins, mag, j, count, frames, first);
}
#endif

/** Adds |X(j)| / frames of one windowed, transformed stretch of the source to mag (sets it if first);
    the windowed stretch is made in windowed, N floats aligned as an FftBuffer's. */
void addAnalysisFrame (SpectralFrame& frame, const float* source, int sourceLength, juce::int64 start,
                       float frames, float* mag, bool first, float* windowed)
{
    frame.forward (source, sourceLength, start, windowed);
    const int count = frame.size / 2 + 1;
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return addMagnitudesAvx2 (frame.bins.data(), mag, count, frames, first);
   #endif
    addMagnitudesPortably (frame.bins.data(), mag, count, frames, first);
}

/** Where one voice reads the magnitude spectrum for each output bin: the same in every frame. */
struct VoiceReadout
{
    float gainSquared = 0.0f;
    std::vector<juce::uint32> lower;  // floor(i / ratio) for bins 1 .. end - 1
    std::vector<float> fraction;      // i / ratio - lower
    bool contiguous = false;          // lower[b] = lower[0] + b throughout (a ratio of 1)
    bool wholeBins = false;           // contiguous, and every fraction +0
};

/** Bins 1 to the first whose interpolation would read past bin half, for every usable voice. */
std::vector<VoiceReadout> makeVoiceReadouts (const std::vector<Voice>& voices, int half)
{
    std::vector<VoiceReadout> readouts;
    for (const auto& voice : voices)
    {
        // A ratio that is not positive has no meaning as a speed: such a voice adds nothing.
        if (! (voice.ratio > 0.0) || ! std::isfinite (voice.ratio))
            continue;

        VoiceReadout readout;
        readout.gainSquared = voice.gain * voice.gain;
        for (int i = 1; i < half; ++i)
        {
            const double position = i / voice.ratio;
            const double base = std::floor (position);
            if (base + 1.0 > half)
                break;
            readout.lower.push_back ((juce::uint32) base);
            readout.fraction.push_back ((float) (position - base));
        }
        readout.contiguous = true;
        for (size_t b = 0; b < readout.lower.size(); ++b)
            readout.contiguous = readout.contiguous && readout.lower[b] == readout.lower[0] + b;
        readout.wholeBins = readout.contiguous;
        for (const float f : readout.fraction)
            readout.wholeBins = readout.wholeBins && f == 0.0f && ! std::signbit (f);
        readouts.push_back (std::move (readout));
    }
    return readouts;
}

/** Adds one voice's powers, read at lower[b] + fraction[b], to out[b]; with no lower, at b + fraction[b]. */
__attribute__ ((always_inline)) inline void addVoicePowers (const float* __restrict mag, const juce::uint32* __restrict lower,
                                                            const float* __restrict fraction, float* __restrict out,
                                                            size_t count, float gainSquared)
{
    for (size_t b = 0; b < count; ++b)
    {
        const size_t at = lower != nullptr ? lower[b] : b;
        const float m = mag[at] + (mag[at + 1] - mag[at]) * fraction[b];
        out[b] += m * m * gainSquared;
    }
}

void addVoicePowersPortably (const float* mag, const juce::uint32* lower, const float* fraction, float* out,
                             size_t count, float gainSquared)
{
    if (lower == nullptr)
        addVoicePowers (mag, nullptr, fraction, out, count, gainSquared);
    else
        addVoicePowers (mag, lower, fraction, out, count, gainSquared);
}

#if TESSILO_AVX2_KERNELS
/** addVoicePowers for a voice's scattered reads (magCount magnitudes from mag), in the portable loop's
    order: eight bins whose reads lie within eight (a voice at a ratio of 1 or more; lower never falls)
    or sixteen magnitudes of the first (down to a ratio of 1/2) take them from loads by permutes, which
    read an index's low three bits, the upper eight chosen by a blend; the rest one by one. */
__attribute__ ((target ("avx2"))) void addVoicePowersAvx2 (const float* mag, size_t magCount, const juce::uint32* lower,
                                                           const float* fraction, float* out, size_t count, float gainSquared)
{
    const __m256 gain = _mm256_set1_ps (gainSquared);
    const __m256i seven = _mm256_set1_epi32 (7);
    size_t b = 0;
    for (; b + 8 <= count; b += 8)
    {
        const juce::uint32 first = lower[b], span = lower[b + 7] - first;
        const bool withinEight = span <= 7 && (size_t) first + 9 <= magCount;
        if (withinEight || (span <= 15 && (size_t) first + 17 <= magCount))
        {
            const __m256i at = _mm256_sub_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lower + b)),
                                                 _mm256_set1_epi32 ((int) first));
            __m256 below = _mm256_permutevar8x32_ps (_mm256_loadu_ps (mag + first), at);
            __m256 above = _mm256_permutevar8x32_ps (_mm256_loadu_ps (mag + first + 1), at);
            if (! withinEight)
            {
                const __m256 upper = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (at, seven));
                below = _mm256_blendv_ps (below, _mm256_permutevar8x32_ps (_mm256_loadu_ps (mag + first + 8), at), upper);
                above = _mm256_blendv_ps (above, _mm256_permutevar8x32_ps (_mm256_loadu_ps (mag + first + 9), at), upper);
            }
            const __m256 m = _mm256_add_ps (below, _mm256_mul_ps (_mm256_sub_ps (above, below), _mm256_loadu_ps (fraction + b)));
            _mm256_storeu_ps (out + b, _mm256_add_ps (_mm256_loadu_ps (out + b), _mm256_mul_ps (_mm256_mul_ps (m, m), gain)));
        }
        else
            addVoicePowers (mag, lower + b, fraction + b, out + b, 8, gainSquared);
    }
    addVoicePowers (mag, lower + b, fraction + b, out + b, count - b, gainSquared);
}

/** addVoicePowers for a voice whose reads are contiguous, eight at a time in the portable loop's order;
    with set, out is all zeros and each power is stored as it is (a power is never -0, so 0 + p is p);
    with root, no voice follows and each sum's square root is stored, the amplitude it becomes; with
    wholeBins, every fraction is +0 and the same products are formed with +0 held in a register. */
template <bool set, bool root, bool wholeBins>
__attribute__ ((target ("avx2"))) void contiguousVoicePowersAvx2 (const float* mag, const float* fraction, float* out,
                                                                  size_t count, float gainSquared)
{
    const __m256 gain = _mm256_set1_ps (gainSquared);
    size_t b = 0;
    for (; b + 8 <= count; b += 8)
    {
        const __m256 below = _mm256_loadu_ps (mag + b), above = _mm256_loadu_ps (mag + b + 1);
        const __m256 at = wholeBins ? _mm256_setzero_ps() : _mm256_loadu_ps (fraction + b);
        const __m256 m = _mm256_add_ps (below, _mm256_mul_ps (_mm256_sub_ps (above, below), at));
        const __m256 power = _mm256_mul_ps (_mm256_mul_ps (m, m), gain);
        const __m256 sum = set ? power : _mm256_add_ps (_mm256_loadu_ps (out + b), power);
        _mm256_storeu_ps (out + b, root ? _mm256_sqrt_ps (sum) : sum);
    }
    for (; b < count; ++b)
    {
        const float m = mag[b] + (mag[b + 1] - mag[b]) * fraction[b];
        const float power = m * m * gainSquared;
        const float sum = set ? power : out[b] + power;
        out[b] = root ? std::sqrt (sum) : sum;
    }
}

/** contiguousVoicePowersAvx2<true, true, true> for a gain of 1, without its products and roots where
    they give back the magnitude read: there below + (above - below) * 0 is below (above being finite,
    the product is a signed zero, and below is not -0), and sqrt (m * m * 1) is m for m = 0 or m in
    [2^-63, 2^63], where m * m is neither subnormal nor infinite (the correctly rounded root of the
    correctly rounded square: checked for every float in that range). Eights with any other value
    take the whole sum. */
__attribute__ ((target ("avx2"))) void unitVoiceAmplitudesAvx2 (const float* mag, const float* fraction, float* out, size_t count)
{
    const __m256 smallest = _mm256_set1_ps (0x1p-63f), largest = _mm256_set1_ps (0x1p63f), zero = _mm256_setzero_ps();
    size_t b = 0;
    for (; b + 8 <= count; b += 8)
    {
        const __m256 below = _mm256_loadu_ps (mag + b), above = _mm256_loadu_ps (mag + b + 1);
        const __m256 inRange = _mm256_or_ps (_mm256_cmp_ps (below, smallest, _CMP_GE_OQ), _mm256_cmp_ps (below, zero, _CMP_EQ_OQ));
        const __m256 finite = _mm256_and_ps (_mm256_cmp_ps (below, largest, _CMP_LE_OQ), _mm256_cmp_ps (above, largest, _CMP_LE_OQ));
        if (_mm256_movemask_ps (_mm256_and_ps (inRange, finite)) == 0xff)
            _mm256_storeu_ps (out + b, below);
        else
            contiguousVoicePowersAvx2<true, true, true> (mag + b, fraction + b, out + b, 8, 1.0f);
    }
    contiguousVoicePowersAvx2<true, true, true> (mag + b, fraction + b, out + b, count - b, 1.0f);
}

/** The contiguous voice's kernel for its place among the voices: the first sets, the last takes
    roots; a voice at whole bins (a ratio of 1, the common one) reads no fractions. */
__attribute__ ((target ("avx2"))) void contiguousVoicePowersAvx2 (bool first, bool last, bool wholeBins, const float* mag,
                                                                  const float* fraction, float* out, size_t count, float gainSquared)
{
    if (wholeBins && first && last && gainSquared == 1.0f)
        unitVoiceAmplitudesAvx2 (mag, fraction, out, count);
    else if (wholeBins && first && last)
        contiguousVoicePowersAvx2<true, true, true> (mag, fraction, out, count, gainSquared);
    else if (first && last)
        contiguousVoicePowersAvx2<true, true, false> (mag, fraction, out, count, gainSquared);
    else if (first)
        contiguousVoicePowersAvx2<true, false, false> (mag, fraction, out, count, gainSquared);
    else if (last)
        contiguousVoicePowersAvx2<false, true, false> (mag, fraction, out, count, gainSquared);
    else
        contiguousVoicePowersAvx2<false, false, false> (mag, fraction, out, count, gainSquared);
}
#endif

/** Every voice's shifted magnitude spectrum summed as powers (bins 1 to half - 1, the rest 0) and
    made amplitudes again by their square roots, into amplitudes. */
void voiceAmplitudes (const float* mag, const std::vector<VoiceReadout>& readouts, std::vector<float>& amplitudes)
{
    size_t rooted = 0; // bins 1 to rooted already hold their roots; bin 0 stays 0, its own root
    // The voices that reach any bin are firstUsed to lastUsed, with some between that may not.
    size_t firstUsed = readouts.size(), lastUsed = 0;
    for (size_t r = readouts.size(); r-- > 0;)
        if (! readouts[r].lower.empty())
        {
            firstUsed = r;
            lastUsed = juce::jmax (lastUsed, r);
        }

    // Every bin starts at 0, but those the AVX2 kernel sets from a contiguous first voice, which it
    // writes without reading.
    size_t setByFirst = 0;
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2() && firstUsed < readouts.size() && readouts[firstUsed].contiguous)
        setByFirst = readouts[firstUsed].lower.size();
   #endif
    amplitudes[0] = 0.0f;
    std::fill (amplitudes.begin() + 1 + (std::ptrdiff_t) setByFirst, amplitudes.end(), 0.0f);
    for (size_t r = firstUsed; r <= lastUsed && r < readouts.size(); ++r)
    {
        const auto& readout = readouts[r];
        const auto count = readout.lower.size();
        if (count == 0)
            continue;
        // Contiguous reads start at lower[0]: the magnitudes are passed from there on.
        const float* from = readout.contiguous ? mag + readout.lower[0] : mag;
        const juce::uint32* lower = readout.contiguous ? nullptr : readout.lower.data();
       #if TESSILO_AVX2_KERNELS
        if (processorHasAvx2())
        {
            if (lower == nullptr)
            {
                // Before the first voice the bins hold only zeros; after the last they become amplitudes.
                contiguousVoicePowersAvx2 (r == firstUsed, r == lastUsed, readout.wholeBins, from, readout.fraction.data(),
                                           amplitudes.data() + 1, count, readout.gainSquared);
                rooted = r == lastUsed ? count : 0;
            }
            else // mag holds a magnitude for each of amplitudes' bins
                addVoicePowersAvx2 (from, amplitudes.size(), lower, readout.fraction.data(), amplitudes.data() + 1, count,
                                    readout.gainSquared);
            continue;
        }
       #endif
        addVoicePowersPortably (from, lower, readout.fraction.data(), amplitudes.data() + 1, count, readout.gainSquared);
    }

    if (rooted == 0)
        return sqrtInPlace (amplitudes.data(), (int) amplitudes.size());
    sqrtInPlace (amplitudes.data() + 1 + rooted, (int) (amplitudes.size() - 1 - rooted));
}

/** cos and sin of 2 pi turns for turns in [0, 1): quadrant reduction and Taylor polynomials on
    [-pi/4, pi/4], accurate to float precision and free of library calls, so it vectorises. */
inline void cosSinOfTurns (float turns, float& c, float& s)
{
    const int quadrant = (int) (turns * 4.0f + 0.5f);
    const float y = (turns - (float) quadrant * 0.25f) * juce::MathConstants<float>::twoPi;
    const float y2 = y * y;
    const float sinY = y * (1.0f + y2 * (-1.0f / 6.0f + y2 * (1.0f / 120.0f + y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f)))));
    const float cosY = 1.0f + y2 * (-0.5f + y2 * (1.0f / 24.0f + y2 * (-1.0f / 720.0f + y2 * (1.0f / 40320.0f + y2 * (-1.0f / 3628800.0f)))));

    // Rotate by the quadrant: cos(y + q pi/2), sin(y + q pi/2).
    const bool odd = (quadrant & 1) != 0;
    const float a = odd ? sinY : cosY;
    const float b = odd ? cosY : sinY;
    c = ((quadrant + 1) & 2) != 0 ? -a : a;
    s = (quadrant & 2) != 0 ? -b : b;
}

/** Bins 1 to half - 1 of amplitudes at the angles of phases (in turns, one per bin from bin 1). */
void placeAtPhasesPortably (const float* amplitudes, const float* phases, float* bins, int half)
{
    for (int j = 1; j < half; ++j)
    {
        float c, s;
        cosSinOfTurns (phases[j - 1], c, s);
        bins[2 * j] = amplitudes[j] * c;
        bins[2 * j + 1] = amplitudes[j] * s;
    }
}

#if TESSILO_AVX2_KERNELS
__attribute__ ((target ("avx2"))) inline __m256 splat (float v)
{
    return _mm256_set1_ps (v);
}

/** A block of bins' phases reduced to their quadrant and the angle y within it (with y^2), the
    first stage of cosSinOfTurns for each bin of the block, each eight in the draws' paired order. */
constexpr int placeBlock = 64;
struct ReducedPhases
{
    alignas (32) float ys[placeBlock];
    alignas (32) float y2s[placeBlock];
    alignas (32) int quadrants[placeBlock];
};

/** cosSinOfTurns's reduction of eight phases into block from v, from four times their turns and with
    the same bits: 4 * turns + 0.5 is the same sum; 4 * turns - quadrant is exactly 4 times the rounded
    turns - quadrant / 4 (rounding commutes with a power of two where nothing is subnormal, and these
    are multiples of 2^-32); and that by a quarter of 2 pi (exact) is the same product as a quarter of
    it by 2 pi. Two multiplications fewer. */
__attribute__ ((target ("avx2"))) inline void reduceQuarterTurnsAvx2 (__m256 quarterTurns, ReducedPhases& block, int v)
{
    const __m256i quadrant = _mm256_cvttps_epi32 (_mm256_add_ps (quarterTurns, splat (0.5f)));
    const __m256 y = _mm256_mul_ps (_mm256_sub_ps (quarterTurns, _mm256_cvtepi32_ps (quadrant)),
                                    splat (juce::MathConstants<float>::twoPi * 0.25f));
    _mm256_store_si256 (reinterpret_cast<__m256i*> (block.quadrants + v), quadrant);
    _mm256_store_ps (block.ys + v, y);
    _mm256_store_ps (block.y2s + v, _mm256_mul_ps (y, y));
}

/** Bins j to j + count - 1 (count a multiple of 8, at most placeBlock) of amplitudes at the angles
    reduced into block (in paired order): the rest of cosSinOfTurns's operations in its order, its choices masks and its
    negations sign flips. Each stage runs over the whole block before the next: one bin's chain of
    dependent operations is long, and shorter loops let the processor overlap more bins. */
__attribute__ ((target ("avx2"))) inline void placeReducedPairedAvx2 (const ReducedPhases& block, const float* amplitudes, float* bins,
                                                                      int j, int count)
{
    alignas (32) float sines[placeBlock], cosines[placeBlock];
    for (int v = 0; v < count; v += 8)
    {
        const __m256 y = _mm256_load_ps (block.ys + v), y2 = _mm256_load_ps (block.y2s + v);
        __m256 sinY = _mm256_add_ps (splat (-1.0f / 5040.0f), _mm256_mul_ps (y2, splat (1.0f / 362880.0f)));
        sinY = _mm256_add_ps (splat (1.0f / 120.0f), _mm256_mul_ps (y2, sinY));
        sinY = _mm256_add_ps (splat (-1.0f / 6.0f), _mm256_mul_ps (y2, sinY));
        sinY = _mm256_mul_ps (y, _mm256_add_ps (splat (1.0f), _mm256_mul_ps (y2, sinY)));
        __m256 cosY = _mm256_add_ps (splat (1.0f / 40320.0f), _mm256_mul_ps (y2, splat (-1.0f / 3628800.0f)));
        cosY = _mm256_add_ps (splat (-1.0f / 720.0f), _mm256_mul_ps (y2, cosY));
        cosY = _mm256_add_ps (splat (1.0f / 24.0f), _mm256_mul_ps (y2, cosY));
        cosY = _mm256_add_ps (splat (-0.5f), _mm256_mul_ps (y2, cosY));
        cosY = _mm256_add_ps (splat (1.0f), _mm256_mul_ps (y2, cosY));
        _mm256_store_ps (sines + v, sinY);
        _mm256_store_ps (cosines + v, cosY);
    }
    // The sign to flip for each quadrant's last two bits (quadrant 4 is 0 again): cos is negated in
    // quadrants 1 and 2, sin in 2 and 3; permutevar looks them up by those two bits.
    const float negative = -0.0f;
    const __m256 cosSigns = _mm256_setr_ps (0.0f, negative, negative, 0.0f, 0.0f, negative, negative, 0.0f);
    const __m256 sinSigns = _mm256_setr_ps (0.0f, 0.0f, negative, negative, 0.0f, 0.0f, negative, negative);
    for (int v = 0; v < count; v += 8)
    {
        // blendv reads each lane's top bit: bit 0 of the quadrant shifted there picks the odd lanes.
        const __m256i quadrant = _mm256_load_si256 (reinterpret_cast<const __m256i*> (block.quadrants + v));
        const __m256 sinY = _mm256_load_ps (sines + v), cosY = _mm256_load_ps (cosines + v);
        const __m256 odd = _mm256_castsi256_ps (_mm256_slli_epi32 (quadrant, 31));
        const __m256 c = _mm256_xor_ps (_mm256_blendv_ps (cosY, sinY, odd), _mm256_permutevar_ps (cosSigns, quadrant));
        const __m256 s = _mm256_xor_ps (_mm256_blendv_ps (sinY, cosY, odd), _mm256_permutevar_ps (sinSigns, quadrant));
        // The amplitudes in the block's order, bins 0-1, 4-5, 2-3, 6-7 of the eight.
        const __m256 amplitude = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_loadu_ps (amplitudes + j + v)), 0xd8));
        const __m256 re = _mm256_mul_ps (amplitude, c), im = _mm256_mul_ps (amplitude, s);
        // unpack pairs lanes 0-1, 4-5 (bins 0-3) and 2-3, 6-7 (bins 4-7) into re, im order.
        float* at = bins + 2 * (j + v);
        _mm256_storeu_ps (at, _mm256_unpacklo_ps (re, im));
        _mm256_storeu_ps (at + 8, _mm256_unpackhi_ps (re, im));
    }
}

/** drawUnitFloats of half - 1 phases from random and placeAtPhasesPortably at them, the draws made a block
    at a time into registers rather than stored and read back: the same draws, angles and bins. */
__attribute__ ((target ("avx2"))) void drawAndPlaceAvx2 (juce::Random& random, const float* amplitudes, float* bins, int half)
{
    auto state = (juce::uint64) random.getSeed() & lcgMask;
    const int sixteens = (half - 1) / 16 * 16;
    int j = 1;
    if (sixteens > 0)
    {
        ReducedPhases block;
        auto g = startSixteenStreams (state);
        __m256i last = g.streams[3];
        while (j - 1 < sixteens)
        {
            const int count = juce::jmin (placeBlock, sixteens - (j - 1));
            for (int v = 0; v < count; v += 16)
            {
                reduceQuarterTurnsAvx2 (unitQuarterTurnsPairedAvx2 (g.streams[0], g.streams[1]), block, v);
                reduceQuarterTurnsAvx2 (unitQuarterTurnsPairedAvx2 (g.streams[2], g.streams[3]), block, v + 8);
                last = g.streams[3];
                stepSixteenStreams (g);
            }
            placeReducedPairedAvx2 (block, amplitudes, bins, j, count);
            j += count;
        }
        state = lastOfSixteen (last);
    }

    // The remaining draws continue the single stream from the last one used, as drawUnitFloats does.
    for (; j < half; ++j)
    {
        state = (state * lcgMultiplier + lcgIncrement) & lcgMask;
        float c, s;
        cosSinOfTurns (unitFloatOf (state), c, s);
        bins[2 * j] = amplitudes[j] * c;
        bins[2 * j + 1] = amplitudes[j] * s;
    }
    random.setSeed ((juce::int64) state);
}
#endif

/** Gives every bin 1 to half - 1 its amplitude at a random phase and inverse-transforms into out:
    N times the N real samples. */
void synthesiseRandomPhases (SpectralFrame& frame, const std::vector<float>& amplitudes, std::vector<float>& phases,
                             juce::Random& random, float* out)
{
    const int half = frame.size / 2;
    auto* bins = frame.bins.data();

    // Bins 0 and half stay 0.
    bins[0] = bins[1] = 0.0f;
    bins[2 * half] = bins[2 * half + 1] = 0.0f;
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        drawAndPlaceAvx2 (random, amplitudes.data(), bins, half);
    else
   #endif
    {
        drawUnitFloats (random, phases.data(), half - 1);
        placeAtPhasesPortably (amplitudes.data(), phases.data(), bins, half);
    }

    frame.fft.inverseUnscaled (bins, out);
}

// One frame's analysis and synthesis on its own: each worker has its frame and scratch.
struct ResynthesisWorker
{
    ResynthesisWorker (int order, int half) : frame (order), pow ((size_t) half + 1), phases ((size_t) half) {}
    SpectralFrame frame;
    std::vector<float> pow, phases;
    // The read centre pow was last made for: a frame at the same centre (a read held at the
    // source's edge) would analyse the same windows into the same bits, so it takes pow as is.
    bool holdsCentre = false;
    int centre = 0;
};

/** A frame as drawn in order: where it reads and the generator's state for each channel's phases. */
struct DrawnFrame
{
    int centre = 0;
    juce::int64 seeds[2] {};
};
} // namespace

// Frames -3 .. lastFrame, the output being the accumulation from index half onwards, so that frame k
// lands at k * hop. Hop h of the output is reached by frames h - 3 to h; whichever thread makes the
// last of them sets the hop, its frames in frame order (the first sets it), as one frame at a time
// would, while the frames are fresh in cache. Frame f's draw and buffers live in ring slot
// (f + 3) % slots, free again once hops f - slots .. f - slots + 3 are set; hop h's count of arrived
// frames and its mark (the last hop of that slot set) live in slot (h + 3) % slots too. The inverse
// transforms' 1/N, a power of two, folds into the gain without changing a sample.
struct SpectralResynthesis::State
{
    State (const Buffer& monoSource, int n, int orderOfFrames, std::function<double (double)> position,
           const std::vector<Voice>& voices, int framesToAverage, juce::Random& generator, int threadsAtMost)
        : length (juce::jmax (0, n)), size (1 << orderOfFrames), half (size / 2), hop (size / 4),
          sourceLength (monoSource.getNumChannels() > 0 ? monoSource.getNumSamples() : 0),
          source (sourceLength > 0 ? monoSource.getReadPointer (0) : nullptr), frames (juce::jmax (0, framesToAverage)),
          progressDivisor (length < 2 ? 1.0 : (double) length), positionAt (std::move (position)), random (generator),
          readouts (makeVoiceReadouts (voices, half)), window (periodicHann (orderOfFrames)), order (orderOfFrames), lastFrame (length / hop + 1),
          workerCount (juce::jlimit (1, 64, threadsAtMost)), slots (2 * workerCount + 6), out (2, length),
          synthesised (FftBuffer::uninitialised ((size_t) slots * 2 * (size_t) (size + slotPadding))),
          drawn ((size_t) slots), arrived (new std::atomic<int>[(size_t) slots]), setUpTo (new std::atomic<int>[(size_t) slots])
    {
        // Left uncleared: every hop is set, not added to.
        preferHugePages (out);
        // All the frames' buffers in one block, mapped with a few faults and unmapped at once.
        preferHugePages (synthesised.data(), synthesised.size() * sizeof (float));
        // Each worker's scratch is made by its own thread on its first frame: off the path before
        // the first frame, and first touched in the cache that uses it.
        workers.resize ((size_t) workerCount);
        for (int s = 0; s < slots; ++s)
        {
            arrived[(size_t) s].store (0, std::memory_order_relaxed);
            setUpTo[(size_t) s].store (-4, std::memory_order_relaxed); // below every hop
        }
        channels[0] = out.getWritePointer (0);
        channels[1] = out.getWritePointer (1);
    }

    // Frames a power of two apart would put a hop's eight reads (and a transform's input and
    // output) on the same few cache sets; a kilobyte more per buffer spreads them. It keeps the
    // alignment the transforms' plans were made for.
    static constexpr int slotPadding = 256;

    int slotOf (int index) const { return (index + 3) % slots; }
    float* frameData (int f, int c) { return synthesised.data() + (size_t) (2 * slotOf (f) + c) * (size_t) (size + slotPadding); }
    bool hopSet (int h) const { return h < -3 || setUpTo[(size_t) slotOf (h)].load (std::memory_order_acquire) >= h; }

    /** The averaged magnitudes around centre, read by every voice, as amplitudes into worker.pow;
        windowed and mag (N floats each, free until the synthesis writes them) hold each stretch to
        transform and the magnitudes. */
    void analyse (int centre, ResynthesisWorker& worker, float* windowed, float* mag)
    {
        if (source == nullptr || frames == 0)
            std::fill (mag, mag + half + 1, 0.0f);
        else
            for (int a = 0; a < frames; ++a)
            {
                const auto start = (juce::int64) centre + (juce::int64) hop * (a - frames / 2) - half;
                addAnalysisFrame (worker.frame, source, sourceLength, start, (float) frames, mag, a == 0, windowed);
            }

        voiceAmplitudes (mag, readouts, worker.pow); // both channels share these amplitudes
    }

    void synthesise (int f, ResynthesisWorker& worker)
    {
        const auto& d = drawn[(size_t) slotOf (f)];
        // The frame's channels are written only once the analysis is done with: its windowed
        // stretches and magnitudes go there, so the analysis and the synthesis share lines in cache.
        if (! (worker.holdsCentre && worker.centre == d.centre))
            analyse (d.centre, worker, frameData (f, 0), frameData (f, 1));
        worker.holdsCentre = true;
        worker.centre = d.centre;

        for (int c = 0; c < 2; ++c)
        {
            juce::Random phaseRandom (d.seeds[c]);
            synthesiseRandomPhases (worker.frame, worker.pow, worker.phases, phaseRandom, frameData (f, c));
        }
    }

    /** Frames h - 3 .. h into hop h. */
    void setHop (int h)
    {
        const float gain = SpectralFrame::quarterHopOverlapGain / (float) size;
        const juce::int64 begin = juce::jmax ((juce::int64) 0, (juce::int64) h * hop);
        const juce::int64 end = juce::jmin ((juce::int64) length, ((juce::int64) h + 1) * hop);
        if (begin >= end)
            return;
        const float* reaching[2][4];
        for (int c = 0; c < 2; ++c)
            for (int k = h - 3; k <= h; ++k)
                reaching[c][k - (h - 3)] = frameData (k, c);
        overlapFourFramesStereo (reaching[0], reaching[1], window.data(), size, channels[0] + begin, channels[1] + begin,
                                 (int) (end - begin), gain);
    }

    /** Moves firstUnset past every hop set from it on. Whoever sets a hop calls this after marking
        it, so the last of a run of hops to be marked moves it past them all. */
    void advance()
    {
        for (;;)
        {
            int first = firstUnset.load();
            if (first > lastFrame || setUpTo[(size_t) slotOf (first)].load() < first)
                return;
            if (firstUnset.compare_exchange_weak (first, first + 1) && first == lastFrame)
                releaseScratch();
        }
    }

    /** Once every hop is set nothing reads the frames, the workers' scratch or the source again:
        the thread that set the last lets them go while the render's other threads are still at
        work, rather than the caller once they have gone idle (unmapping memory then waits on them). */
    void releaseScratch()
    {
        synthesised = FftBuffer();
        for (auto& worker : workers)
            worker.reset();
        kept.clear();
    }

    bool work (int w)
    {
        int f = 0;
        {
            // The draws stay in the order one frame after another makes them.
            std::unique_lock<std::mutex> lock (claim, std::try_to_lock);
            if (! lock.owns_lock() || nextFrame > lastFrame)
                return false;
            f = nextFrame;
            for (int h = f - slots; h <= f - slots + 3; ++h)
                if (! hopSet (h))
                    return false;
            auto& d = drawn[(size_t) slotOf (f)];
            const double p = juce::jlimit (0.0, 1.0, (double) ((juce::int64) f * hop) / progressDivisor);
            d.centre = positionAt ? truncatePosition (positionAt (p)) : 0;
            for (auto& seed : d.seeds)
            {
                seed = random.getSeed();
                skipDraws (random, (juce::uint64) (half - 1));
            }
            ++nextFrame;
        }

        auto& worker = workers[(size_t) w];
        if (worker == nullptr)
            worker = std::make_unique<ResynthesisWorker> (order, half);
        synthesise (f, *worker);
        for (int h = f; h <= juce::jmin (f + 3, lastFrame); ++h)
        {
            const int reaching = juce::jmin (h + 3, 3) + 1;
            auto& count = arrived[(size_t) slotOf (h)];
            if (count.fetch_add (1, std::memory_order_acq_rel) + 1 != reaching)
                continue;
            setHop (h);
            count.store (0, std::memory_order_relaxed);
            setUpTo[(size_t) slotOf (h)].store (h);
            advance();
        }
        return true;
    }

    const int length, size, half, hop, sourceLength;
    const float* const source;
    const int frames;
    const double progressDivisor;
    const std::function<double (double)> positionAt;
    juce::Random& random;
    const std::vector<VoiceReadout> readouts;
    const std::vector<float>& window;
    const int order, lastFrame, workerCount, slots;
    Buffer out;
    float* channels[2] {};
    std::vector<std::unique_ptr<ResynthesisWorker>> workers;
    FftBuffer synthesised; // frame f's channel c from (2 * slotOf (f) + c) * (size + slotPadding)
    std::vector<DrawnFrame> drawn;
    std::unique_ptr<std::atomic<int>[]> arrived, setUpTo;
    std::mutex claim;
    int nextFrame = -3; // the next frame to draw, under claim
    std::atomic<int> firstUnset { -3 }; // every hop before it is set
    std::vector<Buffer> kept;           // let go with the scratch
};

SpectralResynthesis::SpectralResynthesis (const Buffer& monoSource, int n, int order, std::function<double (double)> positionAt,
                                          const std::vector<Voice>& voices, int framesToAverage, juce::Random& random, int workers)
    : state (std::make_unique<State> (monoSource, n, order, std::move (positionAt), voices, framesToAverage, random, workers))
{
}

SpectralResynthesis::~SpectralResynthesis() = default;

bool SpectralResynthesis::work (int worker)
{
    // A thread past the workers it was made for has no scratch of its own: it leaves the frames to them.
    if (worker < 0 || worker >= state->workerCount)
        return false;
    return state->work (worker);
}

std::int64_t SpectralResynthesis::finishedSamples() const
{
    const int first = state->firstUnset.load (std::memory_order_acquire);
    return juce::jlimit ((juce::int64) 0, (juce::int64) state->length, (juce::int64) first * state->hop);
}

bool SpectralResynthesis::done() const
{
    return state->firstUnset.load (std::memory_order_acquire) > state->lastFrame;
}

void SpectralResynthesis::keepUntilDone (Buffer buffer)
{
    state->kept.push_back (std::move (buffer));
}

Buffer& SpectralResynthesis::output()
{
    return state->out;
}

Buffer SpectralResynthesis::runToEnd (const Parallelism& parallelism)
{
    runChunkStages ({}, {}, this, parallelism);
    const auto from = (int) finishedSamples();
    for (auto* channel : state->channels)
        std::fill (channel + from, channel + state->length, 0.0f);
    return std::move (state->out);
}

Buffer spectralResynth (const Buffer& monoSource, int n, int order,
                        const std::function<double (double)>& positionAt,
                        const std::vector<Voice>& voices, int framesToAverage, juce::Random& random,
                        const Parallelism& parallelism)
{
    SpectralResynthesis resynthesis (monoSource, n, order, positionAt, voices, framesToAverage, random, parallelism.threads);
    return resynthesis.runToEnd (parallelism);
}
} // namespace tessilo
