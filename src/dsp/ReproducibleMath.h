// Float sine, cosine and exponential that a loop can run several lanes at a time, with the same bits
// on every processor and system: the envelopes and sweeps call them once a sample, and the C
// library's run one at a time and round differently from one library to another. Worked in double
// with products and sums only and rounded to float once; the double results are good to about 2e-16,
// so the float is the correctly rounded one but in the rarest cases.
#pragma once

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

/** p ? a : b by a mask, so that loops of it vectorise. */
inline double pick (bool p, double a, double b)
{
    std::uint64_t u, v;
    std::memcpy (&u, &a, sizeof u);
    std::memcpy (&v, &b, sizeof v);
    const std::uint64_t mask = 0 - (std::uint64_t) p;
    const std::uint64_t w = (u & mask) | (v & ~mask);
    double r;
    std::memcpy (&r, &w, sizeof r);
    return r;
}

/** sin and cos of r for |r| <= pi/4 + a little: Taylor series to r^17 and r^18 (the next terms are
    below 1e-19 of the result). */
inline double sinOfReduced (double r)
{
    const double r2 = r * r;
    return r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0
                 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0 + r2 * (1.0 / 355687428096000.0))))))));
}

inline double cosOfReduced (double r)
{
    const double r2 = r * r;
    return 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0
                 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0 + r2 * (1.0 / 20922789888000.0
                 + r2 * (-1.0 / 6402373705728000.0)))))))));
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
    const double v = pick ((q & 1) != 0, c, s);
    return (float) pick ((q & 2) != 0, -v, v);
}
} // namespace reproducible

/** sin x for |x| <= 16 (the phases and pans of the engines), within an ulp and nearly always the
    correctly rounded float. */
inline float reproducibleSin (float x) { return reproducible::sinQuarters (x, 0); }

/** cos x for |x| <= 16, as reproducibleSin. */
inline float reproducibleCos (float x) { return reproducible::sinQuarters (x, 1); }

/** e^x for x from -104 to 88 (below, e^x is under half the smallest float: 0 is the caller's to
    give), within an ulp and nearly always the correctly rounded float, subnormal results included. */
inline float reproducibleExp (float x)
{
    // x = k ln2 + r, |r| <= ln2/2: ln2's first part of 32 bits makes k times it exact for |k| < 2^20.
    constexpr double ln2hi = 0.6931471806019545, ln2lo = -4.2009150726810846e-11;
    const double xd = x;
    const double k = reproducible::nearestInteger (xd * 1.4426950408889634);
    const double r = (xd - k * ln2hi) - k * ln2lo;
    // e^r by its Taylor series to r^14 (the next term is below 1e-19 of the result for |r| <= 0.35).
    const double p = 1.0 + r * (1.0 + r * (1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0
                     + r * (1.0 / 5040.0 + r * (1.0 / 40320.0 + r * (1.0 / 362880.0 + r * (1.0 / 3628800.0 + r * (1.0 / 39916800.0
                     + r * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0 + r * (1.0 / 87178291200.0))))))))))))));
    // 2^k built in the exponent's bits: k is between -151 and 128 here, inside double's range.
    const std::uint64_t scaleBits = (std::uint64_t) (reproducible::integerOf (k) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return (float) (p * scale);
}

/** reproducibleSin, reproducibleCos and reproducibleExp of count floats, several at a time where
    the processor can: the same bits as one at a time. */
void reproducibleSines (const float* x, float* out, int count);
void reproducibleCosines (const float* x, float* out, int count);
void reproducibleExps (const float* x, float* out, int count);
} // namespace tessilo
