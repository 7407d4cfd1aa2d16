// Interpolation, resampling, fades, levels, width, drive and tiling, checked against hand arithmetic.
#include "dsp/DspToolkit.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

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

TEST (CubicReadsStereo, GivesCubicAtStereosBitsInsideAndAtTheEdges)
{
    // Runs inside the data (the eight-at-a-time path), runs that cross or lie past its edges, and a
    // run that rises then falls, over more than one 64-read chunk.
    constexpr int length = 300;
    std::vector<float> left (length), right (length);
    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = std::sin (0.37f * (float) i) * 0.8f;
        right[(size_t) i] = std::cos (0.11f * (float) i) - 0.2f;
    }
    struct Run { double start, step; int count; };
    const Run runs[] = { { 1.0, 0.73, 200 }, { 5.3, 1.0, 130 }, { -4.0, 0.5, 150 }, { 250.0, 0.61, 160 },
                         { 1.0, 0.0, 70 }, { 299.5, -1.1, 300 } };
    for (const auto& run : runs)
    {
        std::vector<double> positions ((size_t) run.count);
        for (int k = 0; k < run.count; ++k)
            positions[(size_t) k] = run.start + k * run.step + (k > run.count / 2 ? 0.017 * k : 0.0);
        std::vector<float> outLeft ((size_t) run.count), outRight ((size_t) run.count);
        cubicReadsStereo (left.data(), right.data(), length, positions.data(), run.count, outLeft.data(), outRight.data());
        for (int k = 0; k < run.count; ++k)
        {
            float expectedLeft, expectedRight;
            cubicAtStereo (left.data(), right.data(), length, positions[(size_t) k], expectedLeft, expectedRight);
            ASSERT_EQ (outLeft[(size_t) k], expectedLeft) << run.start << " read " << k;
            ASSERT_EQ (outRight[(size_t) k], expectedRight) << run.start << " read " << k;
        }
    }
}

TEST (Resample, OutputLengthsFollowTheStep)
{
    struct Case { int length; double step; int expected; };
    const Case cases[] = {
        { 1000, 1.0, 999 }, { 1000, 2.0, 499 }, { 1000, 0.5, 1998 }, { 1000, 1.0e9, 1 },
        { 1, 1.0, 1 }, { 0, 1.0, 1 }, { 1000, 0.0, 1 }, { 1000, -2.0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto out = resample (constantBuffer (2, c.length, 0.5f), c.step);
        EXPECT_EQ (out.getNumSamples(), c.expected) << c.length << " / " << c.step;
        EXPECT_EQ (out.getNumChannels(), 2);
    }
}

TEST (Resample, DoublingTheStepHalvesTheFrequency)
{
    // A 1 kHz sine read at step 2 becomes a 2 kHz sine at the same rate: compare to the analytic sine.
    const auto in = testing_support::sine (1000.0, 48000.0, 4800, 0.5f, 1);
    const auto out = resample (in, 2.0);
    ASSERT_EQ (out.getNumSamples(), 2399);
    // Read faster than its rate, it goes through the band-limited read: within its passband ripple.
    for (int j = 40; j < 2350; j += 37)
        EXPECT_NEAR (out.getSample (0, j), 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * j / 48000.0), 2e-3);

    const auto slower = resample (in, 0.5);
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

TEST (ApplyFades, GainsAreTheFloatOfTheDoubleSineAtEverySample)
{
    // Over a buffer of ones each sample is its gain: (float) std::sin (j * (pi / 2) / length), exactly,
    // for short fades and for long ones cut into regions and blocks; the fade-out mirrors it.
    for (const int length : { 1, 7, 1000, 1025, 65537, 3000001 })
    {
        auto b = constantBuffer (2, 2 * length + 3, 1.0f);
        applyFades (b, length, length);
        const double step = juce::MathConstants<double>::halfPi / length;
        int wrong = 0;
        for (int j = 0; j < length; ++j)
        {
            const float expected = (float) std::sin (j * step);
            for (int ch = 0; ch < 2; ++ch)
                wrong += (b.getSample (ch, j) != expected) + (b.getSample (ch, b.getNumSamples() - 1 - j) != expected);
        }
        EXPECT_EQ (wrong, 0) << "fade of " << length;
        EXPECT_EQ (b.getSample (0, length + 1), 1.0f);
    }
}

TEST (ApplyFades, AfterNormalisingInOnePassGivesTheTwoPassesSamples)
{
    // Noise past several regions, with fades that meet, overlap, cover everything or stay short, at
    // one thread and at several: the one pass must multiply each sample as the two passes do.
    struct Case { int length, fadeIn, fadeOut; };
    for (const auto c : { Case { 200003, 70000, 140000 }, Case { 200003, 150000, 150000 }, Case { 131072, 131072, 0 },
                          Case { 1000, 0, 999 }, Case { 5, 7, 7 } })
        for (const int threads : { 1, 3 })
        {
            juce::Random random (c.length);
            Buffer take (2, c.length);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.length; ++i)
                    take.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
            auto twoPasses = take;
            normalisePeak (twoPasses, 0.891f);
            applyFades (twoPasses, c.fadeIn, c.fadeOut);
            normalisePeakThenFade (take, 0.891f, c.fadeIn, c.fadeOut, { threads });
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (0, std::memcmp (take.getReadPointer (ch), twoPasses.getReadPointer (ch), sizeof (float) * (size_t) c.length))
                    << c.length << " " << c.fadeIn << " " << c.fadeOut << " threads " << threads;
        }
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

TEST (Levels, PeakFindsTheLoudestSampleAtEveryPlaceAndPassesOverNaN)
{
    // Every start alignment and lengths either side of the wide registers' blocks, the loudest sample
    // (negative, so that |x| is taken) at every place, and a NaN that never becomes the peak.
    alignas (32) float data[8 + 200];
    for (const int offset : { 0, 1, 3, 4, 7 })
        for (const int length : { 1, 31, 32, 33, 64, 95, 200 })
            for (int at = 0; at < length; ++at)
            {
                float* x = data + offset;
                for (int i = 0; i < length; ++i)
                    x[i] = 0.25f * std::sin (0.37f * (float) i);
                x[at] = -0.9f;
                ASSERT_EQ (peakOf (x, length), 0.9f) << offset << " " << length << " " << at;
                if (length > 1)
                {
                    x[(at + length / 2) % length] = std::numeric_limits<float>::quiet_NaN();
                    ASSERT_EQ (peakOf (x, length), 0.9f) << offset << " " << length << " " << at << " with a NaN";
                }
            }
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
    // Slow sines, away from the buffer's edges: the curve is tanh(k x) / tanh(k) at every level.
    const int n = 4800;
    for (float drive : { 0.005f, 0.1f, 0.5f, 1.0f })
        for (float level : { 1.0f, 0.25f })
        {
            Buffer b (1, n);
            for (int i = 0; i < n; ++i)
                b.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 48000.0));
            applyDrive (b, drive);
            const double k = 1.0 + 8.0 * drive;
            const float peak = b.getMagnitude (0, 1000, n - 2000);
            EXPECT_NEAR (peak, std::tanh (k * level) / std::tanh (k), 0.005) << drive << " " << level;
            if (level < 1.0f)
            {
                EXPECT_GT (peak, level) << drive;
            }
        }

    // Run at 4x the rate: a full-scale 5 kHz tone's harmonics above the Nyquist frequency do not
    // fold back (the 7th, at 35 kHz, would land on 13 kHz).
    Buffer tone (1, 1 << 15);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 5000.0 * i / 48000.0));
    applyDrive (tone, 1.0f);
    auto level = [&tone] (double hz)
    {
        double re = 0.0, im = 0.0;
        const int from = 4096, count = 16384;
        for (int i = 0; i < count; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / count);
            re += w * tone.getSample (0, from + i) * std::cos (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0);
            im += w * tone.getSample (0, from + i) * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0);
        }
        return std::sqrt (re * re + im * im);
    };
    EXPECT_LT (level (13000.0), level (5000.0) * 0.001);

    auto untouched = constantBuffer (1, 2, 0.25f);
    applyDrive (untouched, 0.004f);
    EXPECT_EQ (untouched.getSample (0, 0), 0.25f);
}

TEST (TruePeakLevel, FindsThePeakBetweenSamplesWhereverItLies)
{
    // A tone at a quarter of the rate, an eighth of a cycle off its samples, peaks 3 dB above them. Laid
    // among quieter material and one louder single sample, its true peak must be found wherever it
    // lies, whatever the surroundings' levels (no part of the take may be passed over).
    const double quarterTurn = juce::MathConstants<double>::pi / 2.0;
    struct Case { int toneAt; float amplitude; float spike; };
    for (const auto& c : { Case { 1000, 1.2f, 0.9f }, Case { 70000, 1.0f, 0.8f }, Case { 150000, 0.5f, 0.4f } })
    {
        Buffer b (2, 160000);
        b.clear();
        for (int i = 0; i < 160000; ++i)
            b.setSample (0, i, 0.05f * (float) std::sin (0.01 * i));
        for (int i = 0; i <= 2000; ++i) // under a Hann window, so no edge overshoots
            b.setSample (1, c.toneAt + i, c.amplitude * (float) ((0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / 1000.0))
                                                                 * std::sin (quarterTurn * i + quarterTurn / 2.0)));
        b.setSample (0, 5000, c.spike);
        const float samplePeak = peakLevel (b);
        EXPECT_NEAR (samplePeak, std::max (c.spike, c.amplitude * 0.7071f), 1e-4f);
        EXPECT_NEAR (truePeakLevel (b, false), c.amplitude, 0.01f * c.amplitude) << c.toneAt;
        EXPECT_NEAR (truePeakLevel (b, true), c.amplitude, 0.01f * c.amplitude) << c.toneAt;
    }
}

TEST (TileToLength, CopiesLongSourcesAndHoldsTheLevelAcrossJoins)
{
    const auto source = constantBuffer (1, 1000, 1.0f);

    const auto copied = tileToLength (source, 600);
    ASSERT_EQ (copied.getNumChannels(), 2);
    ASSERT_EQ (copied.getNumSamples(), 600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ (copied.getSample (1, i), 1.0f) << i;

    // Identical material meets itself at every join: the crossfade is equal gain, no dip.
    const auto tiled = tileToLength (source, 2500);
    ASSERT_EQ (tiled.getNumSamples(), 2500);
    for (int i = 0; i < 2500; ++i)
        ASSERT_NEAR (tiled.getSample (0, i), 1.0f, 1e-6f) << i;

    // Unrelated material (noise) crossfades at equal power: every join's 256 samples keep its level.
    const auto hiss = testing_support::noise (4000, 0.5f, 1, 3);
    const auto hissTiled = tileToLength (hiss, 40000);
    double whole = 0.0;
    for (int i = 0; i < 40000; ++i)
        whole += (double) hissTiled.getSample (0, i) * hissTiled.getSample (0, i);
    EXPECT_NEAR (rmsOf (hissTiled, 0, 3744, 5 * 3744) / std::sqrt (whole / 40000), 1.0, 0.05);
}
