// The zero-phase DC high-pass over a long take, cut into blocks for the render's threads, against the
// same filter run straight through in double.
#include "dsp/DspToolkit.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using namespace tessilo;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

/** The 10 Hz Butterworth high-pass forwards, then backwards, each pass started as the finishing
    starts it, over one channel in double, from first sample to last. */
std::vector<double> serialReference (const float* x, int n, bool loops)
{
    const double k = std::tan (pi * 10.0 / rate), norm = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - std::sqrt (2.0) * k + k * k) * norm;
    std::vector<double> v (x, x + n);
    for (int pass = 0; pass < 2; ++pass)
    {
        double s1 = 0.0, s2 = 0.0;
        auto step = [&] (double in)
        {
            const double y = b0 * in + s1;
            s1 = b1 * in - a1 * y + s2;
            s2 = b2 * in - a2 * y;
            return y;
        };
        if (loops)
            for (int j = (int) rate; j > 0; --j)
                step (v[(size_t) (n - j)]);
        else
        {
            const int settle = (int) (0.02 * rate);
            double mean = 0.0;
            for (int i = 0; i < settle; ++i)
                mean += v[(size_t) i];
            mean /= settle;
            s2 = b2 * mean;
            s1 = (b1 + b2) * mean;
        }
        for (auto& sample : v)
            sample = step (sample);
        std::reverse (v.begin(), v.end());
    }
    return v;
}
} // namespace

// 30 s of an offset, a 3 Hz drift and a 55 Hz tone: many blocks, each of whose filters starts
// from a short history; the take must come out as the one recurrence over all of it would leave it,
// and the same at any thread count. Mono and three channels leave a lane of a register without a
// channel of its own, which filters a copy and must write nothing.
TEST (DcRemoval, LongTakesMatchTheSerialFilterAtEveryThreadCount)
{
    const int n = (int) (30.0 * rate) + 12345;
    for (const int channels : { 1, 2, 3 })
    {
        Buffer take (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double t = i / rate;
                take.setSample (c, i, (float) (0.3 - 0.1 * c + 0.2 * std::sin (2.0 * pi * 3.0 * t) + 0.4 * std::sin (2.0 * pi * 55.0 * t + c)));
            }
        for (const bool loops : { false, true })
        {
            std::vector<Buffer> outs;
            for (const int threads : { 1, 3, 8 })
            {
                outs.push_back (take);
                removeDcZeroPhase (outs.back(), rate, loops, { threads });
            }
            for (int c = 0; c < channels; ++c)
            {
                const auto reference = serialReference (take.getReadPointer (c), n, loops);
                double worst = 0.0;
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, std::abs ((double) outs[0].getSample (c, i) - reference[(size_t) i]));
                // Half a float step at the tone's level is 1.5e-8; the blocks' starts may add a step.
                EXPECT_LE (worst, 1.0e-7) << channels << " channels, loops " << loops << " channel " << c;
                for (size_t t = 1; t < outs.size(); ++t)
                    EXPECT_EQ (0, std::memcmp (outs[0].getReadPointer (c), outs[t].getReadPointer (c), sizeof (float) * (size_t) n))
                        << channels << " channels, loops " << loops << " channel " << c << " run " << t;
            }
        }
    }
}

// The finishing's form scrubs as it reads: a long take with a few non-finite samples, some chunks
// with one and most without, must come out as the serial filter over the take with each of them as
// 0, with peaks that are the largest |x| read and |y| written, at any thread count.
TEST (DcRemoval, ScrubbedLongTakesMatchTheSerialFilterOverZeros)
{
    const int n = (int) (20.0 * rate) + 777;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Bad { int channel, frame; float value; };
    const Bad bad[] = { { 0, 3, nan }, { 0, 300001, inf }, { 0, 300002, -inf }, { 1, 524287, nan }, { 1, n - 2, nan } };
    for (const int channels : { 1, 2 })
    {
        Buffer take (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                take.setSample (c, i, (float) (0.25 + 0.5 * std::sin (2.0 * pi * 41.0 * i / rate + c)));
        auto clean = take;
        for (const auto& b : bad)
            if (b.channel < channels)
            {
                take.setSample (b.channel, b.frame, b.value);
                clean.setSample (b.channel, b.frame, 0.0f);
            }
        for (const int threads : { 1, 3 })
        {
            auto out = take;
            const auto peaks = removeDcZeroPhase (out, rate, false, 0.0f, true, { threads });
            float inputPeak = 0.0f, outputPeak = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                const auto reference = serialReference (clean.getReadPointer (c), n, false);
                double worst = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    // A NaN left in the output must count, as std::max would pass over it.
                    const double error = std::abs ((double) out.getSample (c, i) - reference[(size_t) i]);
                    if (! (error <= worst))
                        worst = error;
                    inputPeak = std::max (inputPeak, std::abs (clean.getSample (c, i)));
                    outputPeak = std::max (outputPeak, std::abs (out.getSample (c, i)));
                }
                EXPECT_LE (worst, 1.0e-7) << channels << " channels, " << threads << " threads, channel " << c;
            }
            EXPECT_EQ (inputPeak, peaks.inputPeak) << channels << " channels, " << threads << " threads";
            EXPECT_EQ (outputPeak, peaks.outputPeak) << channels << " channels, " << threads << " threads";
        }
    }
}

// Takes of one block, around the length of the stretch the backward pass works on at a time: each
// stretch's start comes from the forward pass, so every edge between them must leave the one
// recurrence's samples.
TEST (DcRemoval, OneBlockTakesAroundAStretchEdgeMatchTheSerialFilter)
{
    struct Case { int length; bool loops; };
    for (const auto c : { Case { 961, false }, Case { 2047, false }, Case { 2048, false }, Case { 2049, false },
                          Case { 6145, false }, Case { 50001, true } })
        for (const int channels : { 1, 2 })
        {
            Buffer take (channels, c.length);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < c.length; ++i)
                    take.setSample (ch, i, (float) (0.2 + 0.5 * std::sin (2.0 * pi * 97.0 * i / rate + ch)));
            auto out = take;
            removeDcZeroPhase (out, rate, c.loops);
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto reference = serialReference (take.getReadPointer (ch), c.length, c.loops);
                double worst = 0.0;
                for (int i = 0; i < c.length; ++i)
                    worst = std::max (worst, std::abs ((double) out.getSample (ch, i) - reference[(size_t) i]));
                EXPECT_LE (worst, 1.0e-7) << c.length << " frames, loops " << c.loops << ", " << channels << " channels";
            }
        }
}
