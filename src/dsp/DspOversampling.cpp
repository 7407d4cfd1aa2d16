// Four-times oversampling: the drive saturates at 4x the rate so its harmonics do not fold back or
// overshoot between samples, and the true peak is read from the same reconstruction.
#include "dsp/DspToolkit.h"
#include "dsp/Kaiser.h"
#include "dsp/Tanh.h"
#include "dsp/Avx2.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessilo
{
namespace
{
constexpr int factor = 4;
constexpr int crossings = 24;              // zero crossings of the kernel each side, at the base rate
constexpr int half = factor * crossings;   // kernel taps each side, at 4x the rate
constexpr double cutoff = 0.112;           // cycles per 4x sample: 0.9 of the base rate's Nyquist
constexpr int region = 1 << 16;            // samples of a channel one task works on
constexpr int pad = crossings + 2;         // samples a window holds beyond each end of its range
constexpr int width = 2 * half + 1;        // taps of the decimation kernel
constexpr int reach = 2 * crossings;       // base-rate samples an interpolation tap reaches back

using Vector = juce::dsp::SIMDRegister<float>;
constexpr int lanes = (int) Vector::SIMDNumElements;
constexpr int block = 1024;                // outputs worked at a time, so what they read stays in cache
constexpr int stretch = block + 2 * reach + lanes; // samples a block reads at most, rounded up

/** The low-pass at 4x the rate: a Kaiser-windowed sinc (beta 8, about -80 dB), taps -half..half. */
struct Kernel
{
    std::vector<float> taps;                  // decimation taps, summing to 1
    std::vector<float> phases[factor];        // interpolation taps of each phase, each summing to 1
    std::vector<Vector> tapVectors, phaseVectors[factor]; // the same, each in every lane
    int streamOf[width] = {}, shiftOf[width] = {}; // where decimation tap m reads: phase q, back r
    float largestGain = 0.0f;                 // the most any phase between samples can gain: max of sum |tap|

    Kernel()
    {
        constexpr double beta = 8.0;
        std::vector<double> h (2 * half + 1);
        double sum = 0.0;
        for (int m = -half; m <= half; ++m)
        {
            const double x = 2.0 * cutoff * m;
            const double sinc = m == 0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const double r = (double) m / half;
            h[(size_t) (m + half)] = 2.0 * cutoff * sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            sum += h[(size_t) (m + half)];
        }
        for (double v : h)
            taps.push_back ((float) (v / sum));

        // Output sample 4 i + p sums x[i - k] h[4 k + p] over the k that keep 4 k + p within the kernel:
        // k from -crossings for every phase, to crossings for phase 0 and one less for the others.
        for (int p = 0; p < factor; ++p)
        {
            const int last = (int) std::floor ((double) (half - p) / factor);
            double phaseSum = 0.0;
            for (int k = -crossings; k <= last; ++k)
                phaseSum += h[(size_t) (factor * k + p + half)];
            for (int k = -crossings; k <= last; ++k)
                phases[p].push_back ((float) (h[(size_t) (factor * k + p + half)] / phaseSum));
            for (float g : phases[p])
                phaseVectors[p].push_back (Vector::expand (g));
            if (p > 0)
            {
                double gain = 0.0;
                for (float g : phases[p])
                    gain += std::abs ((double) g);
                largestGain = std::max (largestGain, (float) gain);
            }
        }

        // 4 i - m = 4 (i - r) + q with q = (-m) mod 4 and r = (m + q) / 4.
        for (int m = -half; m <= half; ++m)
        {
            const int q = ((-m) % factor + factor) % factor;
            streamOf[m + half] = q;
            shiftOf[m + half] = (m + q) / factor;
            tapVectors.push_back (Vector::expand (taps[(size_t) (m + half)]));
        }
    }
};

const Kernel& kernel()
{
    static const Kernel k;
    return k;
}

/** A stretch of samples held lanes times, copy s shifted on by s samples, so that the lanes samples
    from any index are one aligned load. */
struct Shifted
{
    alignas (Vector::SIMDRegisterSize) float copies[lanes][stretch];
    int first = 0;

    /** Holds x[from .. from + size). */
    void fill (const float* x, int from, int size)
    {
        first = from;
        for (int s = 0; s < lanes; ++s)
            std::copy (x + from + s, x + from + std::max (s, size), copies[s]);
    }

    /** The aligned copy of the samples from index on. */
    const float* at (int index) const
    {
        const int u = index - first;
        return copies[u & (lanes - 1)] + (u & ~(lanes - 1));
    }

    /** Reads from one index on in steps of lanes: at (j) is the outer at (index + j) for j a multiple of lanes. */
    struct Reader
    {
        const float* copy;
        int offset;

        const float* at (int j) const { return copy + offset + j; }
    };

    Reader reader (int index) const
    {
        const int u = index - first;
        return { copies[u & (lanes - 1)], u & ~(lanes - 1) };
    }
};

/** Stores the lanes of v at out, aligned or not. */
inline void store (Vector v, float* out)
{
    alignas (Vector::SIMDRegisterSize) float lane[lanes];
    v.copyToRawArray (lane);
    std::copy (lane, lane + lanes, out);
}

/** The phases firstPhase .. 3 of the 4x reconstruction for count outputs: out[p - firstPhase][j] sums
    x[j - t] g_p[t] over the phase's taps t in order, x[j] being x.at (origin + j). Runs of outputs
    are summed side by side in registers; every output is the same sum alone. */
template <int firstPhase>
void interpolate (const Shifted& x, int origin, float* const* out, int count)
{
    constexpr int phaseCount = factor - firstPhase, registers = 2, run = registers * lanes;
    const auto& k = kernel();
    const Vector* g[(size_t) phaseCount];
    for (int p = 0; p < phaseCount; ++p)
        g[p] = k.phaseVectors[firstPhase + p].data();

    // Where each tap reads, worked out once for the runs, which start on multiples of lanes.
    Shifted::Reader readers[reach + 1];
    for (int t = 0; t <= reach; ++t)
        readers[t] = x.reader (origin - t);

    int j = 0;
    for (; j + run <= count; j += run)
    {
        Vector sum[(size_t) phaseCount][(size_t) registers];
        for (auto& phase : sum)
            for (auto& v : phase)
                v = Vector::expand (0.0f);
        for (int t = 0; t < reach; ++t)
        {
            const float* source = readers[t].at (j);
            Vector v[(size_t) registers];
            for (int r = 0; r < registers; ++r)
                v[r] = Vector::fromRawArray (source + r * lanes);
            for (int p = 0; p < phaseCount; ++p)
                for (int r = 0; r < registers; ++r)
                    sum[p][r] = sum[p][r] + v[r] * g[p][t];
        }
        // Phase 0's last tap, k = crossings; the others end at reach. Named with constant indices, so
        // that the sums stay in registers (a loop over the phases' sizes kept them in memory).
        if constexpr (firstPhase == 0)
        {
            const float* source = readers[reach].at (j);
            for (int r = 0; r < registers; ++r)
                sum[0][r] = sum[0][r] + Vector::fromRawArray (source + r * lanes) * g[0][reach];
        }
        for (int p = 0; p < phaseCount; ++p)
            for (int r = 0; r < registers; ++r)
                store (sum[p][r], out[p] + j + r * lanes);
    }
    for (; j < count; ++j)
        for (int p = 0; p < phaseCount; ++p)
        {
            const auto& taps = k.phases[firstPhase + p];
            float sum = 0.0f;
            for (size_t t = 0; t < taps.size(); ++t)
                sum += *x.at (origin + j - (int) t) * taps[t];
            out[p][j] = sum;
        }
}

/** The way back to the base rate: out[i] sums stream q[origin + i - r] h[m] over the taps m in order,
    q and r the phase and shift that tap m reads, for count outputs. */
void decimate (const Shifted* streams, int origin, float* out, int count)
{
    constexpr int registers = 4, run = registers * lanes;   // sums enough to hide the adder's latency
    const auto& k = kernel();
    Shifted::Reader readers[width];
    for (int m = 0; m < width; ++m)
        readers[m] = streams[k.streamOf[m]].reader (origin - k.shiftOf[m]);

    int i = 0;
    for (; i + run <= count; i += run)
    {
        Vector sum[(size_t) registers];
        for (auto& v : sum)
            v = Vector::expand (0.0f);
        for (int m = 0; m < width; ++m)
        {
            const float* source = readers[m].at (i);
            const Vector tap = k.tapVectors[(size_t) m];
            for (int r = 0; r < registers; ++r)
                sum[r] = sum[r] + Vector::fromRawArray (source + r * lanes) * tap;
        }
        for (int r = 0; r < registers; ++r)
            store (sum[r], out + i + r * lanes);
    }
    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int m = 0; m < width; ++m)
            sum += *streams[k.streamOf[m]].at (origin + i - k.shiftOf[m]) * k.taps[(size_t) m];
        out[i] = sum;
    }
}

#if TESSILO_AVX2_KERNELS
// The same sums eight outputs at a time, in the order of the four-lane kernels above.

/** interpolate, eight lanes wide, reading base[j - t] for output j at tap t straight from the samples
    (unaligned loads cost no more here): the same taps in the same order for every output. */
template <int firstPhase>
__attribute__ ((target ("avx2"))) void interpolateAvx2 (const float* base, float* const* out, int count)
{
    constexpr int phaseCount = factor - firstPhase, wide = 8, registers = 2, run = registers * wide;
    const auto& k = kernel();
    const float* g[(size_t) phaseCount];
    int size[(size_t) phaseCount];
    for (int p = 0; p < phaseCount; ++p)
    {
        g[p] = k.phases[firstPhase + p].data();
        size[p] = (int) k.phases[firstPhase + p].size();
    }

    int j = 0;
    for (; j + run <= count; j += run)
    {
        __m256 sum[(size_t) phaseCount][(size_t) registers];
        for (auto& phase : sum)
            for (auto& v : phase)
                v = _mm256_setzero_ps();
        for (int t = 0; t < reach; ++t)
        {
            const float* source = base + j - t;
            __m256 v[(size_t) registers];
            for (int r = 0; r < registers; ++r)
                v[r] = _mm256_loadu_ps (source + r * wide);
            for (int p = 0; p < phaseCount; ++p)
            {
                const __m256 tap = _mm256_broadcast_ss (g[p] + t);
                for (int r = 0; r < registers; ++r)
                    sum[p][r] = _mm256_add_ps (sum[p][r], _mm256_mul_ps (v[r], tap));
            }
        }
        // Phase 0's last tap, k = crossings; the others end at reach. Named with constant indices, so
        // that the sums stay in registers (a loop over the phases' sizes kept them in memory).
        if constexpr (firstPhase == 0)
        {
            const __m256 tap = _mm256_broadcast_ss (g[0] + reach);
            for (int r = 0; r < registers; ++r)
                sum[0][r] = _mm256_add_ps (sum[0][r], _mm256_mul_ps (_mm256_loadu_ps (base + j - reach + r * wide), tap));
        }
        for (int p = 0; p < phaseCount; ++p)
            for (int r = 0; r < registers; ++r)
                _mm256_storeu_ps (out[p] + j + r * wide, sum[p][r]);
    }
    for (; j < count; ++j)
        for (int p = 0; p < phaseCount; ++p)
        {
            float sum = 0.0f;
            for (int t = 0; t < size[p]; ++t)
                sum += base[j - t] * g[p][t];
            out[p][j] = sum;
        }
}

/** decimate, eight lanes wide, reading the streams straight from their samples: the same taps in the
    same order for every output. */
__attribute__ ((target ("avx2"))) void decimateAvx2 (const float* const* streams, int origin, float* out, int count)
{
    // Eight sums side by side: fewer leave the adds waiting on each other's latency.
    constexpr int wide = 8, registers = 8, run = registers * wide;
    const auto& k = kernel();
    const float* sources[width];
    for (int m = 0; m < width; ++m)
    {
        sources[m] = streams[k.streamOf[m]] + (origin - k.shiftOf[m]);
    }

    int i = 0;
    for (; i + run <= count; i += run)
    {
        __m256 sum[(size_t) registers];
        for (auto& v : sum)
            v = _mm256_setzero_ps();
        for (int m = 0; m < width; ++m)
        {
            const float* source = sources[m] + i;
            const __m256 tap = _mm256_broadcast_ss (k.taps.data() + m);
            for (int r = 0; r < registers; ++r)
                sum[r] = _mm256_add_ps (sum[r], _mm256_mul_ps (_mm256_loadu_ps (source + r * wide), tap));
        }
        for (int r = 0; r < registers; ++r)
            _mm256_storeu_ps (out + i + r * wide, sum[r]);
    }
    for (; i + wide <= count; i += wide)
    {
        __m256 sum = _mm256_setzero_ps();
        for (int m = 0; m < width; ++m)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_loadu_ps (sources[m] + i), _mm256_broadcast_ss (k.taps.data() + m)));
        _mm256_storeu_ps (out + i, sum);
    }
    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int m = 0; m < width; ++m)
            sum += sources[m][i] * k.taps[(size_t) m];
        out[i] = sum;
    }
}
#endif

/** The drive's curve over count samples: x = tanh (gain x) / normaliser. */
inline void saturate (float* x, int count, float gain, float normaliser)
{
    for (int j = 0; j < count; ++j)
        x[j] = reproducibleTanh (gain * x[j]) / normaliser;
}

#if TESSILO_AVX2_KERNELS
/** saturate, the same operations eight lanes at a time. */
__attribute__ ((target ("avx2"))) void saturateAvx2 (float* x, int count, float gain, float normaliser)
{
    const __m256 g = _mm256_set1_ps (gain), divisor = _mm256_set1_ps (normaliser);
    constexpr int together = 3; // registers whose tanhs run interleaved
    int j = 0;
    for (; j + 8 * together <= count; j += 8 * together)
    {
        __m256 v[together];
        for (int r = 0; r < together; ++r)
            v[r] = _mm256_mul_ps (g, _mm256_loadu_ps (x + j + 8 * r));
        reproducibleTanh8s<together> (v, v);
        for (int r = 0; r < together; ++r)
            _mm256_storeu_ps (x + j + 8 * r, _mm256_div_ps (v[r], divisor));
    }
    for (; j + 8 <= count; j += 8)
        _mm256_storeu_ps (x + j, _mm256_div_ps (reproducibleTanh8 (_mm256_mul_ps (g, _mm256_loadu_ps (x + j))), divisor));
    saturate (x + j, count - j, gain, normaliser);
}
#endif


/** interpolate on the widest registers the processor has, over x[from .. from + size) (copied into
    shifted where the four-lane kernel reads it); the same samples on every processor. */
template <int firstPhase>
void interpolateFastest (Shifted& shifted, const float* x, int from, int size, int origin, float* const* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return interpolateAvx2<firstPhase> (x + origin, out, count);
   #endif
    shifted.fill (x, from, size);
    interpolate<firstPhase> (shifted, origin, out, count);
}

/** decimate on the widest registers the processor has, from the 4x streams' first size samples
    (copied into shifted where the four-lane kernel reads them); the same samples on every processor. */
void decimateFastest (Shifted* shifted, const float* const* streams, int size, int origin, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return decimateAvx2 (streams, origin, out, count);
   #endif
    for (int q = 0; q < factor; ++q)
        shifted[q].fill (streams[q], 0, size);
    decimate (shifted, origin, out, count);
}

/** saturate on the widest registers the processor has; the same samples on every one. */
void saturateFastest (float* x, int count, float gain, float normaliser)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return saturateAvx2 (x, count, gain, normaliser);
   #endif
    saturate (x, count, gain, normaliser);
}

/** What one task of the drive works in. */
struct DriveScratch
{
    Shifted input, streams[factor];
    alignas (Vector::SIMDRegisterSize) float stream[factor][stretch];
};

/** True when every one of count samples is +0 or -0. */
bool allZero (const float* x, int count)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t u;
        std::memcpy (&u, x + i, sizeof u);
        bits |= u & 0x7fffffffu;
    }
    return bits == 0;
}

/** The drive of one block of count outputs from begin, its dry samples in window (from begin - reach). */
void driveBlock (DriveScratch& scratch, const float* window, int begin, int count, int n, float gain, float normaliser, float* out)
{
    // Streams over j in [low, high), computed over [a, b) within the take; silence beyond its ends.
    auto& stream = scratch.stream;
    float* const phases[] = { stream[0], stream[1], stream[2], stream[3] };
    const int low = begin - crossings, high = begin + count + crossings;
    const int a = std::max (0, low), b = std::min (n, high);
    for (auto& s : stream)
    {
        std::fill (s, s + (a - low), 0.0f);
        std::fill (s + (b - low), s + (high - low), 0.0f);
    }
    float* const at[] = { stream[0] + (a - low), stream[1] + (a - low), stream[2] + (a - low), stream[3] + (a - low) };
    const int shift = begin - reach; // the take's index of window[0]
    interpolateFastest<0> (scratch.input, window, a - crossings - shift, b - a + reach, a + crossings - shift, at, b - a);
    for (float* phase : at)
        saturateFastest (phase, b - a, gain, normaliser);
    decimateFastest (scratch.streams, phases, high - low, crossings, out, count);
}

#if TESSILO_AVX2_KERNELS
// A wide block: eight stretches of laneBlock outputs side by side, stretch L in lane L of every
// register, so that each tap of the reconstruction and of the decimation reads one aligned row of
// eight samples (the unaligned reads of the kernels above split across cache lines). Every output
// is the same sum in the same order as theirs.
constexpr int laneBlock = 1024;                      // outputs of each lane
constexpr int wideBlock = 8 * laneBlock;             // outputs of a wide block
constexpr int dryRows = laneBlock + 2 * reach;       // dry samples each lane reads
constexpr int streamRows = laneBlock + 2 * crossings; // 4x stream samples each lane reads, per phase

/** What the wide blocks of one task work in: rows of eight lanes. */
struct WideScratch
{
    alignas (32) float dry[dryRows * 8];
    alignas (32) float streams[factor][streamRows * 8];
    alignas (32) float lanes[streamRows * 8]; // a stream's lanes one after the other
    alignas (32) float out[laneBlock * 8];
};

/** Transposes eight rows of eight. */
__attribute__ ((target ("avx2"))) inline void transpose8 (__m256 (&r)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]),
                 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]),
                 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]),
                 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee),
                 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee),
                 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee),
                 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

/** The four phases of the reconstruction in rows: stream[p][j] sums dry[j + reach - t] g_p[t] over
    the phase's taps t in order, as interpolateAvx2<0> sums them. */
__attribute__ ((target ("avx2"), noinline)) void interpolateRows (const float* dry, float (*stream)[streamRows * 8])
{
    constexpr int registers = 2;
    const auto& k = kernel();
    const float* g[factor] = { k.phases[0].data(), k.phases[1].data(), k.phases[2].data(), k.phases[3].data() };
    for (int j = 0; j < streamRows; j += registers)
    {
        __m256 sum[factor][registers];
        for (auto& phase : sum)
            for (auto& v : phase)
                v = _mm256_setzero_ps();
        for (int t = 0; t < reach; ++t)
        {
            const float* source = dry + 8 * (j + reach - t);
            __m256 v[registers];
            for (int r = 0; r < registers; ++r)
                v[r] = _mm256_load_ps (source + 8 * r);
            for (int p = 0; p < factor; ++p)
            {
                const __m256 tap = _mm256_broadcast_ss (g[p] + t);
                for (int r = 0; r < registers; ++r)
                    sum[p][r] = _mm256_add_ps (sum[p][r], _mm256_mul_ps (v[r], tap));
            }
        }
        const __m256 tap = _mm256_broadcast_ss (g[0] + reach); // phase 0's last tap
        for (int r = 0; r < registers; ++r)
            sum[0][r] = _mm256_add_ps (sum[0][r], _mm256_mul_ps (_mm256_load_ps (dry + 8 * (j + r)), tap));
        for (int p = 0; p < factor; ++p)
            for (int r = 0; r < registers; ++r)
                _mm256_store_ps (stream[p] + 8 * (j + r), sum[p][r]);
    }
}

/** The decimation in rows: out[i] sums stream q[i + crossings - r] h[m] over the taps m in order, as
    decimateAvx2 sums them. */
__attribute__ ((target ("avx2"), noinline)) void decimateRows (const float (*stream)[streamRows * 8], float* out)
{
    constexpr int registers = 8;
    const auto& k = kernel();
    const float* sources[width];
    for (int m = 0; m < width; ++m)
        sources[m] = stream[k.streamOf[m]] + 8 * (crossings - k.shiftOf[m]);
    for (int i = 0; i < laneBlock; i += registers)
    {
        __m256 sum[registers];
        for (auto& v : sum)
            v = _mm256_setzero_ps();
        for (int m = 0; m < width; ++m)
        {
            const float* source = sources[m] + 8 * i;
            const __m256 tap = _mm256_broadcast_ss (k.taps.data() + m);
            for (int r = 0; r < registers; ++r)
                sum[r] = _mm256_add_ps (sum[r], _mm256_mul_ps (_mm256_load_ps (source + 8 * r), tap));
        }
        for (int r = 0; r < registers; ++r)
            _mm256_store_ps (out + 8 * (i + r), sum[r]);
    }
}

/** The drive of wideBlock outputs from begin, its dry samples in window (from begin - reach); as
    driveBlock gives them. */
__attribute__ ((target ("avx2"))) void driveWide (WideScratch& scratch, const float* window, int begin, int n, float gain, float normaliser, float* out)
{
    // Lane L reads window[L laneBlock ..], row t of it at dry[t]'s lane L.
    for (int t = 0; t < dryRows; t += 8)
    {
        __m256 r[8];
        for (int lane = 0; lane < 8; ++lane)
            r[lane] = _mm256_loadu_ps (window + lane * laneBlock + t);
        transpose8 (r);
        for (int row = 0; row < 8; ++row)
            _mm256_store_ps (scratch.dry + 8 * (t + row), r[row]);
    }
    interpolateRows (scratch.dry, scratch.streams);

    // The curve runs along each lane's samples in order, as saturateAvx2 runs along a stream:
    // neighbouring samples tend to take the same branch of the tanh, where eight far apart often
    // need both.
    for (auto& stream : scratch.streams)
    {
        for (int j = 0; j < streamRows; j += 8)
        {
            __m256 r[8];
            for (int row = 0; row < 8; ++row)
                r[row] = _mm256_load_ps (stream + 8 * (j + row));
            transpose8 (r);
            for (int lane = 0; lane < 8; ++lane)
                _mm256_store_ps (scratch.lanes + lane * streamRows + j, r[lane]);
        }
        saturateFastest (scratch.lanes, 8 * streamRows, gain, normaliser);
        for (int j = 0; j < streamRows; j += 8)
        {
            __m256 r[8];
            for (int lane = 0; lane < 8; ++lane)
                r[lane] = _mm256_load_ps (scratch.lanes + lane * streamRows + j);
            transpose8 (r);
            for (int row = 0; row < 8; ++row)
                _mm256_store_ps (stream + 8 * (j + row), r[row]);
        }
    }

    // Stream row j of lane L lies at begin + L laneBlock - crossings + j: silence beyond the take.
    for (int lane = 0; lane < 8; ++lane)
    {
        const int first = begin + lane * laneBlock - crossings;
        const int from = std::clamp (-first, 0, streamRows), to = std::clamp (n - first, from, streamRows);
        for (auto& stream : scratch.streams)
        {
            for (int j = 0; j < from; ++j)
                stream[8 * j + lane] = 0.0f;
            for (int j = to; j < streamRows; ++j)
                stream[8 * j + lane] = 0.0f;
        }
    }

    decimateRows (scratch.streams, scratch.out);
    for (int i = 0; i < laneBlock; i += 8)
    {
        __m256 r[8];
        for (int row = 0; row < 8; ++row)
            r[row] = _mm256_load_ps (scratch.out + 8 * (i + row));
        transpose8 (r);
        for (int lane = 0; lane < 8; ++lane)
            _mm256_storeu_ps (out + lane * laneBlock + i, r[lane]);
    }
}
#endif
} // namespace

void applyDrive (Buffer& buffer, float drive, const Parallelism& parallelism)
{
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    if (drive < 0.005f || n == 0)
        return;

    const float k = 1.0f + 8.0f * drive;
    // Divided rather than multiplied by a reciprocal, which would leave full scale one step short of 1.
    const float normaliser = reproducibleTanh (k);

    // Every output reads the dry samples up to reach either side of it, and a block of outputs is
    // made afresh from them (the same samples wherever it starts), so the regions of every channel
    // can run on the render's threads. The take is driven in place: each task keeps the dry samples
    // its blocks read, and those around the regions' boundaries, which the tasks either side
    // overwrite, are kept aside first.
    const int regions = (n + region - 1) / region;
    const auto edge = [&] (int ch, int boundary) { return (size_t) (ch * regions + boundary) * (size_t) (2 * reach); };
    std::vector<float> edges ((size_t) (channels * regions) * (size_t) (2 * reach), 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        for (int boundary = 1; boundary < regions; ++boundary)
        {
            const int mid = boundary * region, first = mid - reach, end = std::min (n, mid + reach);
            std::copy (buffer.getReadPointer (ch) + first, buffer.getReadPointer (ch) + end, edges.begin() + (std::ptrdiff_t) edge (ch, boundary));
        }

    std::vector<float*> outputs;
    for (int ch = 0; ch < channels; ++ch)
        outputs.push_back (buffer.getWritePointer (ch));

    parallelFor (regions, parallelism, [&] (int task)
    {
        const int from = task * region, to = std::min (n, from + region);
        auto scratch = std::make_unique<DriveScratch>();
       #if TESSILO_AVX2_KERNELS
        const bool wide = processorHasAvx2();
        const auto wideScratch = wide ? std::make_unique<WideScratch>() : nullptr;
        const int widest = wide ? wideBlock : block;
       #else
        const int widest = block;
       #endif
        const int windowSize = widest + 2 * reach;
        std::vector<float> windows ((size_t) (channels * windowSize));

        // Dry samples first .. first + count of a channel: silence beyond the take, the kept edges
        // beyond this region, the buffer (not yet overwritten) within it.
        const auto fillDry = [&] (int ch, float* dest, int first, int count)
        {
            const int end = first + count;
            const auto piece = [&] (int low, int high, const float* source, int sourceFirst)
            {
                low = std::max (low, first);
                high = std::min (high, end);
                if (low >= high)
                    return;
                if (source == nullptr)
                    std::fill (dest + (low - first), dest + (high - first), 0.0f);
                else
                    std::copy (source + (low - sourceFirst), source + (high - sourceFirst), dest + (low - first));
            };
            piece (first, 0, nullptr, 0);
            piece (std::max (0, from - reach), from, edges.data() + edge (ch, task), from - reach);
            piece (from, to, outputs[(size_t) ch], 0);
            if (to < n)
                piece (to, std::min (n, to + reach), edges.data() + edge (ch, task + 1), to - reach);
            piece (std::max (n, first), end, nullptr, 0);
        };

        int previous = 0;
        for (int begin = from; begin < to; begin += previous)
        {
            const int count = to - begin >= widest ? widest : std::min (block, to - begin);
            const int used = count + 2 * reach;
            for (int ch = 0; ch < channels; ++ch)
            {
                float* window = windows.data() + (size_t) (ch * windowSize);
                if (begin == from)
                    fillDry (ch, window, begin - reach, used);
                else
                {
                    std::memmove (window, window + previous, sizeof (float) * (size_t) (2 * reach));
                    fillDry (ch, window + 2 * reach, begin + reach, count);
                }

                float* out = outputs[(size_t) ch] + begin;
                // Silence in, silence out: every sum is of zeros, and tanh (0) is 0.
                if (allZero (window, used))
                    std::fill (out, out + count, 0.0f);
                // A channel whose dry samples are the first one's has its outputs too.
                else if (ch > 0 && std::memcmp (window, windows.data(), sizeof (float) * (size_t) used) == 0)
                    std::copy (outputs[0] + begin, outputs[0] + begin + count, out);
               #if TESSILO_AVX2_KERNELS
                else if (count == wideBlock)
                    driveWide (*wideScratch, window, begin, n, k, normaliser, out);
               #endif
                else
                    driveBlock (*scratch, window, begin, count, n, k, normaliser, out);
            }
            previous = count;
        }
    });
}

namespace
{
// Phase 0 lies close to the samples themselves, which the sample peak already covers; the three
// phases between them are read a span at a time, so no 4x copy of the take is kept. Spans are
// short, so that the quiet stretches between a take's loud moments are skipped.
constexpr int span = truePeakSpan;

/** Sample j of a take of n: silence beyond the ends, or the take repeated when it loops. */
float sampleAt (const float* x, int n, bool loops, int j)
{
    return j >= 0 && j < n ? x[j] : loops ? x[((j % n) + n) % n] : 0.0f;
}

/** Copies what span b's outputs read, x[b span - pad, (b + 1) span + pad), into window. */
int readsOf (const float* x, int n, bool loops, int b, float* window)
{
    const int begin = b * span - pad, end = std::min (n, (b + 1) * span) + pad;
    if (begin >= 0 && end <= n)
        std::copy (x + begin, x + end, window);
    else
        for (int j = begin; j < end; ++j)
            window[j - begin] = sampleAt (x, n, loops, j);
    return end - begin;
}
} // namespace

float truePeakReach (const float* x, int n, bool loops, int b)
{
    // Span b's outputs read x[b span - crossings, (b + 1) span + crossings).
    const int begin = b * span - crossings, end = std::min (n, (b + 1) * span) + crossings;
    if (begin >= 0 && end <= n)
        return peakOf (x + begin, end - begin);
    alignas (Vector::SIMDRegisterSize) float window[span + 2 * pad];
    return peakOf (window + pad - crossings, readsOf (x, n, loops, b, window) - 2 * (pad - crossings));
}

float truePeakLevel (const Buffer& buffer, bool loops, const Parallelism& parallelism)
{
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    if (n == 0 || channels == 0)
        return 0.0f;
    const int spans = (n + span - 1) / span, regions = (n + region - 1) / region, spansPerRegion = region / span;
    std::vector<float> reaches ((size_t) (channels * spans));
    parallelFor (channels * regions, parallelism, [&] (int task)
    {
        const int channel = task / regions;
        const float* x = buffer.getReadPointer (channel);
        for (int b = (task % regions) * spansPerRegion; b < std::min (spans, (task % regions + 1) * spansPerRegion); ++b)
            reaches[(size_t) (channel * spans + b)] = truePeakReach (x, n, loops, b);
    });
    // The spans' reads cover every sample, so the loudest of them is the sample peak.
    const float samplePeak = *std::max_element (reaches.begin(), reaches.end());
    return truePeakLevel (buffer, loops, samplePeak, reaches, parallelism);
}

float truePeakLevel (const Buffer& buffer, bool loops, float samplePeak, const std::vector<float>& reaches,
                     const Parallelism& parallelism)
{
    float peak = samplePeak;
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    if (n == 0 || channels == 0)
        return peak;
    const int spans = (n + span - 1) / span;

    // A span whose loudest input, times the most a phase can gain, stays below the sample peak cannot
    // raise the peak: skipping it leaves the result exactly the same. The margin covers the float
    // sums' rounding, far below a part in a thousand. The spans that are left are then shared out
    // evenly, so that a loud stretch of the take does not fall to one thread.
    const float gainBound = kernel().largestGain * 1.001f;
    std::vector<int> work;
    for (int i = 0; i < channels * spans; ++i)
        if (! (reaches[(size_t) i] * gainBound < peak))
            work.push_back (i);

    constexpr int spansPerTask = 128;
    const int tasks = ((int) work.size() + spansPerTask - 1) / spansPerTask;
    std::vector<float> peaks ((size_t) tasks, 0.0f);
    parallelFor (tasks, parallelism, [&] (int task)
    {
        auto input = std::make_unique<Shifted>();
        alignas (Vector::SIMDRegisterSize) float window[span + 2 * pad];
        alignas (Vector::SIMDRegisterSize) float phases[factor - 1][span];
        float* const out[] = { phases[0], phases[1], phases[2] };
        float taskPeak = 0.0f;
        const auto zero = Vector::expand (0.0f);
        auto peakVector = zero;
        for (int w = task * spansPerTask; w < std::min ((int) work.size(), (task + 1) * spansPerTask); ++w)
        {
            const int channel = work[(size_t) w] / spans, b = work[(size_t) w] % spans;
            const int count = std::min (span, n - b * span);
            readsOf (buffer.getReadPointer (channel), n, loops, b, window);
            // Output j of the span takes x[b span + j + crossings - t] at tap t.
            const int first = pad + crossings - reach;
            interpolateFastest<1> (*input, window, first, count + reach, first + reach, out, count);
            const int whole = count - count % lanes;
            for (const auto& phase : phases)
            {
                for (int j = 0; j < whole; j += lanes)
                {
                    // |v| as max (v, 0 - v); a NaN, as with std::max, never becomes the peak.
                    const auto v = Vector::fromRawArray (phase + j);
                    peakVector = Vector::max (Vector::max (v, zero - v), peakVector);
                }
                for (int j = whole; j < count; ++j)
                    taskPeak = std::max (taskPeak, std::abs (phase[j]));
            }
        }
        for (size_t lane = 0; lane < (size_t) lanes; ++lane)
            taskPeak = std::max (taskPeak, peakVector.get (lane));
        peaks[(size_t) task] = taskPeak;
    });
    for (float p : peaks)
        peak = std::max (peak, p);
    return peak;
}
} // namespace tessilo
