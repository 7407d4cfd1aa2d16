// The finishing's zero-phase high-pass that takes DC and sub-sonic offset out of a take.
#include "dsp/DspToolkit.h"
#include "dsp/ChannelLanes.h"
#include "dsp/Avx2.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace tessilo
{
namespace
{
/** A biquad in transposed direct form II, in double precision. */
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

/** The biquad's coefficients in every lane, every lane filtering its own channel. */
struct BiquadLanes
{
    Lanes b0, b1, b2, a1, a2;

    explicit BiquadLanes (const Biquad& f)
        : b0 (Lanes::expand (f.b0)), b1 (Lanes::expand (f.b1)), b2 (Lanes::expand (f.b2)),
          a1 (Lanes::expand (f.a1)), a2 (Lanes::expand (f.a2))
    {
    }
};

/** The state of one run of the biquad. */
struct State
{
    Lanes s1 = Lanes::expand (0.0), s2 = Lanes::expand (0.0);

    Lanes process (const BiquadLanes& f, Lanes x)
    {
        const Lanes y = f.b0 * x + s1;
        s1 = f.b1 * x - f.a1 * y + s2;
        s2 = f.b2 * x - f.a2 * y;
        return y;
    }

    /** The state a constant input c leaves behind: the output is then 0, as b0 + b1 + b2 = 0. */
    void settleOn (const BiquadLanes& f, Lanes c)
    {
        s2 = f.b2 * c;
        s1 = (f.b1 + f.b2) * c;
    }
};

/** Second-order Butterworth high-pass at cutoff (bilinear transform with prewarping). */
Biquad butterworthHighPass (double cutoff, double sampleRate)
{
    const double k = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const double root2 = std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + root2 * k + k * k);
    return { norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - root2 * k + k * k) * norm };
}

/** Frames of a pass a later block's filter is warmed up on, from zero state, so that the state it
    starts from differs from the one the whole history would leave by far less than double rounding.
    The memory of a complex pole pair r e^(+-j theta) falls as r^n but can first grow to about
    1 / sin theta, so the bound asks r^W < 1e-20 sin theta: 57 300 frames at 48 kHz. */
int warmUpFrames (const Biquad& f)
{
    const double radius = std::sqrt (f.a2);
    const double imaginary = std::sqrt (std::max (0.0, 4.0 * f.a2 - f.a1 * f.a1)) / 2.0;
    const double sine = std::max (1.0e-12, imaginary / radius);
    return (int) std::ceil (std::log (1.0e-20 * sine) / std::log (radius));
}

// Frames of the forward pass's output made again at a time, each from the state the forward pass kept
// at its first frame: what the backward pass reads, without holding the whole take's doubles.
constexpr int chunk = 2048;

// Blocks one thread runs side by side at most. Backwards, more than four measured slower, also in AVX2
// registers; the forward pass alone does less per frame and takes six in AVX2 registers.
constexpr int mostSideBySide = 4, mostForwardSideBySide = 6;

// Frames between the starts of two blocks' rows of remade output: a chunk and a little more, so that
// rows side by side do not fall on the same cache sets.
constexpr int scratchRow = chunk + 40;

/** Where one run of side-by-side blocks reads and writes. Pass position i is frame i forwards and
    n - 1 - i backwards. Forwards it reads the take's floats (non-finite as 0 when scrubbing) and, if it
    stores, writes each block's doubles into rows[k] from frame base[k] on; backwards it reads those
    rows and writes the floats. A block's rows never hold what another block writes. */
template <bool backwards, bool stores>
struct Pass
{
    int n;
    bool scrub;
    const float* source[laneCount]; // lanes beyond the group's last channel filter a copy, never written
    float* sink[laneCount];         // null for those lanes
    Frame* rows[mostForwardSideBySide] {};
    int base[mostForwardSideBySide] {};
    bool* sawNonFinite = nullptr; // if set, a scrubbing forward run sets it when it may have read a non-finite sample

    Pass (const std::vector<float*>& channels, int group, int frameCount, bool scrubs)
        : n (frameCount), scrub (scrubs)
    {
        for (int c = 0; c < laneCount; ++c)
        {
            const size_t index = (size_t) (group * laneCount + c);
            sink[c] = index < channels.size() ? channels[index] : nullptr;
            source[c] = channels[index < channels.size() ? index : (size_t) (group * laneCount)];
        }
    }

    int frameAt (int i) const { return backwards ? n - 1 - i : i; }

    float read (int c, int at) const
    {
        const float v = source[c][at];
        return scrub && ! std::isfinite (v) ? 0.0f : v;
    }

    /** The input of block k at pass position i. */
    Lanes in (int k, int i) const
    {
        const int at = frameAt (i);
        if constexpr (backwards)
            return rows[k][at - base[k]].load();
       #if defined(__SSE2__) || defined(_M_X64)
        if constexpr (laneCount == 2 && sizeof (Lanes::vSIMDType) == sizeof (__m128d))
        {
            // Converted in the register; x - x is 0 only for a finite x, so the mask keeps those and
            // makes the rest +0, as read does.
            __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (source[0] + at), _mm_load_ss (source[1] + at)));
            if (scrub)
                x = _mm_and_pd (x, _mm_cmpeq_pd (_mm_sub_pd (x, x), _mm_setzero_pd()));
            return Lanes::fromNative (x);
        }
       #endif
        Frame x;
        for (int c = 0; c < laneCount; ++c)
            x.lane[c] = (double) read (c, at);
        return x.load();
    }

    Lanes in (int i) const { return in (0, i); }

    /** Stores block k's y at pass position i. */
    void out (int k, int i, Lanes y) const
    {
        const int at = frameAt (i);
        if constexpr (backwards)
            storeAsFloats (y, sink, at);
        else if constexpr (stores)
            rows[k][at - base[k]].store (y);
    }

    static constexpr bool isBackwards = backwards;
    static constexpr bool isStoring = stores;
};

/** Forward output to be made again: count blocks, block k from frame data.base[k] on, length frames
    each, from states[k] into the rows of data. */
struct Remake
{
    Pass<false, true> data;
    State states[mostSideBySide];
    int count = 0, length = 0;

    explicit Remake (const Pass<false, true>& into) : data (into) {}
};

/** The state a pass starts from at position 0: on the mean of the first settle inputs held for ever
    (an offset the take starts with, or none), or, for a loop, warmed up on the warmUp inputs that
    precede the start when the loop repeats. */
template <typename Data>
void startPass (State& state, const BiquadLanes& filter, const Data& data, bool loops, int warmUp, int settle)
{
    const int n = data.n;
    if (loops)
    {
        for (int j = warmUp; j > 0; --j)
            state.process (filter, data.in (((n - j) % n + n) % n));
        return;
    }
    const int count = std::max (1, std::min (settle, n));
    auto sum = Lanes::expand (0.0);
    for (int i = 0; i < count; ++i)
        sum = sum + data.in (i);
    auto mean = sum;
    for (size_t lane = 0; lane < (size_t) laneCount; ++lane)
        mean.set (lane, sum.get (lane) / count);
    state.settleOn (filter, mean);
}

/** Runs count states of the filter side by side, state k over pass positions at[k] .. at[k] + length - 1,
    so that their recurrences overlap in time; each does exactly what it would do alone. With write,
    a backward pass writes its floats and returns the largest |y| it wrote, a storing forward pass (a
    remake) stores its doubles and returns 0, and the forward pass proper returns the largest |x| it
    read (|x| rounded to float is the largest float |x|; a lane beyond the last channel holds a copy of
    one that is there); without write it only runs the states. A scrubbing forward pass that was given
    a flag to raise raises it, as it may have read a non-finite sample. */
template <int count, bool write, typename Data>
float runSideBySide (const BiquadLanes& filter, State* states, const int* at, int length, const Data& data)
{
    State s[(size_t) count];
    const auto zero = Lanes::expand (0.0);
    Lanes largest[(size_t) count];
    for (int k = 0; k < count; ++k)
    {
        s[k] = states[k];
        largest[k] = zero;
    }
    for (int i = 0; i < length; ++i)
        for (int k = 0; k < count; ++k)
        {
            const Lanes x = data.in (k, at[k] + i);
            const Lanes y = s[k].process (filter, x);
            if constexpr (write)
                data.out (k, at[k] + i, y);
            // |v| as max (v, 0 - v); a NaN, as in the second place of max, never counts. Made again
            // forward output keeps no peak: nothing reads it.
            if constexpr (write && (Data::isBackwards || ! Data::isStoring))
            {
                const Lanes v = Data::isBackwards ? y : x;
                largest[k] = Lanes::max (Lanes::max (v, zero - v), largest[k]);
            }
        }
    if constexpr (! Data::isBackwards)
        if (data.sawNonFinite != nullptr && data.scrub)
            *data.sawNonFinite = true; // this run does not look, so it may have
    float peak = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        states[k] = s[k];
        for (size_t lane = 0; lane < (size_t) laneCount; ++lane)
            peak = std::max (peak, (float) largest[k].get (lane));
    }
    return peak;
}

#if TESSILO_AVX2_KERNELS
/** States of the filter side by side over one pass for a stereo group, two to an AVX2 register (left,
    right, left, right): the same operations on each lane in the same order as runSideBySide, so the same
    doubles. An odd count's last register runs its last state twice, which writes the same values to the
    same places. Made again forward output, which is stored, keeps no peak: nothing reads it. */
template <int pairs, bool write, typename Data>
struct PairsAvx2
{
    static constexpr bool peaks = write && (Data::isBackwards || ! Data::isStoring);

    // b2 is b0 in this high-pass (see butterworthHighPass): one product serves both, the same doubles.
    __m256d b0, b1, a1, a2;
    __m256d s1[(size_t) pairs], s2[(size_t) pairs];
    __m256d largest = _mm256_setzero_pd(); // over every pair: only the largest lane is kept
    __m256 largestRounded = _mm256_setzero_ps(); // the same, of output already rounded to float
    __m128 finiteSoFar = _mm_castsi128_ps (_mm_set1_epi32 (-1)); // scrubbing: every float read so far finite
    __m256d finiteSoFarAsDoubles = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    int first[(size_t) pairs], second[(size_t) pairs];
    // Everything the loop reads of data in locals: its stores could otherwise alias it.
    const float* left;
    const float* right;
    bool* sawNonFinite;
    float* sinkLeft;
    float* sinkRight;
    bool scrub;
    int n;
    Frame* rowOf[2][(size_t) pairs];
    int baseOf[2][(size_t) pairs], atOf[2][(size_t) pairs];

    __attribute__ ((target ("avx2"), always_inline)) PairsAvx2 (const Biquad& f, const State* states, const int* at, int count,
                                                                 const Data& data)
        : b0 (_mm256_set1_pd (f.b0)), b1 (_mm256_set1_pd (f.b1)), a1 (_mm256_set1_pd (f.a1)), a2 (_mm256_set1_pd (f.a2)),
          left (data.source[0]), right (data.source[1]), sawNonFinite (data.sawNonFinite), sinkLeft (data.sink[0]),
          sinkRight (data.sink[1]), scrub (data.scrub), n (data.n)
    {
        for (int p = 0; p < pairs; ++p)
        {
            first[p] = 2 * p;
            second[p] = std::min (2 * p + 1, count - 1);
            s1[p] = _mm256_set_m128d (states[second[p]].s1.value, states[first[p]].s1.value);
            s2[p] = _mm256_set_m128d (states[second[p]].s2.value, states[first[p]].s2.value);
            for (int h = 0; h < 2; ++h)
            {
                const int k = h == 0 ? first[p] : second[p];
                rowOf[h][p] = data.rows[k];
                baseOf[h][p] = data.base[k];
                atOf[h][p] = at[k];
            }
        }
    }

    /** The input of pair p at pass position i. */
    __attribute__ ((target ("avx2"), always_inline)) __m256d input (int p, int i)
    {
        if constexpr (Data::isBackwards)
        {
            const int u = n - 1 - (atOf[0][p] + i), v = n - 1 - (atOf[1][p] + i);
            return _mm256_set_m128d (_mm_load_pd (rowOf[1][p][v - baseOf[1][p]].lane), _mm_load_pd (rowOf[0][p][u - baseOf[0][p]].lane));
        }
        else
        {
            const int u = atOf[0][p] + i, v = atOf[1][p] + i;
            return convert (_mm_setr_ps (left[u], right[u], left[v], right[v]));
        }
    }

    /** Floats (left u, right u, left v, right v) as doubles, non-finite ones as +0 when scrubbing. */
    __attribute__ ((target ("avx2"), always_inline)) __m256d convert (__m128 floats)
    {
        const __m256d x = _mm256_cvtps_pd (floats);
        if (! scrub)
            return x;
        // x - x is 0 only for a finite x; the rest become +0
        const __m256d finite = _mm256_cmp_pd (_mm256_sub_pd (x, x), _mm256_setzero_pd(), _CMP_EQ_OQ);
        finiteSoFarAsDoubles = _mm256_and_pd (finiteSoFarAsDoubles, finite);
        return _mm256_and_pd (x, finite);
    }

    /** One step of pair p's recurrence on x; returns y. */
    __attribute__ ((target ("avx2"), always_inline)) __m256d recur (int p, __m256d x)
    {
        const __m256d b0x = _mm256_mul_pd (b0, x);
        const __m256d y = _mm256_add_pd (b0x, s1[p]);
        s1[p] = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (b1, x), _mm256_mul_pd (a1, y)), s2[p]);
        s2[p] = _mm256_sub_pd (b0x, _mm256_mul_pd (a2, y));
        return y;
    }

    /** Counts |w| in the peak; |w| as max (w, 0 - w), and a NaN, as in the second place of max, never counts. */
    __attribute__ ((target ("avx2"), always_inline)) void countPeak (__m256d w)
    {
        largest = _mm256_max_pd (_mm256_max_pd (w, _mm256_sub_pd (_mm256_setzero_pd(), w)), largest);
    }

    /** Pass position at[k] + i of every state. */
    __attribute__ ((target ("avx2"), always_inline)) void step (int i)
    {
        for (int p = 0; p < pairs; ++p)
        {
            const __m256d x = input (p, i);
            const __m256d y = recur (p, x);
            if constexpr (write)
            {
                if constexpr (Data::isBackwards)
                    scatter (p, i, _mm256_cvtpd_ps (y));
                else if constexpr (Data::isStoring)
                    storeRows (p, i, y);
                if constexpr (peaks)
                    countPeak (Data::isBackwards ? y : x);
            }
        }
    }

    /** Counts |r| of two pairs' output rounded to float: |y| rounded to float is |r|, and a NaN, as in
        the second place of max, never counts. */
    __attribute__ ((target ("avx2"), always_inline)) void countRounded (__m128 r, __m128 other)
    {
        const __m256 magnitude = _mm256_and_ps (_mm256_set_m128 (other, r), _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
        largestRounded = _mm256_max_ps (magnitude, largestRounded);
    }

    /** Backwards, pair p at pass position i: its y rounded to floats (left u, right u, left v, right v),
        not yet in the peak. */
    __attribute__ ((target ("avx2"), always_inline)) __m128 backwardStep (int p, int i)
    {
        return _mm256_cvtpd_ps (recur (p, input (p, i)));
    }

    /** Backwards, writes pair p's floats at pass position i. */
    __attribute__ ((target ("avx2"), always_inline)) void scatter (int p, int i, __m128 rounded) const
    {
        const int u = n - 1 - (atOf[0][p] + i), v = n - 1 - (atOf[1][p] + i);
        _mm_store_ss (sinkLeft + u, rounded);
        _mm_store_ss (sinkRight + u, _mm_shuffle_ps (rounded, rounded, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (sinkLeft + v, _mm_shuffle_ps (rounded, rounded, _MM_SHUFFLE (2, 2, 2, 2)));
        _mm_store_ss (sinkRight + v, _mm_shuffle_ps (rounded, rounded, _MM_SHUFFLE (3, 3, 3, 3)));
    }

    /** Backwards, writes pair p's floats of pass positions i .. i + 3 (frames u - 3 .. u) four to a store. */
    __attribute__ ((target ("avx2"), always_inline)) void scatter4 (int p, int i, const __m128* rounded) const
    {
        const int u = n - 1 - (atOf[0][p] + i), v = n - 1 - (atOf[1][p] + i);
        __m128 leftU = rounded[3], rightU = rounded[2], leftV = rounded[1], rightV = rounded[0];
        _MM_TRANSPOSE4_PS (leftU, rightU, leftV, rightV);
        _mm_storeu_ps (sinkLeft + u - 3, leftU);
        _mm_storeu_ps (sinkRight + u - 3, rightU);
        _mm_storeu_ps (sinkLeft + v - 3, leftV);
        _mm_storeu_ps (sinkRight + v - 3, rightV);
    }

    /** Forwards, pair p's floats of pass positions i .. i + 3, each as (left u, right u, left v, right v). */
    __attribute__ ((target ("avx2"), always_inline)) void gather4 (int p, int i, __m128* frames)
    {
        const int u = atOf[0][p] + i, v = atOf[1][p] + i;
        __m128 leftU = _mm_loadu_ps (left + u), rightU = _mm_loadu_ps (right + u);
        __m128 leftV = _mm_loadu_ps (left + v), rightV = _mm_loadu_ps (right + v);
        if (scrub)
        {
            // As convert does, on the floats: x - x is 0 only for a finite x, and +0.0f makes +0.0.
            auto finite = [this] (__m128 x)
            {
                const __m128 isFinite = _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps());
                finiteSoFar = _mm_and_ps (finiteSoFar, isFinite);
                return _mm_and_ps (x, isFinite);
            };
            leftU = finite (leftU);
            rightU = finite (rightU);
            leftV = finite (leftV);
            rightV = finite (rightV);
        }
        const __m128 u01 = _mm_unpacklo_ps (leftU, rightU), u23 = _mm_unpackhi_ps (leftU, rightU);
        const __m128 v01 = _mm_unpacklo_ps (leftV, rightV), v23 = _mm_unpackhi_ps (leftV, rightV);
        frames[0] = _mm_movelh_ps (u01, v01);
        frames[1] = _mm_movehl_ps (v01, u01);
        frames[2] = _mm_movelh_ps (u23, v23);
        frames[3] = _mm_movehl_ps (v23, u23);
    }

    /** Forwards, pair p at pass position i from its floats as gather4 leaves them: stores y in the rows,
        or counts |x| in the peak. */
    __attribute__ ((target ("avx2"), always_inline)) void forwardStep (int p, int i, __m128 floats)
    {
        const __m256d x = _mm256_cvtps_pd (floats);
        const __m256d y = recur (p, x);
        if constexpr (write && Data::isStoring)
            storeRows (p, i, y);
        if constexpr (peaks)
            countPeak (x);
    }

    /** Forwards, stores pair p's y at pass position i in its blocks' rows. */
    __attribute__ ((target ("avx2"), always_inline)) void storeRows (int p, int i, __m256d y) const
    {
        const int u = atOf[0][p] + i, v = atOf[1][p] + i;
        _mm_store_pd (rowOf[0][p][u - baseOf[0][p]].lane, _mm256_castpd256_pd128 (y));
        _mm_store_pd (rowOf[1][p][v - baseOf[1][p]].lane, _mm256_extractf128_pd (y, 1));
    }

    /** Puts the states back and returns the largest |x| or |y| of the run; tells data.sawNonFinite
        whether a non-finite sample was read. */
    __attribute__ ((target ("avx2"), always_inline)) float finish (State* states) const
    {
        if constexpr (! Data::isBackwards)
            if (sawNonFinite != nullptr && (_mm_movemask_ps (finiteSoFar) != 15 || _mm256_movemask_pd (finiteSoFarAsDoubles) != 15))
                *sawNonFinite = true;
        float peak = 0.0f;
        for (int p = 0; p < pairs; ++p)
        {
            alignas (32) double lanes[2][4];
            _mm256_store_pd (lanes[0], s1[p]);
            _mm256_store_pd (lanes[1], s2[p]);
            states[first[p]].s1 = Lanes::fromRawArray (lanes[0]);
            states[first[p]].s2 = Lanes::fromRawArray (lanes[1]);
            states[second[p]].s1 = Lanes::fromRawArray (lanes[0] + 2);
            states[second[p]].s2 = Lanes::fromRawArray (lanes[1] + 2);
        }
        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, largest);
        for (double lane : lanes)
            peak = std::max (peak, (float) lane);
        alignas (32) float rounded[8];
        _mm256_store_ps (rounded, largestRounded);
        for (float lane : rounded)
            peak = std::max (peak, lane);
        return peak;
    }
};

/** runSideBySide for a stereo group in AVX2 registers. */
template <int pairs, bool write, typename Data>
__attribute__ ((target ("avx2"))) float runPairsAvx2 (const Biquad& coefficients, State* states, const int* at, int count,
                                                      int length, const Data& data)
{
    PairsAvx2<pairs, write, Data> run (coefficients, states, at, count, data);
    for (int i = 0; i < length; ++i)
        run.step (i);
    return run.finish (states);
}

/** The backward pass and, in the same loop, the forward output the next step reads made again: the two
    recurrences fill each other's latency. Four positions at a time, each pass's floats moved four frames
    to a load or store; the two touch different frames, so the order of their loads and stores is free. */
template <int pairs, int otherPairs, bool write>
__attribute__ ((target ("avx2"))) float runBackwardAndRemakeAvx2 (const Biquad& coefficients, State* states, const int* at,
                                                                  int count, const Pass<true, true>& data, State* otherStates,
                                                                  const int* otherAt, int otherCount,
                                                                  const Pass<false, true>& otherData, int length)
{
    PairsAvx2<pairs, write, Pass<true, true>> back (coefficients, states, at, count, data);
    PairsAvx2<otherPairs, true, Pass<false, true>> remake (coefficients, otherStates, otherAt, otherCount, otherData);
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        __m128 in[(size_t) otherPairs][4], out[(size_t) pairs][4];
        for (int p = 0; p < otherPairs; ++p)
            remake.gather4 (p, i, in[p]);
       #pragma GCC unroll 1
        for (int j = 0; j < 4; ++j)
        {
            for (int p = 0; p < pairs; ++p)
                out[p][j] = back.backwardStep (p, i + j);
            if constexpr (write)
                for (int p = 0; p < pairs; p += 2)
                    back.countRounded (out[p][j], out[std::min (p + 1, pairs - 1)][j]);
            for (int p = 0; p < otherPairs; ++p)
                remake.forwardStep (p, i + j, in[p][j]);
        }
        if constexpr (write)
            for (int p = 0; p < pairs; ++p)
                back.scatter4 (p, i, out[p]);
    }
    for (; i < length; ++i)
    {
        back.step (i);
        remake.step (i);
    }
    remake.finish (otherStates);
    return back.finish (states);
}

/** runSideBySide forwards in AVX2 registers, four positions at a time, four frames to a float load. */
template <int pairs, bool write, typename Data>
__attribute__ ((target ("avx2"))) float runForwardAvx2 (const Biquad& coefficients, State* states, const int* at, int count,
                                                        int length, const Data& data)
{
    PairsAvx2<pairs, write, Data> run (coefficients, states, at, count, data);
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        __m128 in[(size_t) pairs][4];
        for (int p = 0; p < pairs; ++p)
            run.gather4 (p, i, in[p]);
        // Unrolled, the four frames' floats would push the states out of the registers.
       #pragma GCC unroll 1
        for (int j = 0; j < 4; ++j)
            for (int p = 0; p < pairs; ++p)
                run.forwardStep (p, i + j, in[p][j]);
    }
    for (; i < length; ++i)
        run.step (i);
    return run.finish (states);
}

template <bool write, typename Data>
float runPairsAvx2 (int pairs, const Biquad& c, State* states, const int* at, int count, int length, const Data& data)
{
    if constexpr (! Data::isBackwards)
    {
        if (pairs == 1)
            return runForwardAvx2<1, write> (c, states, at, count, length, data);
        if constexpr (! Data::isStoring) // only the forward pass itself takes more than mostSideBySide
            if (pairs == 3)
                return runForwardAvx2<3, write> (c, states, at, count, length, data);
        return runForwardAvx2<2, write> (c, states, at, count, length, data);
    }
    return pairs == 1 ? runPairsAvx2<1, write> (c, states, at, count, length, data)
                      : runPairsAvx2<2, write> (c, states, at, count, length, data);
}

/** Whether a pass over this group can take the AVX2 kernel: both lanes are channels of their own, and
    the filter's b2 is its b0. */
template <typename Data>
bool pairsFit (const Data& data, const Biquad& f)
{
    if constexpr (laneCount == 2 && sizeof (Lanes::vSIMDType) == sizeof (__m128d))
        return processorHasAvx2() && data.sink[0] != nullptr && data.sink[1] != nullptr && f.b2 == f.b0;
    return false;
}
#endif

template <bool write, typename Data>
float runSideBySide (int count, const BiquadLanes& filter, const Biquad& coefficients, State* states, const int* at,
                     int length, const Data& data)
{
   #if TESSILO_AVX2_KERNELS
    if constexpr (laneCount == 2 && sizeof (Lanes::vSIMDType) == sizeof (__m128d))
        if (pairsFit (data, coefficients))
        {
            return runPairsAvx2<write> ((count + 1) / 2, coefficients, states, at, count, length, data);
        }
   #else
    (void) coefficients; // only the AVX2 kernels read them as they are
   #endif
    // Only the forward pass itself takes more than mostSideBySide.
    if constexpr (! Data::isBackwards && ! Data::isStoring)
        if (count > mostSideBySide)
            return count == 5 ? runSideBySide<5, write> (filter, states, at, length, data)
                              : runSideBySide<6, write> (filter, states, at, length, data);
    switch (count)
    {
        case 1: return runSideBySide<1, write> (filter, states, at, length, data);
        case 2: return runSideBySide<2, write> (filter, states, at, length, data);
        case 3: return runSideBySide<3, write> (filter, states, at, length, data);
        default: return runSideBySide<4, write> (filter, states, at, length, data);
    }
}

/** Runs count backward states over pass positions at[k] .. at[k] + length - 1 and, in the same loop
    where it can, makes again the forward output of remade.count blocks over remade.length frames (at
    least length) from remade.data.base on. The two touch different frames, so either order gives the same
    samples. Returns the largest |y| written. */
template <bool write>
float runWithRemake (const BiquadLanes& filter, const Biquad& coefficients, State* states, const int* at, int count,
                     int length, const Pass<true, true>& data, Remake& remade)
{
    int from[mostSideBySide];
    std::copy (remade.data.base, remade.data.base + remade.count, from);
    int together = 0;
    float peak = 0.0f;
   #if TESSILO_AVX2_KERNELS
    if constexpr (laneCount == 2 && sizeof (Lanes::vSIMDType) == sizeof (__m128d))
        if (remade.count > 0 && pairsFit (data, coefficients))
        {
            const auto& c = coefficients;
            together = std::min (length, remade.length);
            auto* s = remade.states;
            const auto& d = remade.data;
            const int pairs = (count + 1) / 2, otherPairs = (remade.count + 1) / 2;
            if (pairs == 1)
                peak = runBackwardAndRemakeAvx2<1, 1, write> (c, states, at, count, data, s, from, remade.count, d, together);
            else if (otherPairs == 1)
                peak = runBackwardAndRemakeAvx2<2, 1, write> (c, states, at, count, data, s, from, remade.count, d, together);
            else
                peak = runBackwardAndRemakeAvx2<2, 2, write> (c, states, at, count, data, s, from, remade.count, d, together);
            for (int k = 0; k < remade.count; ++k)
                from[k] += together;
        }
   #endif
    if (remade.count > 0 && remade.length > together)
        runSideBySide<true> (remade.count, filter, coefficients, remade.states, from, remade.length - together, remade.data);
    if (length > together)
    {
        int rest[mostSideBySide];
        for (int k = 0; k < count; ++k)
            rest[k] = at[k] + together;
        peak = std::max (peak, runSideBySide<write> (count, filter, coefficients, states, rest, length - together, data));
    }
    return peak;
}

/** How a pass is cut into blocks: a length that depends only on the take and its rate. A take of up to
    two blocks is one block, so that it runs the plain serial recurrence. */
struct Blocks
{
    int length, count, warmUp;

    Blocks (int n, const Biquad& f)
    {
        warmUp = warmUpFrames (f);
        length = 1 << 18;
        while (length < 4 * warmUp)
            length *= 2;
        if (n <= 2 * length)
            length = std::max (1, n);
        count = (n + length - 1) / length;
    }
};

/** What the passes over one group of channels share: the take, the filter and its blocks, and what
    one pass leaves for the next. */
struct GroupPasses
{
    const std::vector<float*>& channels;
    int group, n;
    bool scrub;
    const Blocks& blocks;
    const BiquadLanes& filter;
    const Biquad& coefficients;
    bool loops;
    int loopWarmUp, settle;
    std::vector<State> atChunk;    // the forward state before frame m * chunk, for every m * chunk < n
    std::vector<State> backStart;  // each backward block's state once warmed up
    std::vector<Frame> bottoms;    // per block, the forward output over the chunk its lowest frame lies in
    std::vector<char> nonFinite;   // per chunk, whether the forward pass may have read a non-finite sample in it

    template <bool backwards, bool stores>
    Pass<backwards, stores> pass() const { return Pass<backwards, stores> (channels, group, n, scrub); }

    int lowestFrame (int block) const { return std::max (0, n - (block + 1) * blocks.length); }

    /** Makes the forward output over frames [low, high) into out, a chunk at a time from the states the
        forward pass kept; low is a chunk's first frame. One state, for the short stretches a pass starts
        on and the chunk under a block's lowest frame. */
    void remake (int low, int high, Frame* out) const
    {
        auto data = pass<false, true>();
        data.rows[0] = out;
        data.base[0] = low;
        for (int from = low; from < high; from += chunk)
        {
            State state = atChunk[(size_t) (from / chunk)];
            runSideBySide<true> (1, filter, coefficients, &state, &from, std::min (chunk, high - from), data);
        }
    }
};

/** The forward pass over blocks first .. first + count - 1 (count up to mostForwardSideBySide), each from its
    own start: block 0 from the pass's start, every later one warmed up from zero state on the warm-up
    frames before it. It writes nothing: it keeps the state at the start of every chunk and notes each
    chunk where it may have read a non-finite sample, and returns the largest |x| it read. */
float forwardBlocks (GroupPasses& g, int first, int count)
{
    const auto& blocks = g.blocks;
    State states[mostForwardSideBySide];
    int at[mostForwardSideBySide], left[mostForwardSideBySide], from[mostForwardSideBySide];
    for (int k = 0; k < count; ++k)
    {
        at[k] = (first + k) * blocks.length;
        left[k] = std::min (blocks.length, g.n - at[k]);
        from[k] = at[k] - blocks.warmUp;
    }
    const auto data = g.pass<false, false>();
    const int warmed = first == 0 ? 1 : 0;
    if (warmed == 1)
        startPass (states[0], g.filter, data, g.loops, g.loopWarmUp, g.settle);
    if (count > warmed)
        runSideBySide<false> (count - warmed, g.filter, g.coefficients, states + warmed, from + warmed, blocks.warmUp, data);
    // Side by side a chunk at a time for as long as every block has frames left; only the take's last
    // block is shorter. Blocks start on chunks, so every block reaches a chunk's start at once.
    float peak = 0.0f;
    int done = 0;
    auto checked = data;
    bool sawNonFinite = false;
    checked.sawNonFinite = &sawNonFinite;
    for (int active = count; active > 0;)
    {
        const int length = std::min (left[active - 1] - done, chunk - done % chunk);
        for (int k = 0; k < active; ++k)
        {
            from[k] = at[k] + done;
            if (from[k] % chunk == 0)
                g.atChunk[(size_t) (from[k] / chunk)] = states[k];
        }
        peak = std::max (peak, runSideBySide<true> (active, g.filter, g.coefficients, states, from, length, checked));
        // Chunks read without a non-finite sample are made again without scrubbing.
        if (std::exchange (sawNonFinite, false))
            for (int k = 0; k < active; ++k)
                g.nonFinite[(size_t) (from[k] / chunk)] = 1;
        done += length;
        while (active > 0 && left[active - 1] <= done)
            --active;
    }
    return peak;
}

/** Runs count backward blocks side by side over pass positions from[k] .. from[k] + length - 1, a chunk
    of frames at a time, reading the forward output made again from the states the forward pass kept,
    except over the chunk a block's lowest frame lies in, whose frames below that one the block beneath
    may have overwritten: that one was kept in bottoms. Each chunk's forward output is made while the backward
    pass runs over the chunk above it, into the other half of scratch. Returns the largest |y| written. */
template <bool write>
float runBackward (const GroupPasses& g, const int* blockOf, int count, State* states, const int* from, int length,
                   Frame* scratch)
{
    auto data = g.pass<true, true>();
    Frame* rows[2][mostSideBySide];
    int base[2][mostSideBySide];
    // The rows the backward step at done reads, into half of scratch, and what must be made into them.
    auto plan = [&] (int done, int half)
    {
        Remake remade (g.pass<false, true>());
        remade.data.scrub = false; // unless a chunk it remakes held a non-finite sample
        for (int k = 0; k < count; ++k)
        {
            const int top = g.n - (from[k] + done), low = (top - 1) / chunk * chunk;
            base[half][k] = low;
            if (write && low < g.lowestFrame (blockOf[k]))
            {
                rows[half][k] = const_cast<Frame*> (g.bottoms.data()) + (size_t) blockOf[k] * chunk;
                continue;
            }
            rows[half][k] = scratch + (size_t) (half * mostSideBySide + k) * scratchRow;
            remade.data.rows[remade.count] = rows[half][k];
            remade.data.base[remade.count] = low;
            remade.states[remade.count] = g.atChunk[(size_t) (low / chunk)];
            remade.length = top - low;
            ++remade.count;
            if (g.nonFinite[(size_t) (low / chunk)] != 0)
                remade.data.scrub = true;
        }
        return remade;
    };
    auto first = plan (0, 0);
    if (first.count > 0)
        runSideBySide<true> (first.count, g.filter, g.coefficients, first.states, first.data.base, first.length, first.data);
    float peak = 0.0f;
    for (int done = 0, half = 0; done < length; half = 1 - half)
    {
        // Every block's frames lie alike within chunks: the step ends where the first one's chunk does.
        const int top0 = g.n - (from[0] + done);
        const int step = std::min (length - done, top0 - (top0 - 1) / chunk * chunk);
        int at[mostSideBySide];
        for (int k = 0; k < count; ++k)
        {
            at[k] = from[k] + done;
            data.rows[k] = rows[half][k];
            data.base[k] = base[half][k];
        }
        Remake next (g.pass<false, true>());
        if (done + step < length)
            next = plan (done + step, 1 - half);
        peak = std::max (peak, runWithRemake<write> (g.filter, g.coefficients, states, at, count, step, data, next));
        done += step;
    }
    return peak;
}

/** The backward pass's starts for blocks first .. first + count - 1, made before any block writes: block
    0 from the pass's start, every later one warmed up on the frames before it; and the forward output
    over each block's lowest chunk, which reaches below it. */
void backwardStarts (GroupPasses& g, int first, int count)
{
    const auto& blocks = g.blocks;
    State states[mostSideBySide];
    int blockOf[mostSideBySide], from[mostSideBySide];
    for (int k = 0; k < count; ++k)
    {
        blockOf[k] = first + k;
        from[k] = (first + k) * blocks.length - blocks.warmUp;
    }
    const int warmed = first == 0 ? 1 : 0;
    if (warmed == 1)
    {
        // A one-shot settles on its last frames, a loop warms up on its first ones.
        const int low = g.loops ? 0 : (g.n - std::max (1, std::min (g.settle, g.n))) / chunk * chunk;
        const int high = g.loops ? std::min (g.n, g.loopWarmUp) : g.n;
        std::vector<Frame> start ((size_t) (high - low));
        g.remake (low, high, start.data());
        auto data = g.pass<true, true>();
        data.rows[0] = start.data();
        data.base[0] = low;
        startPass (states[0], g.filter, data, g.loops, g.loopWarmUp, g.settle);
    }
    if (count > warmed)
    {
        std::unique_ptr<Frame[]> scratch (new Frame[(size_t) (2 * mostSideBySide * scratchRow)]);
        runBackward<false> (g, blockOf + warmed, count - warmed, states + warmed, from + warmed, blocks.warmUp, scratch.get());
    }
    for (int k = 0; k < count; ++k)
    {
        g.backStart[(size_t) (first + k)] = states[k];
        const int lowest = g.lowestFrame (first + k), low = lowest / chunk * chunk;
        if (low < lowest)
            g.remake (low, low + chunk, g.bottoms.data() + (size_t) (first + k) * chunk);
    }
}

/** The backward pass over blocks first .. first + count - 1 from their starts, writing the floats.
    Returns the largest |y| written. */
float backwardBlocks (const GroupPasses& g, int first, int count)
{
    const auto& blocks = g.blocks;
    std::unique_ptr<Frame[]> scratch (new Frame[(size_t) (2 * mostSideBySide * scratchRow)]);
    State states[mostSideBySide];
    int blockOf[mostSideBySide], at[mostSideBySide], left[mostSideBySide], from[mostSideBySide];
    for (int k = 0; k < count; ++k)
    {
        blockOf[k] = first + k;
        at[k] = (first + k) * blocks.length;
        left[k] = std::min (blocks.length, g.n - at[k]);
        states[k] = g.backStart[(size_t) (first + k)];
    }
    float peak = 0.0f;
    int done = 0;
    for (int active = count; active > 0;)
    {
        const int length = left[active - 1] - done;
        for (int k = 0; k < active; ++k)
            from[k] = at[k] + done;
        peak = std::max (peak, runBackward<true> (g, blockOf, active, states, from, length, scratch.get()));
        done += length;
        while (active > 0 && left[active - 1] <= done)
            --active;
    }
    return peak;
}
} // namespace

DcRemoval removeDcZeroPhase (Buffer& buffer, double sampleRate, bool loops, float minimumPeak, bool scrub,
                             const Parallelism& parallelism)
{
    const int n = buffer.getNumSamples();
    const auto channels = channelPointers (buffer);
    auto unfiltered = [&]
    {
        float peak = 0.0f;
        for (auto* data : channels)
            for (int i = 0; i < n; ++i)
            {
                if (scrub && ! std::isfinite (data[i]))
                    data[i] = 0.0f;
                peak = std::max (peak, std::abs (data[i]));
            }
        return DcRemoval { peak, peak };
    };
    if (n == 0 || channels.empty() || ! (sampleRate > 0.0))
        return unfiltered();

    // H(z) = g (1 - z^-1)^2 / (1 + a1 z^-1 + a2 z^-2), the 2nd-order Butterworth high-pass at 10 Hz,
    // run forwards and then backwards over the take: |H|^2 with no phase shift, -6 dB at 10 Hz,
    // (10 / f)^4 below unity above it (-104 dB at 200 Hz), a zero of order four at DC. Each pass
    // of a one-shot take starts settled on the mean of its first 20 ms, so a take that starts on an
    // offset (or on none) starts without a transient. A loop is filtered as it plays, each pass warmed
    // up on 1 s of the loop's own repeat (the filter's memory falls by 100 dB in 0.26 s), so its seam
    // stays as smooth as the rest of it.
    const Biquad coefficients = butterworthHighPass (10.0, sampleRate);
    const BiquadLanes filter (coefficients);
    const int loopWarmUp = (int) sampleRate, settle = (int) (0.02 * sampleRate);
    // The channels are independent: side by side in one register. A long take's pass is cut into
    // blocks, each warmed up on the frames before it, so that the blocks are independent tasks whose
    // samples depend neither on how they are grouped nor on the thread count; a thread runs a few
    // blocks side by side, which overlaps their recurrences' latencies.
    const Blocks blocks (n, coefficients);
    const int groups = ((int) channels.size() + laneCount - 1) / laneCount;
    const int threads = std::max (1, parallelism.threads);
    std::vector<std::unique_ptr<GroupPasses>> passes;
    for (int g = 0; g < groups; ++g)
    {
        passes.push_back (std::make_unique<GroupPasses> (GroupPasses { channels, g, n, scrub, blocks, filter, coefficients, loops,
                                                                       loopWarmUp, settle, {}, {}, {}, {} }));
        passes.back()->atChunk.resize ((size_t) ((n + chunk - 1) / chunk));
        passes.back()->backStart.resize ((size_t) blocks.count);
        passes.back()->bottoms.resize ((size_t) blocks.count * chunk);
        passes.back()->nonFinite.resize (passes.back()->atChunk.size());
    }
    std::vector<float> peaks ((size_t) (groups * blocks.count));
    // Each task runs up to most blocks of one group side by side.
    auto eachTask = [&] (int most, auto&& run)
    {
        const int together = juce::jlimit (1, most, (groups * blocks.count + threads - 1) / threads);
        const int tasksPerGroup = (blocks.count + together - 1) / together;
        parallelFor (groups * tasksPerGroup, parallelism, [&] (int task)
        {
            const int first = (task % tasksPerGroup) * together;
            peaks[(size_t) task] = run (*passes[(size_t) (task / tasksPerGroup)], first, std::min (together, blocks.count - first));
        });
        return *std::max_element (peaks.begin(), peaks.begin() + groups * tasksPerGroup);
    };
    // A take too quiet to be kept is only scrubbed, as it reads: the forward pass writes nothing.
    const float inputPeak = eachTask (mostForwardSideBySide, [] (GroupPasses& g, int first, int count) { return forwardBlocks (g, first, count); });
    if (! (inputPeak >= minimumPeak))
        return unfiltered();
    // Every block's start first, as they read frames other blocks then overwrite.
    eachTask (mostSideBySide, [] (GroupPasses& g, int first, int count) { backwardStarts (g, first, count); return 0.0f; });
    return { inputPeak, eachTask (mostSideBySide, [] (GroupPasses& g, int first, int count) { return backwardBlocks (g, first, count); }) };
}

void removeDcZeroPhase (Buffer& buffer, double sampleRate, bool loops, const Parallelism& parallelism)
{
    removeDcZeroPhase (buffer, sampleRate, loops, 0.0f, false, parallelism);
}
} // namespace tessilo
