// Reads faster than the material's own rate, low-passed so that nothing folds back.
#include "dsp/Interpolation.h"
#include "dsp/Kaiser.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "dsp/Avx2.h"
#include <juce_dsp/juce_dsp.h>

namespace tessilo
{
namespace
{
// The kernel, in units of the output's sample spacing u = distance / step: a Kaiser-windowed sinc
// (beta 4.5, about -50 dB) cut at 0.4 cycles per output sample, reaching 10 units each side; its
// stopband starts at about 0.47, below the output's Nyquist frequency.
constexpr double reach = 10.0;
constexpr double cutoff = 0.4;
constexpr double beta = 4.5;
constexpr int resolution = 256; // table entries per unit

// The laid-out phases lie at most this far apart in kernel units; a read interpolates linearly
// between the two around its own phase.
constexpr double phaseSpacing = 1.0 / 128.0;
// Taps are summed in two vector registers a channel, tap k in lane k % lanes.
using Vector = juce::dsp::SIMDRegister<float>;
constexpr int width = (int) Vector::SIMDNumElements;
constexpr int lanes = 2 * width;
// Beyond this step a kernel would need ever more taps for no source this product reads.
constexpr double largestStep = 1024.0;

const std::vector<float>& kernelTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t ((size_t) (reach * resolution) + 2, 0.0f);
        for (size_t i = 0; i + 1 < t.size(); ++i)
        {
            const double u = (double) i / resolution;
            const double x = juce::MathConstants<double>::pi * 2.0 * cutoff * u;
            const double sinc = u == 0.0 ? 1.0 : std::sin (x) / x;
            const double r = u / reach;
            t[i] = (float) (sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta));
        }
        return t;
    }();
    return table;
}

Vector loadUnaligned (const float* at)
{
    Vector v;
    std::memcpy (&v.value, at, sizeof (v.value));
    return v;
}

/** The kernel u units from its centre (u >= 0), interpolated in its table; 0 at and beyond its reach,
    as for a read that far outside the data. */
double kernelAt (const std::vector<float>& table, double u)
{
    if (! (u < reach))
        return 0.0;
    const double scaled = u * resolution;
    const auto index = (size_t) (juce::int64) scaled;
    return table[index] + (scaled - (double) index) * (table[index + 1] - table[index]);
}
} // namespace

namespace
{
// Rows of the kernel laid out side by side.
constexpr int rowsTogether = 4;

/** out[i] = i / divisor for count values. */
__attribute__ ((always_inline)) inline void indicesDividedBy (double divisor, double* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = (double) i / divisor;
}

/** out[i] = (float) (values[i] / divisor) for count values. */
__attribute__ ((always_inline)) inline void dividedToFloatsBy (const double* values, double divisor, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = (float) (values[i] / divisor);
}

void indicesDividedPortably (double divisor, double* out, int count) { indicesDividedBy (divisor, out, count); }

void dividedToFloatsPortably (const double* values, double divisor, float* out, int count)
{
    dividedToFloatsBy (values, divisor, out, count);
}

#if TESSILO_AVX2_KERNELS
// The same correctly rounded divisions four at a time.
__attribute__ ((target ("avx2"))) void indicesDividedAvx2 (double divisor, double* out, int count)
{
    indicesDividedBy (divisor, out, count);
}

__attribute__ ((target ("avx2"))) void dividedToFloatsAvx2 (const double* values, double divisor, float* out, int count)
{
    dividedToFloatsBy (values, divisor, out, count);
}
#endif

/** i / divisor into out[i], for count values. */
void indicesDivided (double divisor, double* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return indicesDividedAvx2 (divisor, out, count);
   #endif
    indicesDividedPortably (divisor, out, count);
}

/** (float) (values[i] / divisor) into out, for count values. */
void dividedToFloats (const double* values, double divisor, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return dividedToFloatsAvx2 (values, divisor, out, count);
   #endif
    dividedToFloatsPortably (values, divisor, out, count);
}
} // namespace

void StepReader::setStep (double newStep)
{
    step = newStep;
    const double s = std::abs (newStep);
    if (! (s > 1.0) || ! (s <= largestStep) || s == preparedStep)
        return;
    preparedStep = s;

    // A read at position x = i0 + f (0 <= f < 1) sums taps i0 - reachTaps + k, k in [0, taps): tap k lies
    // k - reachTaps - f samples from x, so (k - reachTaps) * phases - p steps of 1 / (phases * s) kernel
    // units at phase p (f = p / phases). Every tap the kernel reaches is among them; the rest weigh 0.
    reachTaps = (int) std::ceil (reach * s);
    taps = (2 * reachTaps + 2 + lanes - 1) / lanes * lanes;
    phases = 1;
    while (phases * s * phaseSpacing < 1.0)
        phases *= 2;

    const int farthest = std::max ((reachTaps + 1) * phases, (taps - 1 - reachTaps) * phases);
    const auto& table = kernelTable();
    line.resize ((size_t) farthest + 1);
    // The distances' divisions first, side by side in one loop, then the table reads.
    layout.resize (std::max (line.size(), (size_t) (rowsTogether * taps)));
    indicesDivided (phases * s, layout.data(), farthest + 1);
    for (size_t q = 0; q < line.size(); ++q)
        line[q] = (float) kernelAt (table, layout[q]);

    // Row p holds the weights at phase p, divided by their sum so that a constant reads as itself;
    // row phases, the next whole sample's phase 0, closes the last interval. A few rows at a time:
    // their sums run side by side, each tap by tap in order, and each row's divisions in one loop.
    rows.resize ((size_t) (phases + 1) * (size_t) taps);
    for (int p = 0; p <= phases; p += rowsTogether)
    {
        const int count = std::min (rowsTogether, phases + 1 - p);
        double sums[rowsTogether] = {};
        for (int k = 0; k < taps; ++k)
            for (int j = 0; j < count; ++j)
            {
                const double weight = line[(size_t) std::abs ((k - reachTaps) * phases - (p + j))];
                layout[(size_t) (j * taps + k)] = weight;
                sums[j] += weight;
            }
        for (int j = 0; j < count; ++j)
        {
            float* weights = rows.data() + (size_t) (p + j) * (size_t) taps;
            dividedToFloats (layout.data() + j * taps, sums[j], weights, taps);
        }
    }
    // Each row's differences to the next, the weights' slope between two phases.
    slopes.resize ((size_t) phases * (size_t) taps);
    for (size_t i = 0; i < slopes.size(); ++i)
        slopes[i] = rows[i + (size_t) taps] - rows[i];
}

namespace
{
/** The running sums of a read's taps, tap k in lane k % lanes: two registers a channel. */
template <int channels>
struct TapSums
{
    Vector sum[(size_t) channels][2];

    TapSums()
    {
        for (auto& channel : sum)
            channel[0] = channel[1] = Vector (0.0f);
    }

    /** Adds lanes taps: weights interpolated between two phases' rows, x[c] at channel c's first tap. */
    forcedinline void add (const float* weights, const float* slope, float along, const float* const* x)
    {
        for (int half = 0; half < 2; ++half)
        {
            const Vector here = loadUnaligned (weights + half * width);
            const Vector w = here + loadUnaligned (slope + half * width) * along;
            for (int c = 0; c < channels; ++c)
                sum[c][half] += w * loadUnaligned (x[c] + half * width);
        }
    }

    forcedinline float total (int c) const { return (sum[c][0] + sum[c][1]).sum(); }
};

#if TESSILO_AVX2_KERNELS
// TapSums' sums on AVX2's eight lanes: one register holds what its two four-lane registers hold, each
// lane's products and sums in the same order, and the total reduces the two halves as they do.

/** The sum of a's eight lanes in the four-lane order: (lo + hi), then (0 + 2) + (1 + 3). */
__attribute__ ((target ("avx2"))) forcedinline float totalAvx2 (__m256 a)
{
    const __m128 halves = _mm_add_ps (_mm256_castps256_ps128 (a), _mm256_extractf128_ps (a, 1));
    __m128 t = _mm_add_ps (_mm_shuffle_ps (halves, halves, 0x4e), halves);
    t = _mm_add_ps (t, _mm_shuffle_ps (t, t, 0xb1));
    return _mm_cvtss_f32 (t);
}

/** kernelRead's inside reads of a chunk, read i at pointOf (i) into out[c][at + i], count of them
    (at most 64); the points are worked out first, for all of them. */
template <int channels, typename PointOf>
__attribute__ ((target ("avx2"))) void insideReadsAvx2 (const float* rows, const float* slopes, int taps,
                                                        const float* const* data, PointOf pointOf, int count,
                                                        float* const* out, int at)
{
    decltype (pointOf (0)) points[64];
    for (int i = 0; i < count; ++i)
        points[i] = pointOf (i);
    for (int i = 0; i < count; ++i)
    {
        const auto& point = points[i];
        const float* weights = rows + (size_t) point.phase * (size_t) taps;
        const float* next = slopes + (size_t) point.phase * (size_t) taps;
        const __m256 along = _mm256_set1_ps (point.along);
        const float* x[(size_t) channels];
        __m256 sum[(size_t) channels];
        for (int c = 0; c < channels; ++c)
        {
            x[c] = data[c] + point.firstTap;
            sum[c] = _mm256_setzero_ps();
        }
        for (int k = 0; k < taps; k += 8)
        {
            const __m256 w = _mm256_add_ps (_mm256_loadu_ps (weights + k), _mm256_mul_ps (_mm256_loadu_ps (next + k), along));
            for (int c = 0; c < channels; ++c)
                sum[c] = _mm256_add_ps (sum[c], _mm256_mul_ps (w, _mm256_loadu_ps (x[c] + k)));
        }
        for (int c = 0; c < channels; ++c)
            out[c][at + i] = totalAvx2 (sum[c]);
    }
}

/** cubicRun's reads of a chunk that lies inside, count reads at start + (from + k) * step into
    out[c][k]: eight reads a register, each lane the same arithmetic as catmullRom's. */
template <int channels>
__attribute__ ((target ("avx2"))) void insideCubicAvx2 (const float* const* data, double start, double step, int from,
                                                        int count, float* const* out)
{
    int index[64];
    float along[64];
    for (int k = 0; k < count; ++k)
    {
        const double position = start + (from + k) * step;
        index[k] = (int) position; // the floor: the position is positive
        along[k] = (float) (position - (double) index[k]);
    }
    interpolation_detail::cubicInsideAvx2 (data, channels, index, along, count, out);
}
#endif
} // namespace

forcedinline StepReader::ReadPoint StepReader::pointAt (double position, int whole) const
{
    const double scaled = (position - whole) * phases; // exact but for negative positions near an integer
    const int phase = std::min ((int) scaled, phases - 1);
    return { whole - reachTaps, phase, (float) (scaled - phase) };
}

template <int channels, bool inside>
forcedinline void StepReader::kernelRead (const float* const* data, int length, const ReadPoint& point,
                                          float* const* out, int at) const
{
    const float* weights = rows.data() + (size_t) point.phase * (size_t) taps;
    const float* next = slopes.data() + (size_t) point.phase * (size_t) taps;
    const int firstTap = point.firstTap;
    const float along = point.along;

    TapSums<channels> sums;
    if (inside || (firstTap >= 0 && firstTap + taps <= length))
    {
        const float* x[(size_t) channels];
        for (int c = 0; c < channels; ++c)
            x[c] = data[c] + firstTap;
        for (int k = 0; k < taps; k += lanes)
        {
            sums.add (weights + k, next + k, along, x);
            for (auto& channel : x)
                channel += lanes;
        }
    }
    else
    {
        // Near the data's edges: the same sums, the taps outside reading 0.
        float chunk[(size_t) channels][(size_t) lanes];
        const float* x[(size_t) channels];
        for (int c = 0; c < channels; ++c)
            x[c] = chunk[c];
        for (int k = 0; k < taps; k += lanes)
        {
            for (int l = 0; l < lanes; ++l)
            {
                const int j = firstTap + k + l;
                for (int c = 0; c < channels; ++c)
                    chunk[c][l] = j >= 0 && j < length ? data[c][j] : 0.0f;
            }
            sums.add (weights + k, next + k, along, x);
        }
    }

    for (int c = 0; c < channels; ++c)
        out[c][at] = sums.total (c);
}

template <int channels>
void StepReader::cubicRun (const float* const* data, int length, double start, int first, int end, float* const* out) const
{
    // The four samples around each read are gathered first, then the polynomials of a whole chunk are
    // worked out in one loop the compiler vectorises: each the same arithmetic as cubicAt's.
    constexpr int chunk = 64;
    float around[(size_t) channels][chunk][4];
    float along[chunk];
    bool usable = length > 0;
    for (int c = 0; c < channels; ++c)
        usable = usable && data[c] != nullptr;

    // cubicAt's reads one by one, near or beyond the data's edges.
    auto gatherChecked = [&] (int k, double position)
    {
        if (! (usable && position > -2.0 && position < (double) length + 1.0))
        {
            along[k] = 0.0f;
            for (int c = 0; c < channels; ++c)
                std::fill (around[c][k], around[c][k] + 4, 0.0f);
            return;
        }
        const int i = interpolation_detail::floorInRange (position);
        along[k] = (float) (position - (double) i);
        for (int c = 0; c < channels; ++c)
            for (int j = 0; j < 4; ++j)
                around[c][k][j] = i - 1 + j >= 0 && i - 1 + j < length ? data[c][i - 1 + j] : 0.0f;
    };

    for (int from = first; from < end; from += chunk)
    {
        const int count = std::min (chunk, end - from);
        // Positions move one way: when the chunk's first and last reads lie inside, all do.
        const double a = start + from * step, b = start + (from + count - 1) * step;
        const bool inside = usable && std::min (a, b) >= 1.0 && std::max (a, b) < (double) length - 2.0;
       #if TESSILO_AVX2_KERNELS
        if (inside && processorHasAvx2())
        {
            float* targets[(size_t) channels];
            for (int c = 0; c < channels; ++c)
                targets[c] = out[c] + (from - first);
            insideCubicAvx2<channels> (data, start, step, from, count, targets);
            continue;
        }
       #endif
        if (inside)
        {
            for (int k = 0; k < count; ++k)
            {
                const double position = start + (from + k) * step;
                const int i = (int) position; // the floor: the position is positive
                along[k] = (float) (position - (double) i);
                for (int c = 0; c < channels; ++c)
                    std::memcpy (around[c][k], data[c] + i - 1, sizeof (around[c][k]));
            }
        }
        else
        {
            for (int k = 0; k < count; ++k)
                gatherChecked (k, start + (from + k) * step);
        }
        for (int c = 0; c < channels; ++c)
        {
            float* target = out[c] + (from - first);
            for (int k = 0; k < count; ++k)
                target[k] = interpolation_detail::catmullRom (around[c][k][0], around[c][k][1], around[c][k][2],
                                                              around[c][k][3], along[k]);
        }
    }
}

template <int channels>
void StepReader::readRun (const float* const* data, int length, double start, int first, int end, float* const* out) const
{
    const double s = std::abs (step);
    if (! (s > 1.0))
    {
        cubicRun<channels> (data, length, start, first, end, out);
        return;
    }

    const bool readable = s <= largestStep && length > 0 && data[0] != nullptr && data[channels - 1] != nullptr;
    jassert (! readable || s == preparedStep);
    const double span = reach * s;
    // Positions move one way, so a chunk whose first and last reads have all their taps on the data
    // is read without a check; the truncation is then the floor, the positions being positive.
    constexpr int chunk = 64;
    for (int from = first; from < end; from += chunk)
    {
        const int chunkEnd = std::min (end, from + chunk);
        const double a = start + from * step, b = start + (chunkEnd - 1) * step;
        if (readable && std::min (a, b) >= (double) reachTaps && std::max (a, b) < (double) (length - taps + reachTaps))
        {
           #if TESSILO_AVX2_KERNELS
            if (lanes == 8 && processorHasAvx2())
            {
                auto pointOf = [this, start, from] (int i)
                {
                    const double position = start + (from + i) * step;
                    return pointAt (position, (int) position);
                };
                insideReadsAvx2<channels> (rows.data(), slopes.data(), taps, data, pointOf, chunkEnd - from, out, from - first);
                continue;
            }
           #endif
            // Where each read lies first, for the whole chunk, so that no read waits on its own.
            ReadPoint points[chunk];
            for (int i = from; i < chunkEnd; ++i)
            {
                const double position = start + i * step;
                points[i - from] = pointAt (position, (int) position);
            }
            for (int i = from; i < chunkEnd; ++i)
                kernelRead<channels, true> (data, length, points[i - from], out, i - first);
            continue;
        }
        for (int i = from; i < chunkEnd; ++i)
        {
            const double position = start + i * step;
            if (readable && position > -span && position < (double) length + span)
                kernelRead<channels, false> (data, length, pointAt (position, interpolation_detail::floorInRange (position)),
                                             out, i - first);
            else
                for (int c = 0; c < channels; ++c)
                    out[c][i - first] = 0.0f;
        }
    }
}

void StepReader::readPair (const float* left, const float* right, int length, double start, int first, int end,
                           float* outLeft, float* outRight) const
{
    const float* data[2] = { left, right };
    float* out[2] = { outLeft, outRight };
    readRun<2> (data, length, start, first, end, out);
}

void StepReader::read (const float* data, int length, double start, int first, int end, float* out) const
{
    readRun<1> (&data, length, start, first, end, &out);
}
} // namespace tessilo
