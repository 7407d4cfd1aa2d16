#include "dsp/BlockReverb.h"
#include "dsp/Avx2.h"
#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <limits>
#include <type_traits>

namespace tessilo
{
namespace
{
using Vector = juce::dsp::SIMDRegister<float>;
constexpr int lanes = (int) Vector::SIMDNumElements;

// The tunings at 44.1 kHz, and the right channel's extra length.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Each comb line is followed by a copy of its first eight samples, which only runCombsAvx2 reads and
// keeps, and preceded by room that nothing reads or writes: a cursor of runCombsAvx2 that wraps in
// a chunk of up to combRoom samples moves back by its line's length before its chunk's steps are
// done, and still points into the buffer. runCombsAvx2 takes lines of 16 samples or more.
constexpr int combCopy = 8, combRoom = BlockReverb::maxBlock, shortestAvx2Comb = 16;

inline Vector loadUnaligned (const float* p)
{
   #if JUCE_USE_SIMD && defined(__SSE2__)
    return Vector::fromNative (_mm_loadu_ps (p));
   #else
    alignas (Vector::SIMDRegisterSize) float v[lanes];
    std::copy (p, p + lanes, v);
    return Vector::fromRawArray (v);
   #endif
}

inline void storeUnaligned (float* p, Vector v)
{
   #if JUCE_USE_SIMD && defined(__SSE2__)
    _mm_storeu_ps (p, v.value);
   #else
    alignas (Vector::SIMDRegisterSize) float t[lanes];
    v.copyToRawArray (t);
    std::copy (t, t + lanes, p);
   #endif
}

/** Swaps rows and columns of the four registers: lane j of v[k] goes to lane k of v[j]. */
inline void transpose (Vector (&v)[lanes])
{
   #if JUCE_USE_SIMD && defined(__SSE2__)
    _MM_TRANSPOSE4_PS (v[0].value, v[1].value, v[2].value, v[3].value);
   #else
    alignas (Vector::SIMDRegisterSize) float t[lanes][lanes];
    for (int k = 0; k < lanes; ++k)
        v[k].copyToRawArray (t[k]);
    for (int j = 0; j < lanes; ++j)
    {
        alignas (Vector::SIMDRegisterSize) float row[lanes];
        for (int k = 0; k < lanes; ++k)
            row[k] = t[k][j];
        v[j] = Vector::fromRawArray (row);
    }
   #endif
}

/** Where a comb's delay line is read and then written next, up to a register's width of samples
    at a time, wrapping round the ring. */
struct RingCursor
{
    float* begin;
    float* end;
    float* at;

    /** The next n samples (n <= lanes), zeros beyond them. */
    Vector read (int n) const
    {
        if (n == lanes && end - at >= lanes)
            return loadUnaligned (at);
        alignas (Vector::SIMDRegisterSize) float v[lanes] {};
        const float* p = at;
        for (int j = 0; j < n; ++j)
        {
            v[j] = *p;
            if (++p == end)
                p = begin;
        }
        return Vector::fromRawArray (v);
    }

    /** Overwrites the same n samples with v's first n lanes and moves past them. */
    void write (Vector v, int n)
    {
        if (n == lanes && end - at >= lanes)
        {
            storeUnaligned (at, v);
            at += lanes;
            if (at == end)
                at = begin;
            return;
        }
        alignas (Vector::SIMDRegisterSize) float t[lanes];
        v.copyToRawArray (t);
        for (int j = 0; j < n; ++j)
        {
            *at = t[j];
            if (++at == end)
                at = begin;
        }
    }
};

/** The feedback coefficients of every comb, in every lane. */
struct CombCoefficients
{
    Vector oneMinusDamping, damp, feed;
};

/** The feedback of registers * lanes combs over count samples, in order, step samples at a time
    (lanes, or fewer when a delay line is shorter than a register): each comb's samples are read from its
    line, turned so that a register holds one sample of four combs, run through juce::Reverb's
    recurrence of each comb, turned back and written where they were read. take (r, outputs, i, n)
    gets register r's combs' outputs (their delayed contents), a register a comb holding samples
    i .. i + n - 1, before they are overwritten. */
template <int registers, typename Take>
void runCombRegisters (RingCursor* cursors, float* lastOf, const float* input, int count, int step,
                       const CombCoefficients& c, Take&& take)
{
    Vector last[(size_t) registers];
    for (int r = 0; r < registers; ++r)
        last[r] = Vector::fromRawArray (lastOf + r * lanes);

    // One step of n samples. In a whole step (n == lanes) no line wraps and each is read and
    // written offset samples past its cursor, which stays put; any other step moves the cursors.
    const auto run = [&] (int i, int offset, auto whole)
    {
        const int n = whole ? lanes : std::min (step, count - i);
        Vector in[lanes];
        for (int j = 0; j < lanes; ++j)
            in[j] = Vector::expand (j < n ? input[i + j] : 0.0f);
        Vector v[(size_t) registers][lanes];
       #pragma GCC unroll 4
        for (int r = 0; r < registers; ++r)
        {
            auto* own = cursors + r * lanes;
            for (int k = 0; k < lanes; ++k)
                v[r][k] = whole ? loadUnaligned (own[k].at + offset) : own[k].read (n);
            take (r, v[r], i, n);
            transpose (v[r]);
        }
        // Sample by sample, every register's recurrence side by side, so that their latencies overlap.
       #pragma GCC unroll 4
        for (int j = 0; j < n; ++j)
           #pragma GCC unroll 4
            for (int r = 0; r < registers; ++r)
            {
                last[r] = v[r][j] * c.oneMinusDamping + last[r] * c.damp;
                v[r][j] = in[j] + last[r] * c.feed;
            }
       #pragma GCC unroll 4
        for (int r = 0; r < registers; ++r)
        {
            auto* own = cursors + r * lanes;
            transpose (v[r]);
            for (int k = 0; k < lanes; ++k)
                if (whole)
                    storeUnaligned (own[k].at + offset, v[r][k]);
                else
                    own[k].write (v[r][k], n);
        }
    };
    for (int i = 0; i < count;)
    {
        // Whole steps up to the first line's wrap, then one step across it.
        int ahead = count - i;
        for (int k = 0; k < registers * lanes; ++k)
            ahead = std::min (ahead, (int) (cursors[k].end - cursors[k].at));
        const int whole = step == lanes ? ahead / lanes : 0;
        for (int s = 0; s < whole; ++s)
            run (i + s * lanes, s * lanes, std::true_type());
        for (int k = 0; k < registers * lanes; ++k)
        {
            cursors[k].at += whole * lanes;
            if (cursors[k].at == cursors[k].end)
                cursors[k].at = cursors[k].begin;
        }
        i += whole * lanes;
        if (i < count)
        {
            run (i, 0, std::false_type());
            i += std::min (step, count - i);
        }
    }

    for (int r = 0; r < registers; ++r)
        last[r].copyToRawArray (lastOf + r * lanes);
}

/** Writes the first n lanes of v to p. */
inline void storeFirst (float* p, Vector v, int n)
{
    if (n == lanes)
        return storeUnaligned (p, v);
    alignas (Vector::SIMDRegisterSize) float t[lanes];
    v.copyToRawArray (t);
    std::copy (t, t + n, p);
}

#if TESSILO_AVX2_KERNELS
/** Swaps rows and columns of eight registers of eight: lane j of v[k] goes to lane k of v[j]. */
__attribute__ ((target ("avx2"))) inline void transpose8 (__m256 (&v)[8])
{
    __m256 t[8], u[8];
    for (int p = 0; p < 4; ++p)
    {
        t[2 * p] = _mm256_unpacklo_ps (v[2 * p], v[2 * p + 1]);
        t[2 * p + 1] = _mm256_unpackhi_ps (v[2 * p], v[2 * p + 1]);
    }
    for (int q = 0; q < 2; ++q)
    {
        u[4 * q] = _mm256_shuffle_ps (t[4 * q], t[4 * q + 2], _MM_SHUFFLE (1, 0, 1, 0));
        u[4 * q + 1] = _mm256_shuffle_ps (t[4 * q], t[4 * q + 2], _MM_SHUFFLE (3, 2, 3, 2));
        u[4 * q + 2] = _mm256_shuffle_ps (t[4 * q + 1], t[4 * q + 3], _MM_SHUFFLE (1, 0, 1, 0));
        u[4 * q + 3] = _mm256_shuffle_ps (t[4 * q + 1], t[4 * q + 3], _MM_SHUFFLE (3, 2, 3, 2));
    }
    for (int k = 0; k < 4; ++k)
    {
        v[k] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x20);
        v[k + 4] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x31);
    }
}

/** runCombRegisters for a channel's eight combs to a register, channels registers side by side,
    each channel's outputs summed in comb order into sums: the same operations per comb in the same
    order (AVX2 brings no fused multiply-add), so the same samples. Every line holds shortest or more
    (at least 16) samples, keeps a copy of its first eight samples just past its end (combCopy), so that every step reads
    and writes eight samples of a line at once, across its wrap too, and has combRoom samples of
    room before its start. */
template <int channels>
__attribute__ ((target ("avx2"))) void runCombsAvx2 (RingCursor* cursors, float* lastOf, const float* input, float* const* sums,
                                                   int count, int shortest, float oneMinusDampingValue, float dampValue,
                                                   float feedValue)
{
    constexpr int width = 8, lines = channels * width;
    const __m256 oneMinusDamping = _mm256_set1_ps (oneMinusDampingValue), damp = _mm256_set1_ps (dampValue),
                 feed = _mm256_set1_ps (feedValue);
    __m256 last[(size_t) channels];
    for (int c = 0; c < channels; ++c)
        last[c] = _mm256_loadu_ps (lastOf + c * width);

    // One step of n samples (eight when whole) of every line, offset samples past its cursor. The
    // eight samples there are read and written back, lanes past n as they were read.
    const auto run = [&] (int i, int offset, int n, auto whole) __attribute__ ((target ("avx2")))
    {
        if (whole)
            n = width;
        alignas (32) float in[width] {};
        std::copy (input + i, input + i + n, in);
        __m256 v[(size_t) channels][width];
        for (int c = 0; c < channels; ++c)
        {
            auto* own = cursors + c * width;
            for (int k = 0; k < width; ++k)
                v[c][k] = _mm256_loadu_ps (own[k].at + offset);
            __m256 total = _mm256_setzero_ps();
            for (int k = 0; k < width; ++k)
                total = _mm256_add_ps (total, v[c][k]);
            if (whole)
                _mm256_storeu_ps (sums[c] + i, total);
            else
            {
                alignas (32) float t[width];
                _mm256_store_ps (t, total);
                std::copy (t, t + n, sums[c] + i);
            }
            transpose8 (v[c]);
        }
        for (int j = 0; j < n; ++j)
        {
            const __m256 x = _mm256_set1_ps (in[j]);
            for (int c = 0; c < channels; ++c)
            {
                last[c] = _mm256_add_ps (_mm256_mul_ps (v[c][j], oneMinusDamping), _mm256_mul_ps (last[c], damp));
                v[c][j] = _mm256_add_ps (x, _mm256_mul_ps (last[c], feed));
            }
        }
        for (int c = 0; c < channels; ++c)
        {
            auto* own = cursors + c * width;
            transpose8 (v[c]);
            for (int k = 0; k < width; ++k)
                _mm256_storeu_ps (own[k].at + offset, v[c][k]);
        }
    };

    // The step that reaches past a line's end writes the first fromCopy[k] samples of its start in
    // the copy, and the steps after it write the others at the start. A chunk is shorter than every
    // line, so none wraps twice in one, and after each chunk the start and its copy agree again
    // before either is read. Chunks of up to combRoom samples let a wrapped cursor stay in its buffer.
    const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const int chunk = std::min (combRoom, (shortest - width) / width * width);
    for (int i = 0; i < count;)
    {
        const int chunkEnd = std::min (count, i + chunk);
        int fromCopy[(size_t) lines] {};
        const auto advance = [&] (int n)
        {
            for (int k = 0; k < lines; ++k)
            {
                auto& line = cursors[k];
                const std::ptrdiff_t length = line.end - line.begin, moved = line.at - line.begin + n;
                const bool wraps = moved >= length;
                const std::ptrdiff_t at = wraps ? moved - length : moved;
                line.at = line.begin + at;
                fromCopy[k] = wraps ? (int) at : fromCopy[k];
            }
        };
        // Each line that wraps within the chunk's whole steps moves back by its length once it has
        // taken the step that reaches its end, in the order the lines come to their ends.
        const int wholeSteps = (chunkEnd - i) / width;
        int wrapAt[(size_t) lines], wrapping[(size_t) lines], wraps = 0;
        for (int k = 0; k < lines; ++k)
        {
            const int after = (int) (cursors[k].end - cursors[k].at - 1) / width + 1;
            if (after >= wholeSteps)
                continue;
            int j = wraps++;
            for (; j > 0 && wrapAt[j - 1] > after; --j)
            {
                wrapAt[j] = wrapAt[j - 1];
                wrapping[j] = wrapping[j - 1];
            }
            wrapAt[j] = after;
            wrapping[j] = k;
        }
        int s = 0;
        for (int w = 0; w <= wraps; ++w)
        {
            for (const int until = w < wraps ? wrapAt[w] : wholeSteps; s < until; ++s)
                run (i + s * width, s * width, width, std::true_type());
            if (w < wraps)
            {
                auto& line = cursors[wrapping[w]];
                line.at -= line.end - line.begin;
                fromCopy[wrapping[w]] = (int) (line.at + s * width - line.begin);
            }
        }
        advance (wholeSteps * width);
        i += wholeSteps * width;
        if (i < chunkEnd)
        {
            run (i, 0, chunkEnd - i, std::false_type());
            advance (chunkEnd - i);
            i = chunkEnd;
        }
        for (int k = 0; k < lines; ++k)
        {
            const __m256 useCopy = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (fromCopy[k]), lane));
            const __m256 agreed = _mm256_blendv_ps (_mm256_loadu_ps (cursors[k].begin), _mm256_loadu_ps (cursors[k].end), useCopy);
            _mm256_storeu_ps (cursors[k].begin, agreed);
            _mm256_storeu_ps (cursors[k].end, agreed);
        }
    }
    for (int c = 0; c < channels; ++c)
        _mm256_storeu_ps (lastOf + c * width, last[c]);
}

/** runAllPasses' stretch (n samples, no line wrapping, d[a] each line's next sample) eight samples at
    a time: the four-lane loop's operations per lane, so the same samples. Returns how many it took. */
__attribute__ ((target ("avx2"))) int allPassStretchAvx2 (float* const* d, float* x, int n)
{
    const __m256 half = _mm256_set1_ps (0.5f);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m256 v = _mm256_loadu_ps (x + i);
        for (int a = 0; a < 4; ++a)
        {
            const __m256 buffered = _mm256_loadu_ps (d[a] + i);
            _mm256_storeu_ps (d[a] + i, _mm256_add_ps (v, _mm256_mul_ps (buffered, half)));
            v = _mm256_sub_ps (buffered, v);
        }
        _mm256_storeu_ps (x + i, v);
    }
    return i;
}

/** mixChannel eight samples at a time, with the same operations per sample; returns how many it took. */
__attribute__ ((target ("avx2"))) int mixChannelAvx2 (const float* own, const float* other, float* samples, int count,
                                                    float wet1Value, float wet2Value, float dryValue)
{
    const __m256 wet1 = _mm256_set1_ps (wet1Value), wet2 = _mm256_set1_ps (wet2Value), dry = _mm256_set1_ps (dryValue);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 wet = _mm256_mul_ps (_mm256_loadu_ps (own + i), wet1), x = _mm256_loadu_ps (samples + i);
        const __m256 sum = other != nullptr ? _mm256_add_ps (wet, _mm256_mul_ps (_mm256_loadu_ps (other + i), wet2)) : wet;
        _mm256_storeu_ps (samples + i, _mm256_add_ps (sum, _mm256_mul_ps (x, dry)));
    }
    return i;
}
#endif

/** One channel of juce::Reverb's mix, into its dry samples: wet1 of its own wet sum, wet2 of the other
    channel's (none in mono) and dry of itself. */
void mixChannel (const float* own, const float* other, float* samples, int count, float wet1, float wet2, float dry)
{
    int i = 0;
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        i = mixChannelAvx2 (own, other, samples, count, wet1, wet2, dry);
   #endif
    if (other != nullptr)
        for (; i < count; ++i)
            samples[i] = own[i] * wet1 + other[i] * wet2 + samples[i] * dry;
    else
        for (; i < count; ++i)
            samples[i] = own[i] * wet1 + samples[i] * dry;
}
} // namespace

BlockReverb::BlockReverb (const juce::Reverb::Parameters& parameters, double sampleRate)
{
    // juce::Reverb's setParameters and updateDamping, in its float arithmetic.
    const bool frozen = parameters.freezeMode >= 0.5f;
    const float wet = parameters.wetLevel * 3.0f;
    dry = parameters.dryLevel * 2.0f;
    wet1 = 0.5f * wet * (1.0f + parameters.width);
    wet2 = 0.5f * wet * (1.0f - parameters.width);
    gain = frozen ? 0.0f : 0.015f;
    damping = frozen ? 0.0f : parameters.damping * 0.4f;
    feedback = frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f;

    // Its setSampleRate: the delay lengths follow the integer rate.
    const int rate = (int) sampleRate;
    shortestComb = std::numeric_limits<int>::max();
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < combs; ++i)
        {
            const int length = std::max (1, (rate * (combTunings[i] + c * stereoSpread)) / 44100);
            comb[c][i].buffer.assign ((size_t) (combRoom + length + combCopy), 0.0f);
            shortestComb = std::min (shortestComb, length);
        }
        for (int i = 0; i < allPasses; ++i)
            allPass[c][i].buffer.assign ((size_t) std::max (1, (rate * (allPassTunings[i] + c * stereoSpread)) / 44100), 0.0f);
    }
}

void BlockReverb::processStereo (float* left, float* right, int count, const Parallelism& parallelism,
                                 const std::vector<std::function<void (int, int)>>& before,
                                 const std::function<void (int, int)>& prepare, ChunkSource* source,
                                 const std::vector<std::function<void (int, int)>>& after)
{
    if (parallelism.threads >= 2)
        return processStereoStaged (left, right, count, parallelism, before, prepare, source, after);
    if (source != nullptr)
    {
        runChunkStages ({}, {}, source, parallelism);
        if (juce::Thread::currentThreadShouldExit())
            return;
    }
    if (prepare)
        prepare (0, count);
    for (const auto& stage : before)
        stage (0, count);

    float* channels[] = { left, right };
    for (int start = 0; start < count; start += maxBlock)
    {
        float* at[] = { channels[0] + start, channels[1] + start };
        processBlock (at, 2, std::min (maxBlock, count - start));
    }
    for (const auto& stage : after)
        stage (0, count);
}

void BlockReverb::processStereoStaged (float* left, float* right, int count, const Parallelism& parallelism,
                                       const std::vector<std::function<void (int, int)>>& before,
                                       const std::function<void (int, int)>& prepare, ChunkSource* source,
                                       const std::vector<std::function<void (int, int)>>& after)
{
    // The arithmetic of processBlock as stages over chunks: the stages before, in order; the shared
    // input; each channel's combs and their sum in comb order; each channel's all-passes; the mix.
    // Each chunk of a stage waits for the chunks it reads and for the chunks still reading the
    // scratch it is about to reuse.
    if (count <= 0)
        return;
    // The first chunks double from firstChunk up to pipelineChunk, so that the stages start soon and
    // short buffers still run side by side; every chunk starts where the one before ends.
    constexpr int firstChunk = 1 << 12, doublings = 4;
    static_assert ((firstChunk << doublings) == pipelineChunk, "the doubling chunks end at the pipeline's chunk");
    const int chunk = std::min (count, pipelineChunk);
    std::vector<int> starts;
    for (int k = 0;; ++k)
    {
        const juce::int64 start = k <= doublings ? (juce::int64) firstChunk * ((1 << k) - 1)
                                                 : (juce::int64) firstChunk * ((1 << doublings) - 1) + (juce::int64) (k - doublings) * pipelineChunk;
        starts.push_back ((int) std::min ((juce::int64) count, start));
        if (starts.back() == count)
            break;
    }
    const auto startOf = [&starts] (int k) { return starts[(size_t) k]; };
    const auto countOf = [&starts] (int k) { return starts[(size_t) k + 1] - starts[(size_t) k]; };

    // Grown only, so that call after call neither allocates nor clears them.
    constexpr int inputSlots = 3, wetSlots = 4;
    // Left uninitialised: every stage writes its chunk of scratch before any reads it, and the pages
    // are first touched by the stages rather than all before them.
    if (scratchChunk < chunk)
    {
        sharedInput.reset (new float[(size_t) (inputSlots * chunk)]);
        for (auto& w : wetSums)
            w.reset (new float[(size_t) (wetSlots * chunk)]);
        scratchChunk = chunk;
    }
    const auto inputOf = [this, chunk] (int k) { return sharedInput.get() + (size_t) (k % inputSlots) * (size_t) chunk; };
    const auto wetOf = [this, chunk] (int channel, int k) { return wetSums[channel].get() + (size_t) (k % wetSlots) * (size_t) chunk; };

    // The preparing stage first, when there is one: it waits for nothing, so it runs ahead.
    const int first = prepare ? 1 : 0;
    const int m = first + (int) before.size();
    const int input = m, combsOf = m + 1, allPassesOf = m + 3, mixOf = m + 5;
    std::vector<ChunkStage> stages ((size_t) (m + 7) + after.size());
    if (prepare)
        stages[0].run = [&] (int k) { prepare (startOf (k), countOf (k)); };
    for (int j = first; j < m; ++j)
    {
        stages[(size_t) j].run = [&, j] (int k) { before[(size_t) (j - first)] (startOf (k), countOf (k)); };
        if (j > 0)
            stages[(size_t) j].waits = { { j - 1, 0 } };
    }
    stages[(size_t) input].run = [&] (int k)
    {
        const juce::ScopedNoDenormals noDenormals;
        auto* in = inputOf (k);
        const int from = startOf (k), n = countOf (k);
        for (int i = 0; i < n; ++i)
            in[i] = (left[from + i] + right[from + i]) * gain;
    };
    stages[(size_t) input].waits = { { combsOf, -inputSlots }, { combsOf + 1, -inputSlots } };
    if (m > 0)
        stages[(size_t) input].waits.push_back ({ m - 1, 0 });
    stages[(size_t) (m > first ? first : input)].readsSource = true;
    float* channels[] = { left, right };
    for (int channel = 0; channel < 2; ++channel)
    {
        auto& combStage = stages[(size_t) (combsOf + channel)];
        combStage.run = [&, channel] (int k)
        {
            const juce::ScopedNoDenormals noDenormals;
            float* sums[] = { wetOf (channel, k) };
            runCombs (channel, 1, inputOf (k), sums, countOf (k));
        };
        combStage.waits = { { input, 0 }, { mixOf, -wetSlots }, { mixOf + 1, -wetSlots } };

        auto& allPassStage = stages[(size_t) (allPassesOf + channel)];
        allPassStage.run = [&, channel] (int k)
        {
            const juce::ScopedNoDenormals noDenormals;
            const int n = countOf (k);
            auto* sum = wetOf (channel, k);
            runAllPasses (channel, sum, n);
        };
        allPassStage.waits = { { combsOf + channel, 0 } };

        auto& mixStage = stages[(size_t) (mixOf + channel)];
        mixStage.run = [&, channel] (int k)
        {
            const juce::ScopedNoDenormals noDenormals;
            mixChannel (wetOf (channel, k), wetOf (1 - channel, k), channels[channel] + startOf (k), countOf (k), wet1, wet2, dry);
        };
        mixStage.waits = { { allPassesOf, 0 }, { allPassesOf + 1, 0 } };
    }

    for (size_t j = 0; j < after.size(); ++j)
    {
        auto& stage = stages[(size_t) (m + 7) + j];
        stage.run = [&, j] (int k) { after[j] (startOf (k), countOf (k)); };
        stage.waits = { { mixOf, 0 }, { mixOf + 1, 0 } };
    }

    // With no source the longest tasks are the stages and the two channels' combs: one more thread
    // takes the rest, and further threads would only wait.
    auto staged = parallelism;
    if (source == nullptr)
        staged.threads = std::min (parallelism.threads, m + 3);
    runChunkStages (starts, stages, source, staged);
}

void BlockReverb::processMono (float* samples, int count)
{
    for (int start = 0; start < count; start += maxBlock)
    {
        float* at[] = { samples + start };
        processBlock (at, 1, std::min (maxBlock, count - start));
    }
}

void BlockReverb::processBlock (float* const* channels, int channelCount, int count)
{
    // Each stage runs over the whole block before the next: the combs step through their lines in
    // order, and the all-passes in stretches that end where a line wraps, so every read sees samples
    // from before them.
    // Denormals flushed by the processor, here and in every staged stage, so that both paths give the
    // same samples.
    const juce::ScopedNoDenormals noDenormals;
    float input[maxBlock], out[2][maxBlock];
    for (int i = 0; i < count; ++i)
        input[i] = (channelCount == 2 ? channels[0][i] + channels[1][i] : channels[0][i]) * gain;

    float* sums[] = { out[0], out[1] };
    runCombs (0, channelCount, input, sums, count);
    for (int c = 0; c < channelCount; ++c)
        runAllPasses (c, out[c], count);

    // Each channel's mix reads only its own dry samples, so the channels go one after the other.
    for (int c = 0; c < channelCount; ++c)
        mixChannel (out[c], channelCount == 2 ? out[1 - c] : nullptr, channels[c], count, wet1, wet2, dry);
}

void BlockReverb::runCombs (int firstChannel, int channelCount, const float* input, float* const* sums, int count)
{
    // Each channel's combs, two registers of four, and both channels' in the same loop, so that
    // the recurrences overlap; a channel's comb outputs summed in comb order, as juce::Reverb adds them.
    constexpr int registersPerChannel = combs / lanes;
    RingCursor cursors[2 * combs];
    for (int k = 0; k < channelCount * combs; ++k)
    {
        auto& line = comb[firstChannel + k / combs][k % combs];
        auto* data = line.buffer.data() + combRoom;
        cursors[k] = { data, data + line.buffer.size() - combRoom - combCopy, data + line.index };
    }
    const CombCoefficients coefficients { Vector::expand (1.0f - damping), Vector::expand (damping), Vector::expand (feedback) };
    Vector total[2];
    const auto sum = [&] (int r, const Vector (&outputs)[lanes], int i, int n)
    {
        auto& t = total[r / registersPerChannel];
        if (r % registersPerChannel == 0)
            t = Vector::expand (0.0f);
        for (const auto& o : outputs)
            t = t + o;
        if (r % registersPerChannel == registersPerChannel - 1)
            storeFirst (sums[r / registersPerChannel] + i, t, n);
    };
    float* lastOf = &combLast[firstChannel][0];
   #if TESSILO_AVX2_KERNELS
    if (shortestComb >= shortestAvx2Comb && processorHasAvx2())
    {
        if (channelCount == 2)
            runCombsAvx2<2> (cursors, lastOf, input, sums, count, shortestComb, 1.0f - damping, damping, feedback);
        else
            runCombsAvx2<1> (cursors, lastOf, input, sums, count, shortestComb, 1.0f - damping, damping, feedback);
    }
    else
   #endif
    if (channelCount == 2)
        runCombRegisters<2 * registersPerChannel> (cursors, lastOf, input, count, std::min (shortestComb, lanes), coefficients, sum);
    else
        runCombRegisters<registersPerChannel> (cursors, lastOf, input, count, std::min (shortestComb, lanes), coefficients, sum);
    for (int k = 0; k < channelCount * combs; ++k)
        comb[firstChannel + k / combs][k % combs].index = (int) (cursors[k].at - cursors[k].begin);
}

void BlockReverb::runAllPasses (int channel, float* samples, int count)
{
    // The four in series over each stretch where no line wraps, the samples kept in registers
    // between them; a stretch ends where a line wraps, so each position is read before it is written.
    auto& lines = allPass[channel];
    const auto half = Vector::expand (0.5f);
    for (int from = 0; from < count;)
    {
        int n = count - from;
        float* d[allPasses];
        for (int a = 0; a < allPasses; ++a)
        {
            n = std::min (n, (int) lines[a].buffer.size() - lines[a].index);
            d[a] = lines[a].buffer.data() + lines[a].index;
        }
        float* x = samples + from;
        int i = 0;
       #if TESSILO_AVX2_KERNELS
        if (processorHasAvx2())
            i = allPassStretchAvx2 (d, x, n);
       #endif
        for (; i + lanes <= n; i += lanes)
        {
            auto v = loadUnaligned (x + i);
            for (int a = 0; a < allPasses; ++a)
            {
                const auto buffered = loadUnaligned (d[a] + i);
                storeUnaligned (d[a] + i, v + buffered * half);
                v = buffered - v;
            }
            storeUnaligned (x + i, v);
        }
        for (; i < n; ++i)
        {
            float v = x[i];
            for (int a = 0; a < allPasses; ++a)
            {
                const float buffered = d[a][i];
                d[a][i] = v + buffered * 0.5f;
                v = buffered - v;
            }
            x[i] = v;
        }
        for (auto& line : lines)
            line.index = (line.index + n) % (int) line.buffer.size();
        from += n;
    }
}
} // namespace tessilo
