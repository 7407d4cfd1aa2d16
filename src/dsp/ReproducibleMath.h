// Float sine, cosine and exponential that a loop can run several lanes at a time, with the same bits
// on every processor and system: the envelopes and sweeps call them once a sample, and the C
// library's run one at a time and round differently from one library to another. Worked in double
// with products and sums only and rounded to float once; the double results are good to about 2e-16,
// so the float is the correctly rounded one: for sin and cos at every float from -16 to 16 and for exp
// at every float from -104 to 88 (each checked against long double), for pow but in the rarest cases.
#pragma once

#include "dsp/ChooseByMask.h"
#include <cstdint>
#include <cstring>

namespace tessilo
{
namespace reproducible
{
constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding and taking it away rounds to an integer

/** The nearest integer to v (ties to even), for |v| below 2^51, by sums alone. */
inline double nearestInteger (double v) { return (v + shifter) - shifter; }

/** An integer-valued double below 2^51 as an integer, by its bits. */
inline std::int64_t integerOf (double k)
{
    const double shifted = k + shifter;
    std::int64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    return bits - 0x4338000000000000;
}

/** a + b x: the pairs of Estrin's scheme, which keeps a polynomial's chain of steps short so that
    several lanes' evaluations overlap. */
inline double pair (double a, double b, double x) { return a + b * x; }

/** sin and cos of r for |r| <= pi/4 + a little: Taylor series to r^17 and r^18 (the next terms are
    below 1e-19 of the result). */
inline double sinOfReduced (double r)
{
    const double u = r * r, u2 = u * u, u4 = u2 * u2;
    const double series = pair (pair (pair (-1.0 / 6.0, 1.0 / 120.0, u), pair (-1.0 / 5040.0, 1.0 / 362880.0, u), u2),
                                pair (pair (-1.0 / 39916800.0, 1.0 / 6227020800.0, u), pair (-1.0 / 1307674368000.0, 1.0 / 355687428096000.0, u), u2),
                                u4);
    return r + r * u * series;
}

inline double cosOfReduced (double r)
{
    const double u = r * r, u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
    const double series = pair (pair (pair (pair (-0.5, 1.0 / 24.0, u), pair (-1.0 / 720.0, 1.0 / 40320.0, u), u2),
                                      pair (pair (-1.0 / 3628800.0, 1.0 / 479001600.0, u), pair (-1.0 / 87178291200.0, 1.0 / 20922789888000.0, u), u2),
                                      u4),
                                -1.0 / 6402373705728000.0, u8);
    return 1.0 + u * series;
}

/** e^r for |r| <= 0.35: its Taylor series to r^14 (the next term is below 1e-19 of the result). */
inline double expOfReduced (double r)
{
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    return pair (pair (pair (pair (1.0, 1.0, r), pair (1.0 / 2.0, 1.0 / 6.0, r), r2), pair (pair (1.0 / 24.0, 1.0 / 120.0, r), pair (1.0 / 720.0, 1.0 / 5040.0, r), r2), r4),
                 pair (pair (pair (1.0 / 40320.0, 1.0 / 362880.0, r), pair (1.0 / 3628800.0, 1.0 / 39916800.0, r), r2),
                       pair (pair (1.0 / 479001600.0, 1.0 / 6227020800.0, r), 1.0 / 87178291200.0, r2), r4),
                 r8);
}

/** sin (x + quarter pi / 2) for |x| <= 16, quarter 0 for the sine and 1 for the cosine. */
inline float sinQuarters (float x, int quarter)
{
    // x = k pi/2 + r, |r| <= pi/4. pi/2 in three parts, the first two of 27 bits, so that k times them
    // is exact for |k| <= 16 and x - k c1 is exact: r comes out good to an ulp of itself even where
    // x lies next to a multiple of pi/2, where the sine is small.
    constexpr double c1 = 1.570796325802803, c2 = 9.920935739593517e-10, c3 = 5.721188726109832e-18;
    const double xd = x;
    const double k = nearestInteger (xd * 0.63661977236758138);
    const double r = ((xd - k * c1) - k * c2) - k * c3;
    const std::int64_t q = integerOf (k) + quarter;
    const double s = sinOfReduced (r), c = cosOfReduced (r);
    const double v = chooseByMask ((q & 1) != 0, c, s);
    return (float) chooseByMask ((q & 2) != 0, -v, v);
}
} // namespace reproducible

/** sin x for |x| <= 16 (the phases and pans of the engines), correctly rounded. */
inline float reproducibleSin (float x) { return reproducible::sinQuarters (x, 0); }

/** cos x for |x| <= 16, as reproducibleSin. */
inline float reproducibleCos (float x) { return reproducible::sinQuarters (x, 1); }

namespace reproducible
{
/** reproducibleExp's first half: x = k ln2 + r with |r| <= ln2/2; r, and k in k. */
inline double reducedExp (float x, double& k)
{
    // ln2's first part of 32 bits makes k times it exact for |k| < 2^20.
    constexpr double ln2hi = 0.6931471806019545, ln2lo = -4.2009150726810846e-11;
    const double xd = x;
    k = nearestInteger (xd * 1.4426950408889634);
    return (xd - k * ln2hi) - k * ln2lo;
}

/** reproducibleExp's second half, from reducedExp's r and k: e^r 2^k. */
inline float expFromReduced (double r, double k)
{
    const double p = expOfReduced (r);
    // 2^k built in the exponent's bits: k is between -151 and 128 here, inside double's range.
    const std::uint64_t scaleBits = (std::uint64_t) (integerOf (k) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return (float) (p * scale);
}
} // namespace reproducible

/** e^x for x from -104 to 88 (below, e^x is under half the smallest float: 0 is the caller's to
    give), correctly rounded, subnormal results included. */
inline float reproducibleExp (float x)
{
    double k;
    const double r = reproducible::reducedExp (x, k);
    return reproducible::expFromReduced (r, k);
}

namespace reproducible
{
/** ln x for x > 0 finite (from a float, so a normal double): x = m 2^e, m in [sqrt 1/2, sqrt 2),
    ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^23. */
inline double logOf (double x)
{
    // e + 1024 from the exponent field of x's bits less sqrt 1/2's (kept from going negative), and m
    // as x's bits with e taken off the exponent: unsigned sums and shifts only, which vectorise.
    constexpr std::uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdull;
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint64_t biased = (bits - sqrtHalfBits + (1024ull << 52)) >> 52;
    const std::uint64_t mantissaBits = bits - ((biased - 1024) << 52);
    double m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    const std::uint64_t biasedAsDouble = 0x4330000000000000ull + biased; // 2^52 + (e + 1024)
    double shiftedE;
    std::memcpy (&shiftedE, &biasedAsDouble, sizeof shiftedE);
    const double ed = (shiftedE - 4503599627370496.0) - 1024.0;
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    const double s4 = s2 * s2, s8 = s4 * s4;
    const double series = s2 * pair (pair (pair (1.0 / 3.0, 1.0 / 5.0, s2), pair (1.0 / 7.0, 1.0 / 9.0, s2), s4),
                                     pair (pair (1.0 / 11.0, 1.0 / 13.0, s2), pair (1.0 / 15.0, 1.0 / 17.0, s2), s4),
                                     s8)
                          + s2 * s8 * s4 * pair (pair (1.0 / 19.0, 1.0 / 21.0, s2), 1.0 / 23.0, s4);
    constexpr double ln2hi = 0.6931471806019545, ln2lo = -4.2009150726810846e-11;
    return ed * ln2hi + ((2.0 * s + 2.0 * s * series) + ed * ln2lo);
}

/** e^t for a double t from -200 up, within about |t| 2e-16 of itself. */
inline double expOf (double t)
{
    constexpr double ln2hi = 0.6931471806019545, ln2lo = -4.2009150726810846e-11;
    const double k = nearestInteger (t * 1.4426950408889634);
    const double r = (t - k * ln2hi) - k * ln2lo;
    const double p = reproducible::expOfReduced (r);
    const std::uint64_t scaleBits = (std::uint64_t) (integerOf (k) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return p * scale;
}

/** reproduciblePow's first half: exponent ln base, from -200 up. A base of 0 is worked as 1 and its
    answer chosen as 0 at the end (powFrom), so a loop of them keeps no branch. */
inline double powExponentOf (float base, float exponent)
{
    const double b = chooseByMask (base > 0.0f, (double) base, 1.0);
    const double t = (double) exponent * logOf (b);
    return chooseByMask (t < -200.0, -200.0, t);
}

/** reproduciblePow's second half: e^t, t from powExponentOf (base, exponent). */
inline float powFrom (float base, double t) { return (float) chooseByMask (base > 0.0f, expOf (t), 0.0); }
} // namespace reproducible

/** base^exponent for base from 0 to 1 and exponent from 0.01 to 16 (the curves of the envelopes),
    within an ulp and nearly always the correctly rounded float. */
inline float reproduciblePow (float base, float exponent)
{
    return reproducible::powFrom (base, reproducible::powExponentOf (base, exponent));
}

/** reproducibleSin, reproducibleCos and reproducibleExp of count floats, several at a time where
    the processor can: the same bits as one at a time. */
void reproducibleSines (const float* x, float* out, int count);
void reproducibleCosines (const float* x, float* out, int count);
void reproducibleExps (const float* x, float* out, int count);

/** reproduciblePow of count bases to one exponent, several at a time where the processor can. */
void reproduciblePows (const float* base, float exponent, float* out, int count);
} // namespace tessilo
