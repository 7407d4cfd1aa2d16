// The finishing's zero-phase high-pass that takes DC and sub-sonic offset out of a take.
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
namespace
{
/** A biquad in transposed direct form II, in double precision. */
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double s1 = 0.0, s2 = 0.0;

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** The state a constant input c leaves behind: the output is then 0, as b0 + b1 + b2 = 0. */
    void settleOn (double c)
    {
        s2 = b2 * c;
        s1 = (b1 + b2) * c;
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

/** One pass of the high-pass over data in the given direction, warmed up so that it starts settled:
    on the mean of the first settle samples held for ever (an offset the take starts with, or none),
    or, for a loop, on the warmUp samples that precede the start when the loop repeats. */
void filterPass (double* data, int n, Biquad filter, bool backwards, bool loops, int warmUp, int settle)
{
    auto at = [&] (int i) -> double& { return data[backwards ? n - 1 - i : i]; };
    if (loops)
    {
        for (int j = warmUp; j > 0; --j)
            filter.process (at (((n - j) % n + n) % n));
    }
    else
    {
        const int count = std::max (1, std::min (settle, n));
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += at (i);
        filter.settleOn (sum / count);
    }
    for (int i = 0; i < n; ++i)
        at (i) = filter.process (at (i));
}
} // namespace

void removeDcZeroPhase (Buffer& buffer, double sampleRate, bool loops, const Parallelism& parallelism)
{
    const int n = buffer.getNumSamples();
    if (n == 0 || ! (sampleRate > 0.0))
        return;

    // H(z) = g (1 - z^-1)^2 / (1 + a1 z^-1 + a2 z^-2), the 2nd-order Butterworth high-pass at 10 Hz,
    // run forwards and then backwards over the take: |H|^2 with no phase shift, -6 dB at 10 Hz,
    // (10 / f)^4 below unity above it (-104 dB at 200 Hz), a zero of order four at DC. Each pass
    // of a one-shot take starts settled on the mean of its first 20 ms, so a take that starts on an
    // offset (or on none) starts without a transient. A loop is filtered as it plays, each pass warmed up on 1 s of the loop's own repeat (the filter's
    // memory falls by 100 dB in 0.26 s), so its seam stays as smooth as the rest of it.
    const Biquad filter = butterworthHighPass (10.0, sampleRate);
    const int warmUp = (int) sampleRate, settle = (int) (0.02 * sampleRate);
    // The channels are independent: one to a thread.
    std::vector<float*> channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.push_back (buffer.getWritePointer (ch));
    parallelFor ((int) channels.size(), parallelism, [&] (int ch)
    {
        auto* data = channels[(size_t) ch];
        std::vector<double> work ((size_t) n);
        for (int i = 0; i < n; ++i)
            work[(size_t) i] = data[i];
        filterPass (work.data(), n, filter, false, loops, warmUp, settle);
        filterPass (work.data(), n, filter, true, loops, warmUp, settle);
        for (int i = 0; i < n; ++i)
            data[i] = (float) work[(size_t) i];
    });
}
} // namespace tessilo
