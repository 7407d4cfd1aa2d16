#include "engines/MorphModes.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

using tessilo::Buffer;

namespace
{
std::vector<float> directConvolution (const float* x, int xLength, const float* h, int hLength, int outLength)
{
    std::vector<float> y ((size_t) outLength, 0.0f);
    for (int k = 0; k < outLength; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j < hLength && j <= k; ++j)
            if (k - j < xLength)
                sum += (double) x[k - j] * h[j];
        y[(size_t) k] = (float) sum;
    }
    return y;
}
} // namespace

TEST (MorphSmear, OverlapAddMatchesDirectConvolution)
{
    struct Case { int signal, impulse, out; };
    // One block, many blocks, a one-tap impulse, an impulse as long as the signal, output cut short.
    const Case cases[] = { { 300, 100, 300 }, { 5000, 300, 5000 }, { 700, 1, 700 }, { 1000, 1000, 1000 }, { 4000, 257, 1500 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.signal) + " * " + juce::String (c.impulse));
        const auto x = testing_support::noise (c.signal, 0.5f, 1, 5);
        const auto h = testing_support::noise (c.impulse, 0.5f, 1, 6);
        const auto fast = tessilo::convolveOverlapAdd (x.getReadPointer (0), c.signal, h.getReadPointer (0), c.impulse, c.out);
        const auto slow = directConvolution (x.getReadPointer (0), c.signal, h.getReadPointer (0), c.impulse, c.out);
        ASSERT_EQ (fast.size(), slow.size());
        double worst = 0.0;
        for (size_t i = 0; i < fast.size(); ++i)
            worst = std::max (worst, (double) std::abs (fast[i] - slow[i]));
        EXPECT_LT (worst, 1e-4);
    }
}

TEST (MorphSmear, IsTheLevelMatchedConvolutionWithTheDecayingStartOfB)
{
    // At Detail 1 the impulse is 50 ms: 1000 samples at 20 kHz.
    constexpr double rate = 20000.0;
    constexpr int w = 3000, impulseLength = 1000;
    const auto a = testing_support::noise (w, 0.5f, 2, 21);
    const auto b = testing_support::noise (w, 0.5f, 2, 22);

    Buffer wet (2, w);
    double wetSquares = 0.0, drySquares = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        std::vector<float> impulse (impulseLength);
        for (int k = 0; k < impulseLength; ++k)
            impulse[(size_t) k] = b.getSample (c, k) * (float) std::exp (-4.0 * k / impulseLength);
        const auto y = directConvolution (a.getReadPointer (c), w, impulse.data(), impulseLength, w);
        for (int k = 0; k < w; ++k)
        {
            wet.setSample (c, k, y[(size_t) k]);
            wetSquares += (double) y[(size_t) k] * y[(size_t) k];
            drySquares += (double) a.getSample (c, k) * a.getSample (c, k);
        }
    }
    wet.applyGain ((float) std::sqrt (drySquares / wetSquares));

    for (float amount : { 1.0f, 0.5f })
    {
        const auto out = tessilo::morphSmear (a, b, { amount, 0.0f, 1.0f }, rate);
        ASSERT_EQ (out.getNumSamples(), w);
        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < w; ++k)
            {
                const float expected = (1.0f - amount) * a.getSample (c, k) + amount * wet.getSample (c, k);
                worst = std::max (worst, (double) std::abs (out.getSample (c, k) - expected));
            }
        EXPECT_LT (worst, 1e-4) << amount;
    }
}
