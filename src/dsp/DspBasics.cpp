// Fades, levels, width and tiling.
#include "dsp/DspToolkit.h"
#include "dsp/Avx2.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessilo
{
namespace
{
/** Source channel for a stereo read: 0 and min(1, channels - 1), so mono feeds both sides. */
int stereoSourceChannel (const Buffer& buffer, int side)
{
    return juce::jmin (side, buffer.getNumChannels() - 1);
}

constexpr int fadeRegion = 1 << 16; // samples of a fade one task works on
constexpr int peakRegion = 1 << 16; // samples of a channel one peak task reads
constexpr int wholeTakeRegion = 1 << 16; // samples of a channel one task of a per-sample pass works on
} // namespace

namespace
{
/** sin x for x in [0, pi / 2] by its Taylor series to x^17: the first term left out, which bounds
    the error, is below 5e-14 of the sine everywhere there. */
inline double sineOfQuarterTurn (double x)
{
    const double x2 = x * x;
    double p = 1.0 / 355687428096000.0;
    p = p * x2 - 1.0 / 1307674368000.0;
    p = p * x2 + 1.0 / 6227020800.0;
    p = p * x2 - 1.0 / 39916800.0;
    p = p * x2 + 1.0 / 362880.0;
    p = p * x2 - 1.0 / 5040.0;
    p = p * x2 + 1.0 / 120.0;
    p = p * x2 - 1.0 / 6.0;
    return x + x * (x2 * p);
}

/** gains[i] = (float) std::sin ((first + i) * step) for steps within a quarter turn. The series is
    rounded to float as std::sin would be: where the float is the same a millionth of a millionth
    either side of the sum, both round to it (each is at least twenty times closer to the true sine), and
    the rare sample that lands nearer a rounding boundary takes std::sin itself. Returns whether any did. */
inline bool quarterSines (int first, int count, double step, float* gains)
{
    bool uncertain = false;
    for (int i = 0; i < count; ++i)
    {
        const double x = (first + i) * step;
        const double s = sineOfQuarterTurn (x);
        const double margin = s * 1.0e-12;
        const float low = (float) (s - margin), high = (float) (s + margin);
        gains[i] = low;
        uncertain |= low != high;
    }
    return uncertain;
}

#if TESSILO_AVX2_KERNELS
/** sineOfQuarterTurn in each of four lanes, the same operations in the same order. */
__attribute__ ((target ("avx2"), always_inline)) inline __m256d sineOfQuarterTurnAvx2 (__m256d x)
{
    const __m256d x2 = _mm256_mul_pd (x, x);
    __m256d p = _mm256_set1_pd (1.0 / 355687428096000.0);
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (-1.0 / 1307674368000.0));
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (1.0 / 6227020800.0));
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (-1.0 / 39916800.0));
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (1.0 / 362880.0));
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (-1.0 / 5040.0));
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (1.0 / 120.0));
    p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (-1.0 / 6.0));
    return _mm256_add_pd (x, _mm256_mul_pd (x, _mm256_mul_pd (x2, p)));
}

// quarterSines four lanes at a time; the check makes the floats std::sin's whatever the width.
__attribute__ ((target ("avx2"))) bool quarterSinesAvx2 (int first, int count, double step, float* gains)
{
    const __m256d steps = _mm256_set1_pd (step), relative = _mm256_set1_pd (1.0e-12);
    const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3);
    int uncertain = 0, i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256d x = _mm256_mul_pd (_mm256_cvtepi32_pd (_mm_add_epi32 (_mm_set1_epi32 (first + i), lanes)), steps);
        const __m256d s = sineOfQuarterTurnAvx2 (x);
        const __m256d margin = _mm256_mul_pd (s, relative);
        const __m128 low = _mm256_cvtpd_ps (_mm256_sub_pd (s, margin)), high = _mm256_cvtpd_ps (_mm256_add_pd (s, margin));
        _mm_storeu_ps (gains + i, low);
        uncertain |= _mm_movemask_ps (_mm_cmpneq_ps (low, high));
    }
    return quarterSines (first + i, count - i, step, gains + i) || uncertain != 0;
}
#endif

/** gains[i] = (float) std::sin ((first + i) * step), the same floats a call per sample gives. */
void fadeGains (int first, int count, double step, float* gains)
{
    bool uncertain;
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        uncertain = quarterSinesAvx2 (first, count, step, gains);
    else
   #endif
        uncertain = quarterSines (first, count, step, gains);
    if (! uncertain)
        return;
    for (int i = 0; i < count; ++i)
    {
        const double s = sineOfQuarterTurn ((first + i) * step);
        if ((float) (s - s * 1.0e-12) != (float) (s + s * 1.0e-12))
            gains[i] = (float) std::sin ((first + i) * step);
    }
}

constexpr int gainBlock = 1024; // gains worked out at a time, on the stack

/** Gains j from to to - 1 of a quarter-sine fade count long on every channel: sample j rising for a fade-in,
    sample length - 1 - j falling for a fade-out. Each gain is worked out once for every channel, a block
    of gains at a time. */
void fadeSpan (const std::vector<float*>& channels, int length, int from, int to, int count, bool in)
{
    const double halfPi = juce::MathConstants<double>::halfPi;
    float gains[gainBlock];
    for (int block = from; block < to; block += gainBlock)
    {
        const int m = std::min (gainBlock, to - block);
        fadeGains (block, m, halfPi / count, gains);
        for (auto* data : channels)
        {
            if (in)
                for (int i = 0; i < m; ++i)
                    data[block + i] *= gains[i];
            else
                for (int i = 0, at = length - 1 - block; i < m; ++i)
                    data[at - i] *= gains[i];
        }
    }
}
} // namespace

void applyFades (Buffer& buffer, int fadeIn, int fadeOut, const Parallelism& parallelism)
{
    const int length = buffer.getNumSamples();
    const int a = juce::jlimit (0, length, fadeIn);
    const int b = juce::jlimit (0, length, fadeOut);
    std::vector<float*> channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.push_back (buffer.getWritePointer (ch));

    // The fades are cut into regions for the render's threads.
    auto fade = [&] (int from, int to, int count, bool in) { fadeSpan (channels, length, from, to, count, in); };
    const int inRegions = (a + fadeRegion - 1) / fadeRegion, outRegions = (b + fadeRegion - 1) / fadeRegion;
    auto run = [&] (int task)
    {
        if (task < inRegions)
            fade (task * fadeRegion, std::min (a, (task + 1) * fadeRegion), a, true);
        else
            fade ((task - inRegions) * fadeRegion, std::min (b, (task - inRegions + 1) * fadeRegion), b, false);
    };
    // Where the fades overlap, the fade-out multiplies what the fade-in left.
    if (a + b > length)
        for (int task = 0; task < inRegions + outRegions; ++task)
            run (task);
    else
        parallelFor (inRegions + outRegions, parallelism, run);
}

#if TESSILO_AVX2_KERNELS
namespace
{
/** The largest |x| of count floats (a multiple of 32) as peakOf finds it, eight lanes to a register. */
__attribute__ ((target ("avx2"))) float peakOfAvx2 (const float* data, int count)
{
    const __m256 zero = _mm256_setzero_ps();
    __m256 peaks[] = { zero, zero, zero, zero };
    for (int i = 0; i + 32 <= count; i += 32)
        for (int r = 0; r < 4; ++r)
        {
            const __m256 v = _mm256_loadu_ps (data + i + 8 * r);
            peaks[r] = _mm256_max_ps (_mm256_max_ps (v, _mm256_sub_ps (zero, v)), peaks[r]);
        }
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, _mm256_max_ps (_mm256_max_ps (peaks[0], peaks[1]), _mm256_max_ps (peaks[2], peaks[3])));
    float peak = 0.0f;
    for (const float lane : lanes)
        peak = juce::jmax (peak, lane);
    return peak;
}
} // namespace
#endif

float peakOf (const float* data, int count)
{
    // |v| as max (v, 0 - v); a NaN, as with jmax, never becomes the peak.
    using Vector = juce::dsp::SIMDRegister<float>;
    constexpr int lanes = (int) Vector::SIMDNumElements;
    const auto zero = Vector::expand (0.0f);
    auto peakVector = zero;
    float peak = 0.0f;
    int i = 0;
    for (; i < count && ! Vector::isSIMDAligned (data + i); ++i)
        peak = juce::jmax (peak, std::abs (data[i]));
   #if TESSILO_AVX2_KERNELS
    // The largest is the same whichever lanes and registers meet it first.
    if (processorHasAvx2())
    {
        const int bulk = (count - i) / 32 * 32;
        peak = juce::jmax (peak, peakOfAvx2 (data + i, bulk));
        i += bulk;
    }
   #endif
    // Four registers in turn, so that each max waits on the one four steps back; the largest is the
    // same whichever register holds it.
    Vector peaks[] = { zero, zero, zero, zero };
    for (; i + 4 * lanes <= count; i += 4 * lanes)
        for (int r = 0; r < 4; ++r)
        {
            const auto v = Vector::fromRawArray (data + i + r * lanes);
            peaks[r] = Vector::max (Vector::max (v, zero - v), peaks[r]);
        }
    peakVector = Vector::max (Vector::max (peaks[0], peaks[1]), Vector::max (peaks[2], peaks[3]));
    for (; i + lanes <= count; i += lanes)
    {
        const auto v = Vector::fromRawArray (data + i);
        peakVector = Vector::max (Vector::max (v, zero - v), peakVector);
    }
    for (; i < count; ++i)
        peak = juce::jmax (peak, std::abs (data[i]));
    for (size_t lane = 0; lane < (size_t) lanes; ++lane)
        peak = juce::jmax (peak, peakVector.get (lane));
    return peak;
}

float peakLevel (const Buffer& buffer, const Parallelism& parallelism)
{
    if (buffer.getNumChannels() == 0 || buffer.hasBeenCleared())
        return 0.0f;

    // The largest |x| is the same in any order, so regions of every channel can be read on the
    // render's threads.
    const int n = buffer.getNumSamples(), regions = (n + peakRegion - 1) / peakRegion;
    std::vector<float> peaks ((size_t) (buffer.getNumChannels() * regions), 0.0f);
    parallelFor (buffer.getNumChannels() * regions, parallelism, [&] (int task)
    {
        const int from = (task % regions) * peakRegion, to = std::min (n, from + peakRegion);
        peaks[(size_t) task] = peakOf (buffer.getReadPointer (task / regions) + from, to - from);
    });
    float peak = 0.0f;
    for (float p : peaks)
        peak = juce::jmax (peak, p);
    return peak;
}

void normalisePeak (Buffer& buffer, float target, const Parallelism& parallelism)
{
    const float peak = peakLevel (buffer, parallelism);
    if (! (peak > 0.000001f))
        return;
    // A region of a channel to a task: each sample gets the same product.
    const float gain = target / peak;
    const int n = buffer.getNumSamples(), regions = (n + peakRegion - 1) / peakRegion;
    parallelFor (buffer.getNumChannels() * regions, parallelism, [&] (int task)
    {
        const int from = (task % regions) * peakRegion;
        buffer.applyGain (task / regions, from, std::min (n, from + peakRegion) - from, gain);
    });
}

void normalisePeakThenFade (Buffer& buffer, float target, int fadeIn, int fadeOut, const Parallelism& parallelism)
{
    normaliseKnownPeakThenFade (buffer, target, peakLevel (buffer, parallelism), fadeIn, fadeOut, parallelism);
}

void normaliseKnownPeakThenFade (Buffer& buffer, float target, float peak, int fadeIn, int fadeOut, const Parallelism& parallelism)
{
    const float gain = target / peak;
    // Where applyGain would leave the samples alone or clear them, the two passes as they are.
    if (! (peak > 0.000001f) || gain == 1.0f || gain == 0.0f)
    {
        if (peak > 0.000001f)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.applyGain (ch, 0, buffer.getNumSamples(), gain);
        applyFades (buffer, fadeIn, fadeOut, parallelism);
        return;
    }

    // A region of every channel to a task: each sample times the gain, then the fade-in's gain, then
    // the fade-out's, the products applyGain and applyFades make one after the other. Each fade gain
    // is worked out once for every channel.
    const int length = buffer.getNumSamples();
    const int a = juce::jlimit (0, length, fadeIn), b = juce::jlimit (0, length, fadeOut);
    std::vector<float*> channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.push_back (buffer.getWritePointer (ch));
    parallelFor ((length + wholeTakeRegion - 1) / wholeTakeRegion, parallelism, [&] (int r)
    {
        const int from = r * wholeTakeRegion, to = std::min (length, from + wholeTakeRegion);
        for (auto* data : channels)
            juce::FloatVectorOperations::multiply (data + from, gain, to - from);
        // Fade-in gain j on sample j, then fade-out gain j on sample length - 1 - j, for the j whose
        // samples lie in this region.
        fadeSpan (channels, length, from, std::min (to, a), a, true);
        fadeSpan (channels, length, std::max (0, length - to), std::min (b, length - from), b, false);
    });
}

Buffer mixToMono (const Buffer& buffer)
{
    const int length = buffer.getNumSamples();
    Buffer mono (1, length);
    if (buffer.getNumChannels() == 0)
    {
        mono.clear();
        return mono;
    }

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (stereoSourceChannel (buffer, 1));
    auto* out = mono.getWritePointer (0);
    for (int i = 0; i < length; ++i)
        out[i] = 0.5f * left[i] + 0.5f * right[i];
    return mono;
}

namespace
{
/** Mid and side of samples from .. to - 1, the side scaled by width; inlined, it takes the registers
    of the function it is inlined into. */
__attribute__ ((always_inline)) inline void widen (float* left, float* right, int from, int to, float width)
{
    for (int i = from; i < to; ++i)
    {
        const float mid = (left[i] + right[i]) / 2.0f;
        const float side = (left[i] - right[i]) / 2.0f * width;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

#if TESSILO_AVX2_KERNELS
/** widen on AVX2's wider registers: the same operations per sample, so the same samples. */
__attribute__ ((target ("avx2"))) void widenAvx2 (float* left, float* right, int from, int to, float width)
{
    widen (left, right, from, to, width);
}
#endif
} // namespace

void applyWidth (Buffer& buffer, float width, const Parallelism& parallelism)
{
    if (buffer.getNumChannels() < 2 || width >= 0.999f)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    parallelFor ((n + wholeTakeRegion - 1) / wholeTakeRegion, parallelism, [&] (int r)
    {
        const int from = r * wholeTakeRegion, to = std::min (n, from + wholeTakeRegion);
       #if TESSILO_AVX2_KERNELS
        if (processorHasAvx2())
            return widenAvx2 (left, right, from, to, width);
       #endif
        widen (left, right, from, to, width);
    });
}

Buffer tileToLength (const Buffer& source, int n)
{
    const int length = juce::jmax (0, n);
    Buffer out (2, length); // every branch below writes every sample

    const int a = source.getNumSamples();
    if (source.getNumChannels() == 0 || a == 0)
    {
        out.clear();
        return out;
    }

    if (a >= length)
    {
        for (int side = 0; side < 2; ++side)
            juce::FloatVectorOperations::copy (out.getWritePointer (side), source.getReadPointer (stereoSourceChannel (source, side)), length);
        return out;
    }

    const auto* left = source.getReadPointer (stereoSourceChannel (source, 0));
    const auto* right = source.getReadPointer (stereoSourceChannel (source, 1));
    const int b = juce::jmin (a / 4, 256);
    if (b < 2)
    {
        for (int side = 0; side < 2; ++side)
        {
            const auto* src = side == 0 ? left : right;
            auto* dst = out.getWritePointer (side);
            for (int r = 0; r < length; r += a)
                std::copy (src, src + juce::jmin (a, length - r), dst + r);
        }
        return out;
    }

    // Every repeat starts a samples after the last, so the source keeps its own time. Over a repeat's
    // first b samples it is crossfaded with a continuation of the one before: the b samples after q,
    // where q, within the source's last quarter, is the point whose preceding b samples best match
    // the source's last b, so a sustained tone runs on in phase through the join.
    auto mono = [&] (int i) { return (double) left[i] + (double) right[i]; };
    auto correlation = [&] (int x, int y)
    {
        double cross = 0.0, px = 0.0, py = 0.0;
        for (int i = 0; i < b; ++i)
        {
            cross += mono (x + i) * mono (y + i);
            px += mono (x + i) * mono (x + i);
            py += mono (y + i) * mono (y + i);
        }
        return px > 0.0 && py > 0.0 ? cross / std::sqrt (px * py) : 0.0;
    };
    // The search reads only the source's last stretch: its mono sum is made once, and the last b
    // samples' energy, the same for every candidate, is summed once; every sum keeps its order.
    const int lowest = juce::jmax (a / 2, a - b - juce::jmin (a / 4, 1024));
    const int from = lowest - b;
    std::vector<double> tail ((size_t) (a - from));
    for (int i = from; i < a; ++i)
        tail[(size_t) (i - from)] = mono (i);
    const double* last = tail.data() + (a - b - from);
    double py = 0.0;
    for (int i = 0; i < b; ++i)
        py += last[i] * last[i];
    int q = a - b;
    double best = -2.0;
    for (int candidate = a - b; candidate >= lowest; --candidate)
    {
        const double* before = tail.data() + (candidate - b - from);
        double cross = 0.0, px = 0.0;
        for (int i = 0; i < b; ++i)
        {
            cross += before[i] * last[i];
            px += before[i] * before[i];
        }
        const double match = px > 0.0 && py > 0.0 ? cross / std::sqrt (px * py) : 0.0;
        if (match > best)
        {
            best = match;
            q = candidate;
        }
    }

    // The crossfade keeps the level for material correlated by rho: g_out^2 + g_in^2 + 2 rho g_out g_in = 1,
    // equal power for unrelated material, equal gain for identical material.
    const double rho = juce::jlimit (0.0, 1.0, correlation (q, 0));
    std::vector<float> fadeIn ((size_t) b), fadeOut ((size_t) b);
    for (int e = 0; e < b; ++e)
    {
        const double angle = (double) e / b * juce::MathConstants<double>::halfPi;
        const double c = std::cos (angle), s = std::sin (angle);
        const double norm = std::sqrt (1.0 + 2.0 * rho * c * s);
        fadeIn[(size_t) e] = (float) (s / norm);
        fadeOut[(size_t) e] = (float) (c / norm);
    }

    for (int side = 0; side < 2; ++side)
    {
        const auto* src = side == 0 ? left : right;
        auto* dst = out.getWritePointer (side);
        std::copy (src, src + a, dst);
        for (int r = a; r < length; r += a)
        {
            const int count = juce::jmin (a, length - r);
            const int faded = juce::jmin (b, count);
            for (int e = 0; e < faded; ++e)
                dst[r + e] = fadeIn[(size_t) e] * src[e] + fadeOut[(size_t) e] * src[q + e];
            std::copy (src + faded, src + count, dst + r + faded);
        }
    }
    return out;
}

float rmsOf (const Buffer& buffer, int channel, int start, int count)
{
    if (count <= 0 || buffer.hasBeenCleared() || channel < 0 || channel >= buffer.getNumChannels())
        return 0.0f;

    // Samples outside the buffer count as silence rather than being read out of bounds.
    const auto* data = buffer.getReadPointer (channel);
    const auto first = juce::jmax ((juce::int64) start, (juce::int64) 0);
    const auto end = juce::jmin ((juce::int64) start + count, (juce::int64) buffer.getNumSamples());
    double sum = 0.0;
    for (auto i = first; i < end; ++i)
        sum += (double) data[i] * (double) data[i];
    return (float) std::sqrt (sum / count);
}
} // namespace tessilo
