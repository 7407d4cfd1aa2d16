// A tanh that a loop can run several lanes at a time: the drive's curve at 4x the rate spends most of
// its time in tanh, and the C library's is called one sample at a time. Branch-free, so that a loop
// of it vectorises (compiled for AVX2: four doubles a register); anywhere else it runs one at a time
// to the same bits.
#pragma once

#include "dsp/Avx2.h"
#include "dsp/ChooseByMask.h"
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessilo
{
/** tanh of x, within an ulp of the correctly rounded float; plain double arithmetic only (products and
    sums, one division, no library calls), so the result is the same bits on every processor. */
inline float reproducibleTanh (float x)
{
    // Worked in double and rounded once: the approximations below are good to about 1e-13, far
    // inside a float's half step, so the float is the correctly rounded one but in the rarest cases.
    // Beyond 10, tanh is 1 - 4e-9 or closer: 1 in float; the clamp keeps e^(2a) finite.
    const double a = chooseByMask (std::abs ((double) x) > 10.0, 10.0, std::abs ((double) x));
    const double a2 = a * a;

    // Near zero, the odd series up to a^9 (the next term is below 1e-14 of the sum for a < 1/16).
    const double small = a + a * a2 * (-1.0 / 3.0 + a2 * (2.0 / 15.0 + a2 * (-17.0 / 315.0 + a2 * (62.0 / 2835.0))));

    // Elsewhere (e - 1) / (e + 1), e = e^(2a) = (e^(a/16))^32: the series of e^y for y <= 5/8 to y^13,
    // then squared five times (each doubling the relative error, 32 times in all: still below 1e-12).
    // The series by Estrin's scheme, powers and pairs side by side, so its chain of steps stays short.
    const double y = a * (1.0 / 16.0);
    const double y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
    const double p01 = 1.0 + y, p23 = 0.5 + y * (1.0 / 6.0), p45 = 1.0 / 24.0 + y * (1.0 / 120.0),
                 p67 = 1.0 / 720.0 + y * (1.0 / 5040.0), p89 = 1.0 / 40320.0 + y * (1.0 / 362880.0),
                 p1011 = 1.0 / 3628800.0 + y * (1.0 / 39916800.0), p1213 = 1.0 / 479001600.0 + y * (1.0 / 6227020800.0);
    const double q0 = p01 + y2 * p23, q1 = p45 + y2 * p67, q2 = p89 + y2 * p1011;
    double e = (q0 + y4 * q1) + y8 * (q2 + y4 * p1213);
    e = e * e;
    e = e * e;
    e = e * e;
    e = e * e;
    e = e * e;
    const double large = (e - 1.0) / (e + 1.0);

    return std::copysign ((float) chooseByMask (a < 0.0625, small, large), x);
}

#if TESSILO_AVX2_KERNELS
namespace tanhLanes
{
__attribute__ ((target ("avx2"))) inline __m256d add (__m256d u, __m256d v) { return _mm256_add_pd (u, v); }
__attribute__ ((target ("avx2"))) inline __m256d mul (__m256d u, __m256d v) { return _mm256_mul_pd (u, v); }
__attribute__ ((target ("avx2"))) inline __m256d c (double v) { return _mm256_set1_pd (v); }

/** The series near zero, as reproducibleTanh works it. */
__attribute__ ((target ("avx2"))) inline __m256d small (__m256d a)
{
    const __m256d a2 = mul (a, a);
    const __m256d series = add (c (-1.0 / 3.0), mul (a2, add (c (2.0 / 15.0), mul (a2, add (c (-17.0 / 315.0), mul (a2, c (62.0 / 2835.0)))))));
    return add (a, mul (mul (a, a2), series));
}

/** (e - 1) / (e + 1) with e = e^(2a), as reproducibleTanh works it, of count registers, each step
    taken for all of them before the next: the long chain of one overlaps the others', where one after
    the other they wait on their own latency. */
template <int count>
__attribute__ ((target ("avx2"))) inline void largeOfEach (const __m256d* a, __m256d* out)
{
    constexpr auto size = (std::size_t) count;
    __m256d y[size], y2[size], y4[size], y8[size], e[size];
    for (int i = 0; i < count; ++i)
        y[i] = mul (a[i], c (1.0 / 16.0));
    for (int i = 0; i < count; ++i)
        y2[i] = mul (y[i], y[i]);
    for (int i = 0; i < count; ++i)
        y4[i] = mul (y2[i], y2[i]);
    for (int i = 0; i < count; ++i)
        y8[i] = mul (y4[i], y4[i]);
    for (int i = 0; i < count; ++i)
    {
        const __m256d p01 = add (c (1.0), y[i]), p23 = add (c (0.5), mul (y[i], c (1.0 / 6.0))),
                      p45 = add (c (1.0 / 24.0), mul (y[i], c (1.0 / 120.0))), p67 = add (c (1.0 / 720.0), mul (y[i], c (1.0 / 5040.0))),
                      p89 = add (c (1.0 / 40320.0), mul (y[i], c (1.0 / 362880.0))),
                      p1011 = add (c (1.0 / 3628800.0), mul (y[i], c (1.0 / 39916800.0))),
                      p1213 = add (c (1.0 / 479001600.0), mul (y[i], c (1.0 / 6227020800.0)));
        const __m256d q0 = add (p01, mul (y2[i], p23)), q1 = add (p45, mul (y2[i], p67)), q2 = add (p89, mul (y2[i], p1011));
        e[i] = add (add (q0, mul (y4[i], q1)), mul (y8[i], add (q2, mul (y4[i], p1213))));
    }
    for (int square = 0; square < 5; ++square)
        for (int i = 0; i < count; ++i)
            e[i] = mul (e[i], e[i]);
    for (int i = 0; i < count; ++i)
        out[i] = _mm256_div_pd (_mm256_sub_pd (e[i], c (1.0)), add (e[i], c (1.0)));
}

/** |x| clamped to 10, in double, as reproducibleTanh takes it. */
__attribute__ ((target ("avx2"))) inline __m256d magnitudeOf (__m128 x)
{
    const __m256d magnitude = _mm256_andnot_pd (c (-0.0), _mm256_cvtps_pd (x));
    return _mm256_blendv_pd (magnitude, c (10.0), _mm256_cmp_pd (magnitude, c (10.0), _CMP_GT_OQ));
}
} // namespace tanhLanes

/** reproducibleTanh of count registers of eight lanes at once, the steps of their tanhs interleaved:
    the same operations in the same order lane by lane; a branch that no lane takes is left out, which
    changes nothing but the time. */
template <int count>
__attribute__ ((target ("avx2"))) inline void reproducibleTanh8s (const __m256* x, __m256* y)
{
    static_assert (count >= 1 && count <= 3, "the lanes' small flags fit an int");
    using namespace tanhLanes;
    constexpr auto halves = (std::size_t) (2 * count);
    __m256d a[halves], small[halves], result[halves];
    int smallLanes = 0;
    for (int i = 0; i < count; ++i)
    {
        a[2 * i] = magnitudeOf (_mm256_castps256_ps128 (x[i]));
        a[2 * i + 1] = magnitudeOf (_mm256_extractf128_ps (x[i], 1));
    }
    for (int i = 0; i < 2 * count; ++i)
    {
        small[i] = _mm256_cmp_pd (a[i], c (0.0625), _CMP_LT_OQ);
        smallLanes |= _mm256_movemask_pd (small[i]) << (4 * i);
    }
    if (smallLanes == (1 << (8 * count)) - 1)
        for (int i = 0; i < 2 * count; ++i)
            result[i] = tanhLanes::small (a[i]);
    else
    {
        largeOfEach<2 * count> (a, result);
        if (smallLanes != 0)
            for (int i = 0; i < 2 * count; ++i)
                result[i] = _mm256_blendv_pd (result[i], tanhLanes::small (a[i]), small[i]);
    }
    const __m256 sign = _mm256_set1_ps (-0.0f);
    for (int i = 0; i < count; ++i)
    {
        const __m256 magnitudes = _mm256_set_m128 (_mm256_cvtpd_ps (result[2 * i + 1]), _mm256_cvtpd_ps (result[2 * i]));
        y[i] = _mm256_or_ps (_mm256_andnot_ps (sign, magnitudes), _mm256_and_ps (sign, x[i]));
    }
}

/** reproducibleTanh of eight lanes. */
__attribute__ ((target ("avx2"))) inline __m256 reproducibleTanh8 (__m256 x)
{
    __m256 y;
    reproducibleTanh8s<1> (&x, &y);
    return y;
}
#endif
} // namespace tessilo
