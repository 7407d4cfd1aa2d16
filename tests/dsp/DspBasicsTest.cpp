// Interpolation, resampling, fades, levels, width, drive and tiling, checked against hand arithmetic.
#include "dsp/DspToolkit.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;

namespace
{
Buffer constantBuffer (int channels, int length, float value)
{
    Buffer b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    return b;
}
} // namespace

TEST (CubicAt, IntegerPositionsReturnTheSamplesAndOutsideReadsZero)
{
    const float data[] = { 0.3f, -0.7f, 0.25f, 0.9f, -0.1f };
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (cubicAt (data, 5, i), data[i]) << i;

    EXPECT_EQ (cubicAt (data, 5, -3.0), 0.0f);
    EXPECT_EQ (cubicAt (data, 5, 6.5), 0.0f);
    EXPECT_EQ (cubicAt (data, 5, std::nan ("")), 0.0f);
    EXPECT_EQ (cubicAt (data, 0, 0.0), 0.0f);
}

TEST (CubicAt, ReproducesAStraightLineAndMatchesCatmullRomBetweenSamples)
{
    // Catmull-Rom is exact for linear data away from the edges.
    const float line[] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    EXPECT_NEAR (cubicAt (line, 6, 2.25), 0.225f, 1e-6f);

    // Midpoint of a Catmull-Rom segment: (-y(-1) + 9 y0 + 9 y1 - y2) / 16.
    const float data[] = { 0.3f, -0.7f, 0.25f, 0.9f };
    EXPECT_NEAR (cubicAt (data, 4, 1.5), (-0.3f + 9 * -0.7f + 9 * 0.25f - 0.9f) / 16.0f, 1e-6f);
    // At the start y(-1) reads as 0.
    EXPECT_NEAR (cubicAt (data, 4, 0.5), (0.0f + 9 * 0.3f + 9 * -0.7f - 0.25f) / 16.0f, 1e-6f);
}

TEST (ResampleCubic, OutputLengthsFollowTheStep)
{
    struct Case { int length; double step; int expected; };
    const Case cases[] = {
        { 1000, 1.0, 999 }, { 1000, 2.0, 499 }, { 1000, 0.5, 1998 }, { 1000, 1.0e9, 1 },
        { 1, 1.0, 1 }, { 0, 1.0, 1 }, { 1000, 0.0, 1 }, { 1000, -2.0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto out = resampleCubic (constantBuffer (2, c.length, 0.5f), c.step);
        EXPECT_EQ (out.getNumSamples(), c.expected) << c.length << " / " << c.step;
        EXPECT_EQ (out.getNumChannels(), 2);
    }
}

TEST (ResampleCubic, DoublingTheStepHalvesTheFrequency)
{
    // A 1 kHz sine read at step 2 becomes a 2 kHz sine at the same rate: compare to the analytic sine.
    const auto in = testing_support::sine (1000.0, 48000.0, 4800, 0.5f, 1);
    const auto out = resampleCubic (in, 2.0);
    ASSERT_EQ (out.getNumSamples(), 2399);
    for (int j = 2; j < 2390; j += 37)
        EXPECT_NEAR (out.getSample (0, j), 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * j / 48000.0), 1e-6);

    const auto slower = resampleCubic (in, 0.5);
    for (int j = 4; j < 9000; j += 41)
        EXPECT_NEAR (slower.getSample (0, j), 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * j / 48000.0), 2e-4) << j;
}

TEST (ApplyFades, QuarterSineShapesWithZeroEnds)
{
    auto b = constantBuffer (2, 100, 1.0f);
    applyFades (b, 10, 20);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (b.getSample (ch, 0), 0.0f);
        EXPECT_EQ (b.getSample (ch, 99), 0.0f);
        EXPECT_NEAR (b.getSample (ch, 5), std::sin (5 * juce::MathConstants<double>::halfPi / 10), 1e-6);
        EXPECT_NEAR (b.getSample (ch, 99 - 10), std::sin (10 * juce::MathConstants<double>::halfPi / 20), 1e-6);
        EXPECT_EQ (b.getSample (ch, 10), 1.0f);
        EXPECT_EQ (b.getSample (ch, 79), 1.0f);
        EXPECT_LT (b.getSample (ch, 80), 1.0f);
    }

    auto untouched = constantBuffer (1, 50, 0.5f);
    applyFades (untouched, 0, 0);
    EXPECT_EQ (untouched.getSample (0, 0), 0.5f);
    EXPECT_EQ (untouched.getSample (0, 49), 0.5f);

    // Fades longer than the buffer are clamped to it instead of reading past the end.
    auto shortOne = constantBuffer (1, 8, 1.0f);
    applyFades (shortOne, 100, 100);
    EXPECT_EQ (shortOne.getSample (0, 0), 0.0f);
    EXPECT_EQ (shortOne.getSample (0, 7), 0.0f);
}

TEST (Levels, PeakNormaliseAndRms)
{
    Buffer b (2, 4);
    b.clear();
    b.setSample (1, 2, -0.8f);
    b.setSample (0, 1, 0.3f);
    EXPECT_FLOAT_EQ (peakLevel (b), 0.8f);

    normalisePeak (b, 0.4f);
    EXPECT_FLOAT_EQ (b.getSample (1, 2), -0.4f);
    EXPECT_FLOAT_EQ (b.getSample (0, 1), 0.15f);

    Buffer cleared (2, 16);
    cleared.clear();
    EXPECT_EQ (peakLevel (cleared), 0.0f);
    EXPECT_EQ (peakLevel (Buffer()), 0.0f);

    auto quiet = constantBuffer (1, 4, 0.0000005f);
    normalisePeak (quiet, 1.0f);
    EXPECT_EQ (quiet.getSample (0, 0), 0.0000005f);

    // RMS of a full-scale sine is 1/sqrt(2); outside the buffer counts as silence.
    const auto s = testing_support::sine (100.0, 48000.0, 4800, 1.0f, 1);
    EXPECT_NEAR (rmsOf (s, 0, 0, 4800), std::sqrt (0.5), 1e-5);
    auto ones = constantBuffer (1, 10, 1.0f);
    EXPECT_FLOAT_EQ (rmsOf (ones, 0, 5, 10), std::sqrt (0.5f));
    EXPECT_EQ (rmsOf (ones, 0, 0, 0), 0.0f);
    EXPECT_EQ (rmsOf (ones, 1, 0, 10), 0.0f);
    EXPECT_EQ (rmsOf (cleared, 0, 0, 16), 0.0f);
}

TEST (MixAndWidth, MonoMixAndWidthZeroGivesMono)
{
    Buffer b (2, 3);
    const float left[] = { 1.0f, 0.2f, -0.4f }, right[] = { 0.0f, 0.6f, 0.4f };
    b.copyFrom (0, 0, left, 3);
    b.copyFrom (1, 0, right, 3);

    const auto mono = mixToMono (b);
    ASSERT_EQ (mono.getNumChannels(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (mono.getSample (0, i), 0.5f * left[i] + 0.5f * right[i]);

    const auto fromMono = mixToMono (constantBuffer (1, 3, 0.7f));
    EXPECT_FLOAT_EQ (fromMono.getSample (0, 2), 0.7f);

    auto narrowed = b;
    applyWidth (narrowed, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (narrowed.getSample (0, i), mono.getSample (0, i));
        EXPECT_FLOAT_EQ (narrowed.getSample (1, i), mono.getSample (0, i));
    }

    auto half = b;
    applyWidth (half, 0.5f);
    EXPECT_FLOAT_EQ (half.getSample (0, 0), 0.5f + 0.25f);
    EXPECT_FLOAT_EQ (half.getSample (1, 0), 0.5f - 0.25f);

    auto full = b;
    applyWidth (full, 1.0f);
    EXPECT_EQ (full.getSample (0, 1), 0.2f);
}

TEST (ApplyDrive, KeepsFullScaleAndSaturatesBelow)
{
    for (float drive : { 0.1f, 0.5f, 1.0f })
    {
        Buffer b (1, 3);
        b.setSample (0, 0, 1.0f);
        b.setSample (0, 1, -1.0f);
        b.setSample (0, 2, 0.25f);
        applyDrive (b, drive);
        const double k = 1.0 + 8.0 * drive;
        EXPECT_NEAR (b.getSample (0, 0), 1.0f, 1e-6f);
        EXPECT_NEAR (b.getSample (0, 1), -1.0f, 1e-6f);
        EXPECT_NEAR (b.getSample (0, 2), std::tanh (k * 0.25) / std::tanh (k), 1e-6);
        EXPECT_GT (b.getSample (0, 2), 0.25f);
    }

    // Full scale must come out exactly full scale at every drive, not one step below it.
    for (int step = 5; step <= 1000; ++step)
    {
        const float drive = (float) step / 1000.0f;
        Buffer edges (1, 2);
        edges.setSample (0, 0, 1.0f);
        edges.setSample (0, 1, -1.0f);
        applyDrive (edges, drive);
        ASSERT_EQ (edges.getSample (0, 0), 1.0f) << drive;
        ASSERT_EQ (edges.getSample (0, 1), -1.0f) << drive;
    }

    auto untouched = constantBuffer (1, 2, 0.25f);
    applyDrive (untouched, 0.004f);
    EXPECT_EQ (untouched.getSample (0, 0), 0.25f);
}

TEST (TileToLength, CopiesLongSourcesAndDipsOnlyAtJoins)
{
    const auto source = constantBuffer (1, 1000, 1.0f);

    const auto copied = tileToLength (source, 600);
    ASSERT_EQ (copied.getNumChannels(), 2);
    ASSERT_EQ (copied.getNumSamples(), 600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ (copied.getSample (1, i), 1.0f) << i;

    // a = 1000, b = 250 -> min(250, 256) = 250: fade-out at the end of every repetition,
    // fade-in at the start of every repetition but the first.
    const auto tiled = tileToLength (source, 2500);
    ASSERT_EQ (tiled.getNumSamples(), 2500);
    EXPECT_EQ (tiled.getSample (0, 0), 1.0f);
    EXPECT_EQ (tiled.getSample (0, 749), 1.0f);
    EXPECT_FLOAT_EQ (tiled.getSample (0, 750), 1.0f);         // (1000 - 750) / 250
    EXPECT_FLOAT_EQ (tiled.getSample (0, 999), 1.0f / 250.0f);
    EXPECT_EQ (tiled.getSample (0, 1000), 0.0f);               // the join reaches silence
    EXPECT_FLOAT_EQ (tiled.getSample (0, 1100), 100.0f / 250.0f);
    EXPECT_EQ (tiled.getSample (0, 1250), 1.0f);
    EXPECT_FLOAT_EQ (tiled.getSample (1, 2100), 100.0f / 250.0f);
    for (int i = 1250; i < 1750; ++i)
        ASSERT_EQ (tiled.getSample (0, i), 1.0f) << i;

    // Long sources cap the dip at 256 samples.
    const auto longTile = tileToLength (constantBuffer (2, 4000, 1.0f), 5000);
    EXPECT_EQ (longTile.getSample (0, 3743), 1.0f);
    EXPECT_FLOAT_EQ (longTile.getSample (0, 3745), 255.0f / 256.0f);
    EXPECT_FLOAT_EQ (longTile.getSample (0, 4128), 128.0f / 256.0f);

    const auto fromNothing = tileToLength (Buffer (2, 0), 100);
    EXPECT_EQ (fromNothing.getNumSamples(), 100);
    EXPECT_EQ (peakLevel (fromNothing), 0.0f);
}
