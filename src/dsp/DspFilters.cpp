// The tone control and the swept filter: trapezoidal (zero-delay feedback) state-variable stages.
#include "dsp/DspToolkit.h"
#include "dsp/ChannelLanes.h"
#include "dsp/Avx2.h"
#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace tessilo
{
namespace
{
struct SvfCoefficients
{
    double k = 2.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
};

/** The coefficients for a prewarped gain g = tan (pi cutoff / rate) and damping k. */
SvfCoefficients coefficientsOfWarped (double g, double k)
{
    SvfCoefficients c;
    c.k = k;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    return c;
}

SvfCoefficients makeCoefficients (double cutoff, double sampleRate, double k)
{
    return coefficientsOfWarped (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate), k);
}

/** Keeps a cutoff between 10 Hz and 0.45 of the rate; a non-finite request opens the filter. */
double clampCutoff (double cutoff, double sampleRate)
{
    const double top = 0.45 * sampleRate;
    if (std::isnan (cutoff))
        return top;
    return juce::jlimit (10.0, top, cutoff);
}

/** The coefficients in every lane, and each of a1 .. a3 doubled (exactly) for the state updates. */
struct SvfLaneCoefficients
{
    Lanes k, a1, a2, a3, twoA1, twoA2, twoA3;

    explicit SvfLaneCoefficients (const SvfCoefficients& c)
        : k (Lanes::expand (c.k)), a1 (Lanes::expand (c.a1)), a2 (Lanes::expand (c.a2)), a3 (Lanes::expand (c.a3)),
          twoA1 (Lanes::expand (2.0 * c.a1)), twoA2 (Lanes::expand (2.0 * c.a2)), twoA3 (Lanes::expand (2.0 * c.a3))
    {
    }
};

/** A stage's state in each lane, every lane filtering its own channel. */
struct SvfState
{
    Lanes s1 = Lanes::expand (0.0), s2 = Lanes::expand (0.0);

    /** Runs one sample; returns band and low through the references. */
    void tick (const SvfLaneCoefficients& c, Lanes x, Lanes& band, Lanes& low)
    {
        const Lanes e = x - s2;
        band = c.a1 * s1 + c.a2 * e;
        low = s2 + c.a2 * s1 + c.a3 * e;
        const auto two = Lanes::expand (2.0);
        s1 = two * band - s1;
        s2 = two * low - s2;
    }

    /** tick's values over a shorter recurrence, for a loop that is nothing else. Doubling is exact, so
        2 band is the sum of the doubled products (each rounds to twice what the undoubled one rounds
        to), and 2 low the sum of 2 s2, the doubled product a2 s1 and the doubled product a3 e. */
    void tickShortChain (const SvfLaneCoefficients& c, Lanes x, Lanes& band, Lanes& low)
    {
        const Lanes e = x - s2;
        band = c.a1 * s1 + c.a2 * e;
        low = s2 + c.a2 * s1 + c.a3 * e;
        const Lanes nextS1 = c.twoA1 * s1 + c.twoA2 * e - s1;
        s2 = (s2 + s2) + c.twoA2 * s1 + c.twoA3 * e - s2;
        s1 = nextS1;
    }
};

constexpr int sweepUpdateInterval = 32;

/** Each lane rounded to float and back, as a float buffer between two passes would hold it. */
inline Lanes roundedToFloat (Lanes x)
{
   #if JUCE_USE_SIMD && defined(__SSE2__)
    return Lanes::fromNative (_mm_cvtps_pd (_mm_cvtpd_ps (x.value)));
   #else
    Frame f;
    f.store (x);
    for (auto& v : f.lane)
    {
        // Through a volatile: GCC 12 at -O2 drops a float round trip of a lane that a register
        // was just stored to.
        volatile float rounded = (float) v;
        v = rounded;
    }
    return f.load();
   #endif
}

/** The tone's two stages: a high-pass for a positive tone, a low-pass for a negative one. */
struct ToneStages
{
    bool active = false, highPass = false;
    SvfCoefficients coefficients;

    ToneStages (float tone, double sampleRate)
    {
        if (std::abs (tone) < 0.01f || ! (sampleRate > 0.0))
            return;
        active = true;
        highPass = tone > 0.0f;
        const double cutoff = highPass ? 20.0 * std::pow (2.0, 7.5 * tone) : 20000.0 * std::pow (2.0, 6.5 * tone);
        coefficients = makeCoefficients (clampCutoff (cutoff, sampleRate), sampleRate, 1.0 / 0.6);
    }
};

/** The swept stage's table: its prewarped gain for every sweepUpdateInterval samples, and its damping.
    Each block's coefficients are made from its gain where they are used, by the same operations as
    makeCoefficients, so that the table is a quarter of the size of one of coefficients. */
struct SweepGains
{
    const double* gain = nullptr;
    double k = 2.0;

    explicit operator bool() const { return gain != nullptr; }

    /** The coefficients of the block holding sample index. */
    SvfCoefficients at (int index) const { return coefficientsOfWarped (gain[(size_t) index / sweepUpdateInterval], k); }
};

/** The swept stage's gains for every progress point, given the damping k and the divisor
    that turns a sample index into progress. */
struct SweepEntries
{
    double sampleRate, k, divisor;
    std::function<double (double)> cutoffAt;

    SweepEntries (int length, double rate, float q, std::function<double (double)> cutoff)
        : sampleRate (rate),
          // A q of zero or below would make the damping infinite; keep it just above zero.
          k (1.0 / juce::jmax (1.0e-3, std::isfinite (q) ? (double) q : 0.707)),
          divisor (length - 1 < 2 ? 1.0 : (double) (length - 1)), cutoffAt (std::move (cutoff))
    {
    }

    /** Entries from to end - 1 of the table, each the gain makeCoefficients warps from its progress point. */
    void fill (double* gains, int from, int end) const
    {
        // In passes over the entries, each step of an entry a short chain of its own, so that the
        // divisions and calls of neighbouring entries overlap instead of one entry's waiting on the
        // last; every value is made by the same operations in the same order as makeCoefficients.
        for (int b = from; b < end; ++b)
            gains[b] = (double) ((size_t) b * sweepUpdateInterval) / divisor;
        for (int b = from; b < end; ++b)
            gains[b] = juce::MathConstants<double>::pi * clampCutoff (cutoffAt (gains[b]), sampleRate) / sampleRate;
        for (int b = from; b < end; ++b)
            gains[b] = std::tan (gains[b]);
    }
};

int sweepEntryCount (int length)
{
    return (length + sweepUpdateInterval - 1) / sweepUpdateInterval;
}

/** The swept stage's gains, one for every sweepUpdateInterval samples of length. */
std::vector<double> sweepTable (const SweepEntries& entries, int length, const Parallelism& parallelism)
{
    // The cutoff follows progress only, so one table serves every channel.
    // Each entry on its own, a stretch of entries to a task.
    constexpr int entriesPerTask = 4096;
    std::vector<double> gains ((size_t) sweepEntryCount (length));
    const int count = (int) gains.size();
    parallelFor ((count + entriesPerTask - 1) / entriesPerTask, parallelism, [&] (int task)
    {
        entries.fill (gains.data(), task * entriesPerTask, std::min (count, (task + 1) * entriesPerTask));
    });
    return gains;
}

/** One sample of the swept stage: each block of sweepUpdateInterval samples has its own coefficients. */
template <typename SweepOutput>
inline Lanes sweptSample (const SweepGains& sweep, const SweepOutput& output, int index, Lanes x, SvfState& state)
{
    const SvfLaneCoefficients c (sweep.at (index));
    Lanes band, low;
    state.tick (c, x, band, low);
    return output (c, x, band, low);
}

/** One sample of the tone's two stages. */
inline Lanes toneSample (const ToneStages& tone, const SvfLaneCoefficients& c, Lanes x, SvfState& first, SvfState& second)
{
    Lanes band, low;
    first.tick (c, x, band, low);
    const Lanes y = tone.highPass ? x - c.k * band - low : low;
    second.tick (c, y, band, low);
    return tone.highPass ? y - c.k * band - low : low;
}

/** Samples of a group of channels packed as frames in double: the sweep's output, rounded to float
    in the register, is what a float buffer between two passes would hold. */
struct FrameAccess
{
    Frame* frames;

    Lanes load (int i) const { return frames[i].load(); }
    void store (int i, Lanes v) const { frames[i].store (v); }
    void storeAsFloat (int i, Lanes v) const { frames[i].store (roundedToFloat (v)); }
};

/** Samples of laneCount channels read from and written to their float buffers directly, so that
    converting them overlaps with the recurrences rather than running in passes of its own. */
struct ChannelAccess
{
    float* channel[laneCount];

    Lanes load (int i) const
    {
       #if JUCE_USE_SIMD && defined(__SSE2__)
        // SSE's two lanes of double, converted from float in the register.
        if constexpr (laneCount == 2)
            return Lanes::fromNative (_mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (channel[0] + i), _mm_load_ss (channel[1] + i))));
       #endif
        Frame f;
        for (int c = 0; c < laneCount; ++c)
            f.lane[c] = (double) channel[c][i];
        return f.load();
    }
    void store (int i, Lanes v) const { storeAsFloats (v, channel, i); }
    void storeAsFloat (int i, Lanes v) const { store (i, v); }
};

#if TESSILO_AVX2_KERNELS
/** The second tone stage runs this many samples behind the first in the four-lane loop: far enough
    that the first's output has come back through memory before the second needs it. */
constexpr int toneSkew = 4;
/** Where the sweep runs first, the tone starts this many samples behind it, so that the sweep's
    rounded output has long been stored in the ring when the tone reads it. */
constexpr int sweepLead = 8;
/** The ring of the stages' outputs between them holds the last ringMask + 1 samples. */
constexpr int ringMask = 15;
static_assert (toneSkew <= ringMask && sweepLead <= ringMask);

/** Between the stages, per sample: the sweep's output rounded to float (the tone's input) in [0, 2),
    the first tone stage's output in [2, 4). */
using StageRing = double[ringMask + 1][4];

/** The tone's coefficients in four lanes, as SvfLaneCoefficients holds them in two. */
struct FourLaneCoefficients
{
    __m256d k, a1, a2, a3, twoA1, twoA2, twoA3;
};

/** The coefficients in every lane, each of a1 .. a3 doubled as SvfLaneCoefficients doubles them. */
__attribute__ ((target ("avx2"))) inline FourLaneCoefficients fourLanesOf (const SvfCoefficients& c)
{
    return { _mm256_set1_pd (c.k),         _mm256_set1_pd (c.a1),        _mm256_set1_pd (c.a2),       _mm256_set1_pd (c.a3),
             _mm256_set1_pd (2.0 * c.a1), _mm256_set1_pd (2.0 * c.a2), _mm256_set1_pd (2.0 * c.a3) };
}

/** SvfState::tickShortChain in four lanes: the same operations in the same order, so the same bits. */
__attribute__ ((target ("avx2"), always_inline)) inline void tickFourLanes (const FourLaneCoefficients& c, __m256d x, __m256d& s1,
                                                                           __m256d& s2, __m256d& band, __m256d& low)
{
    const __m256d e = _mm256_sub_pd (x, s2);
    band = _mm256_add_pd (_mm256_mul_pd (c.a1, s1), _mm256_mul_pd (c.a2, e));
    low = _mm256_add_pd (_mm256_add_pd (s2, _mm256_mul_pd (c.a2, s1)), _mm256_mul_pd (c.a3, e));
    const __m256d nextS1 = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (c.twoA1, s1), _mm256_mul_pd (c.twoA2, e)), s1);
    s2 = _mm256_sub_pd (_mm256_add_pd (_mm256_add_pd (_mm256_add_pd (s2, s2), _mm256_mul_pd (c.twoA2, s1)), _mm256_mul_pd (c.twoA3, e)), s2);
    s1 = nextS1;
}

/** The tone's first stage at sample j and its second at j - toneSkew, in the four lanes of s1 and s2;
    ring holds sample j in entry j & ringMask, the tone's input there when fromRing. */
template <bool highPass, bool fromRing>
__attribute__ ((target ("avx2"), always_inline)) inline void pairedToneAt (const FourLaneCoefficients& four, const ChannelAccess& access,
                                                                          StageRing& ring, int j, __m256d& s1, __m256d& s2)
{
    const __m128d in = fromRing ? _mm_load_pd (ring[j & ringMask]) : access.load (j).value;
    const __m256d x = _mm256_insertf128_pd (_mm256_castpd128_pd256 (in), _mm_load_pd (ring[(j - toneSkew) & ringMask] + 2), 1);
    __m256d band, low;
    tickFourLanes (four, x, s1, s2, band, low);
    const __m256d y = highPass ? _mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (four.k, band)), low) : low;
    _mm_store_pd (ring[j & ringMask] + 2, _mm256_castpd256_pd128 (y));
    access.store (j - toneSkew, Lanes::fromNative (_mm256_extractf128_pd (y, 1)));
}

/** stageProcess's sweep (when given) and tone over two channels read and written in place. The tone's
    stages share one register, lanes [first L, first R, second L, second R]: the second stage works
    toneSkew samples behind the first, on the outputs the first made then, so that both stages' chains
    are one chain of four-lane operations. Every lane does what its stage's own loop does. */
template <bool highPass, typename SweepOutput>
__attribute__ ((target ("avx2"))) void sweepThenPairedTone (const SweepGains& sweep, const SweepOutput& output,
                                                           const SvfCoefficients& toneCoefficients, const ChannelAccess& access,
                                                           int start, int count, std::array<SvfState, 3>& states)
{
    // Held in locals, whose addresses go nowhere, so that the recurrences stay in registers.
    auto sweepState = states[0], first = states[1], second = states[2];
    const SvfLaneCoefficients toneLanes (toneCoefficients);
    const FourLaneCoefficients four = fourLanesOf (toneCoefficients);
    const int lead = sweep ? sweepLead : 0;
    // The sweep's rounded outputs and the first tone stage's, kept until the stage after reads them.
    alignas (32) StageRing ring;

    const auto toneOutput = [] (const SvfLaneCoefficients& c, Lanes x, Lanes band, Lanes low) { return highPass ? x - c.k * band - low : low; };
    const auto sweepAt = [&] (const SvfLaneCoefficients& c, int i)
    {
        const auto x = access.load (i);
        Lanes band, low;
        sweepState.tickShortChain (c, x, band, low);
        // Rounded as a float buffer between two passes would hold it; only the tone reads it.
        _mm_store_pd (ring[i & ringMask], roundedToFloat (output (c, x, band, low)).value);
    };
    const auto firstAt = [&] (int j)
    {
        const auto x = sweep ? Lanes::fromNative (_mm_load_pd (ring[j & ringMask])) : access.load (j);
        Lanes band, low;
        first.tick (toneLanes, x, band, low);
        _mm_store_pd (ring[j & ringMask] + 2, toneOutput (toneLanes, x, band, low).value);
    };
    const auto secondAt = [&] (int j)
    {
        const auto y = Lanes::fromNative (_mm_load_pd (ring[j & ringMask] + 2));
        Lanes band, low;
        second.tick (toneLanes, y, band, low);
        access.store (j, toneOutput (toneLanes, y, band, low));
    };

    int i = 0;
    for (; i < lead + toneSkew; ++i)
    {
        if (sweep)
            sweepAt (SvfLaneCoefficients (sweep.at (start + i)), i);
        if (i >= lead)
            firstAt (i - lead);
    }

    __m256d s1 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (first.s1.value), second.s1.value, 1);
    __m256d s2 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (first.s2.value), second.s2.value, 1);
    if (sweep)
    {
        while (i < count)
        {
            const int index = start + i;
            const int end = std::min (count, i + sweepUpdateInterval - index % sweepUpdateInterval);
            const SvfLaneCoefficients c (sweep.at (index));
            for (; i < end; ++i)
            {
                sweepAt (c, i);
                pairedToneAt<highPass, true> (four, access, ring, i - lead, s1, s2);
            }
        }
    }
    for (int j = i - lead; j < count; ++j)
        if (sweep)
            pairedToneAt<highPass, true> (four, access, ring, j, s1, s2);
        else
            pairedToneAt<highPass, false> (four, access, ring, j, s1, s2);
    first.s1 = Lanes::fromNative (_mm256_castpd256_pd128 (s1));
    first.s2 = Lanes::fromNative (_mm256_castpd256_pd128 (s2));
    second.s1 = Lanes::fromNative (_mm256_extractf128_pd (s1, 1));
    second.s2 = Lanes::fromNative (_mm256_extractf128_pd (s2, 1));

    for (int j = count - toneSkew; j < count; ++j)
        secondAt (j);
    states = { sweepState, first, second };
}
#endif

/** What runs over consecutive chunks of one group of channels: the swept stage (when sweep is given)
    and then the tone (when it is active), each as its own pass would, the swept output rounded to
    float between them; called as process (access, start, count) with samples 0 .. count - 1 of
    access at start, its states carried on. */
template <typename SweepOutput>
auto stageProcess (const SweepGains& sweep, SweepOutput output, const ToneStages& tone)
{
    return [sweep, output, tone, toneLanes = SvfLaneCoefficients (tone.coefficients),
            states = std::array<SvfState, 3>()] (const auto& access, int start, int count) mutable
    {
       #if TESSILO_AVX2_KERNELS
        if constexpr (laneCount == 2 && std::is_same_v<std::decay_t<decltype (access)>, ChannelAccess>)
            if (tone.active && count >= sweepLead + toneSkew && processorHasAvx2())
                return tone.highPass ? sweepThenPairedTone<true> (sweep, output, tone.coefficients, access, start, count, states)
                                     : sweepThenPairedTone<false> (sweep, output, tone.coefficients, access, start, count, states);
       #endif
        // Held in locals over the chunk, so that the recurrences stay in registers.
        auto sweepState = states[0], first = states[1], second = states[2];
        if (! sweep)
        {
            for (int i = 0; i < count; ++i)
                access.store (i, toneSample (tone, toneLanes, access.load (i), first, second));
        }
        else if (! tone.active)
        {
            // A block of samples at a time, each block's coefficients set up once.
            for (int i = 0; i < count;)
            {
                const int index = start + i;
                const int end = std::min (count, i + sweepUpdateInterval - index % sweepUpdateInterval);
                const SvfLaneCoefficients c (sweep.at (index));
                for (; i < end; ++i)
                {
                    const auto x = access.load (i);
                    Lanes band, low;
                    sweepState.tickShortChain (c, x, band, low);
                    access.store (i, output (c, x, band, low));
                }
            }
        }
        else
        {
            // The tone runs lag samples behind the sweep in the same loop, so that the sweep's
            // output has long been stored, rounded to float, when the tone reads it.
            constexpr int lag = 8;
            const auto sweepAt = [&] (int i) { access.storeAsFloat (i, sweptSample (sweep, output, start + i, access.load (i), sweepState)); };
            const auto toneAt = [&] (int i) { access.store (i, toneSample (tone, toneLanes, access.load (i), first, second)); };
            const int lead = std::min (lag, count);
            for (int i = 0; i < lead; ++i)
                sweepAt (i);
            for (int i = lead; i < count; ++i)
            {
                sweepAt (i);
                toneAt (i - lag);
            }
            for (int i = count - lead; i < count; ++i)
                toneAt (i);
        }
        states = { sweepState, first, second };
    };
}

/** Runs process over samples from .. from + count - 1 of group group of channels: in place when the
    group is full, through frames in double otherwise. */
template <typename Process>
void processGroup (const std::vector<float*>& channels, int group, int from, int count, Process& process)
{
    const int firstChannel = group * laneCount;
    if (firstChannel + laneCount <= (int) channels.size())
    {
        ChannelAccess access;
        for (int c = 0; c < laneCount; ++c)
            access.channel[c] = channels[(size_t) (firstChannel + c)] + from;
        return process (access, from, count);
    }
    constexpr int chunk = 1024;
    Frame frames[chunk];
    for (int start = from; start < from + count; start += chunk)
    {
        const int n = std::min (chunk, from + count - start);
        packFrames (channels, group, start, n, frames);
        process (FrameAccess { frames }, start, n);
        unpackFrames (frames, group, start, n, channels);
    }
}

/** Runs stageProcess over the whole buffer, the groups of channels on the render's threads. */
template <typename SweepOutput>
void runStages (Buffer& buffer, const SweepGains& sweep, SweepOutput output,
                const ToneStages& tone, const Parallelism& parallelism)
{
    const auto channels = channelPointers (buffer);
    parallelFor (((int) channels.size() + laneCount - 1) / laneCount, parallelism, [&] (int group)
    {
        auto process = stageProcess (sweep, output, tone);
        processGroup (channels, group, 0, buffer.getNumSamples(), process);
    });
}

/** stageProcess for each group of the buffer's channels, over whichever chunk it is given next. */
template <typename SweepOutput>
ChunkFilter::Stage stagesInChunks (Buffer& buffer, std::shared_ptr<const double> gains, double k,
                                   SweepOutput output, const ToneStages& tone)
{
    const auto channels = channelPointers (buffer);
    const int groups = ((int) channels.size() + laneCount - 1) / laneCount;
    const SweepGains sweep { gains.get(), k };
    using Process = decltype (stageProcess (sweep, output, tone));
    auto processes = std::make_shared<std::vector<Process>>();
    for (int g = 0; g < groups; ++g)
        processes->push_back (stageProcess (sweep, output, tone));
    // The table goes with the last chunk: where this runs on the render's threads, unmapping it
    // then overlaps the work still running instead of following it.
    return [channels, gains, processes, length = buffer.getNumSamples()] (int from, int count) mutable
    {
        for (size_t g = 0; g < processes->size(); ++g)
            processGroup (channels, (int) g, from, count, (*processes)[g]);
        if (from + count >= length)
            gains.reset();
    };
}

/** The swept stage's output of the low-pass type, which also serves the tone alone. */
const auto lowOutput = [] (const SvfLaneCoefficients&, Lanes, Lanes, Lanes low) { return low; };

/** Calls use with the swept stage's output of the given type, returning what it returns. */
template <typename Use>
auto withSweepOutput (FilterType type, Use&& use)
{
    if (type == FilterType::lowPass)
        return use (lowOutput);
    if (type == FilterType::highPass)
        return use ([] (const SvfLaneCoefficients& c, Lanes x, Lanes band, Lanes low) { return x - c.k * band - low; });
    return use ([] (const SvfLaneCoefficients&, Lanes, Lanes band, Lanes) { return band; });
}
} // namespace

ChunkFilter sweepThenToneInChunks (Buffer& buffer, FilterType type, double sampleRate, float q,
                                   const std::function<double (double)>& cutoffAt, float tone, const Parallelism& parallelism)
{
    const ToneStages stages (tone, sampleRate);
    const int length = buffer.getNumSamples();
    if (length == 0 || buffer.getNumChannels() == 0 || ! (sampleRate > 0.0) || ! cutoffAt)
    {
        if (! stages.active)
            return [] (int, int) {};
        return stagesInChunks (buffer, nullptr, 0.0, lowOutput, stages);
    }
    // The table is filled chunk by chunk ahead of the sweep: each chunk makes the entries that start
    // within it, so every entry is made once and before any sample that uses it.
    // Left uninitialised, so that the entries' pages are first written by the preparing.
    const auto entryCount = sweepEntryCount (length);
    auto* storage = static_cast<double*> (std::malloc ((size_t) entryCount * sizeof (double)));
    if (storage == nullptr)
        throw std::bad_alloc();
    std::shared_ptr<double> gains (storage, [] (double* p) { std::free (p); });
    SweepEntries entries (length, sampleRate, q, cutoffAt);
    const double k = entries.k;
    auto filter = withSweepOutput (type, [&] (auto output) -> ChunkFilter
    {
        // On the render's threads the sweep and the tone are stages of their own, a chunk apart,
        // the sweep's output rounded to float in the buffer between them as the one pass rounds it.
        if (parallelism.threads >= 2 && stages.active)
            return ChunkFilter ({ stagesInChunks (buffer, gains, k, output, ToneStages (0.0f, sampleRate)),
                                  stagesInChunks (buffer, nullptr, 0.0, lowOutput, stages) });
        return stagesInChunks (buffer, gains, k, output, stages);
    });
    const auto firstEntryFrom = [] (int sample) { return (sample + sweepUpdateInterval - 1) / sweepUpdateInterval; };
    filter.prepare = [gains, entries = std::move (entries), firstEntryFrom, entryCount, length] (int from, int count) mutable
    {
        entries.fill (gains.get(), firstEntryFrom (from), std::min (entryCount, firstEntryFrom (from + count)));
        if (from + count >= length)
            gains.reset();
    };
    return filter;
}

void applyTone (Buffer& buffer, float tone, double sampleRate, const Parallelism& parallelism)
{
    // The channels are independent: side by side in one register.
    const ToneStages stages (tone, sampleRate);
    if (stages.active)
        runStages (buffer, SweepGains(), lowOutput, stages, parallelism);
}

void applySweepFilter (Buffer& buffer, FilterType type, double sampleRate, float q,
                       const std::function<double (double)>& cutoffAt)
{
    applySweepThenTone (buffer, type, sampleRate, q, cutoffAt, 0.0f);
}

void applyFixedFilter (Buffer& buffer, FilterType type, double sampleRate, float q, double cutoff)
{
    const int length = buffer.getNumSamples();
    if (length == 0 || buffer.getNumChannels() == 0 || ! (sampleRate > 0.0))
        return;
    // Every entry of a sweep's table is the same function of its cutoff, rate and q; with the cutoff
    // the same for every entry, the first entry copied is each of them, bit for bit.
    const SweepEntries entries (length, sampleRate, q, [cutoff] (double) { return cutoff; });
    std::vector<double> gains ((size_t) sweepEntryCount (length));
    entries.fill (gains.data(), 0, 1);
    std::fill (gains.begin() + 1, gains.end(), gains.front());
    const SweepGains sweep { gains.data(), entries.k };
    withSweepOutput (type, [&] (auto output) { runStages (buffer, sweep, output, ToneStages (0.0f, sampleRate), {}); });
}

void applySweepThenTone (Buffer& buffer, FilterType type, double sampleRate, float q,
                         const std::function<double (double)>& cutoffAt, float tone, const Parallelism& parallelism)
{
    const int length = buffer.getNumSamples();
    if (length == 0 || buffer.getNumChannels() == 0 || ! (sampleRate > 0.0) || ! cutoffAt)
    {
        applyTone (buffer, tone, sampleRate, parallelism);
        return;
    }
    const SweepEntries entries (length, sampleRate, q, cutoffAt);
    const auto gains = sweepTable (entries, length, parallelism);
    const SweepGains sweep { gains.data(), entries.k };
    const ToneStages stages (tone, sampleRate);
    withSweepOutput (type, [&] (auto output) { runStages (buffer, sweep, output, stages, parallelism); });
}
} // namespace tessilo
