#pragma once
// The Kaiser window's Bessel function, shared by the band-limited reader and the 4x oversampler.

namespace tessilo
{
/** The modified Bessel function of the first kind, order 0: I0(x) = sum over k of ((x/2)^k / k!)^2,
    40 terms (ample for the window's beta of at most 8). */
inline double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace tessilo
