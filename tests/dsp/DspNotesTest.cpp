// Scale degrees, weighted choice and the note writer.
#include "dsp/DspToolkit.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;

TEST (DegreeToSemitone, MajorAndMinorIncludingNegativeDegrees)
{
    struct Case { int degree; bool minor; int semitones; };
    const Case cases[] = {
        { 0, false, 0 }, { 2, false, 4 }, { 6, false, 11 }, { 7, false, 12 }, { 9, false, 16 },
        { -1, false, -1 }, { -7, false, -12 }, { -8, false, -13 }, { -3, false, -5 },
        { 2, true, 3 }, { 5, true, 8 }, { -1, true, -2 }, { -2, true, -4 }, { -9, true, -16 }, { 14, true, 24 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (degreeToSemitone (c.degree, c.minor), c.semitones) << c.degree << (c.minor ? " minor" : " major");
}

TEST (WeightedPick, FollowsTheDrawAndNeverPicksAZeroWeight)
{
    const std::vector<float> weights { 1.0f, 0.0f, 3.0f, -2.0f, 0.0f };
    juce::Random random (1234);
    int counts[5] = {};
    for (int i = 0; i < 20000; ++i)
        ++counts[weightedPick (weights, random)];
    EXPECT_EQ (counts[1], 0);
    EXPECT_EQ (counts[3], 0);
    EXPECT_EQ (counts[4], 0);
    EXPECT_NEAR (counts[2] / (double) counts[0], 3.0, 0.25);

    // The choice is the draw scaled by the sum and walked through the weights: replay it by hand.
    juce::Random a (99), b (99);
    for (int i = 0; i < 100; ++i)
    {
        const float v = std::min ((float) (juce::uint32) b.nextInt() / 4294967296.0f, 0.9999999f) * 4.0f;
        EXPECT_EQ (weightedPick (weights, a), v < 1.0f ? 0 : 2);
    }
}

TEST (WeightedPick, AllZeroWeightsPickUniformlyFromOneDraw)
{
    const std::vector<float> zeros (4, 0.0f);
    juce::Random a (7), b (7);
    int counts[4] = {};
    for (int i = 0; i < 8000; ++i)
    {
        const int pick = weightedPick (zeros, a);
        EXPECT_EQ (pick, b.nextInt (4));
        ++counts[pick];
    }
    for (int c : counts)
        EXPECT_NEAR (c, 2000, 200);
    EXPECT_EQ (a.nextInt(), b.nextInt()); // exactly one draw per pick
}

namespace
{
Buffer ramp (int length)
{
    Buffer b (2, length);
    for (int i = 0; i < length; ++i)
    {
        b.setSample (0, i, 0.001f * i);
        b.setSample (1, i, -0.001f * i);
    }
    return b;
}
} // namespace

TEST (AddNote, WritesNothingForFourFramesOrFewer)
{
    const auto source = ramp (100);
    for (auto [sourceLength, step, maxLength] : { std::tuple { 5, 1.0, 100 }, { 100, 1.0, 4 }, { 100, 30.0, 100 },
                                                  { 100, 0.0, 100 }, { 100, -1.0, 100 } })
    {
        Buffer out (2, 200);
        out.clear();
        addNote (out, source, 0, sourceLength, false, step, 0, maxLength, 1.0f, 0.0f, 48000.0, 0.0);
        EXPECT_EQ (out.getMagnitude (0, 200), 0.0f) << sourceLength << " " << step << " " << maxLength;
    }
}

TEST (AddNote, EnvelopePanAndDirection)
{
    // A constant source shows the envelope directly: 1.5 ms attack (72), 8 ms release (384) at 48 kHz.
    Buffer source (2, 48000);
    source.clear();
    juce::FloatVectorOperations::fill (source.getWritePointer (0), 1.0f, 48000);
    juce::FloatVectorOperations::fill (source.getWritePointer (1), 1.0f, 48000);

    Buffer out (2, 5000);
    out.clear();
    addNote (out, source, 100, 10000, false, 1.0, 10, 4000, 0.5f, 0.0f, 48000.0, 0.0);
    const float centre = 0.5f * (float) (std::cos (juce::MathConstants<double>::pi / 4) * 1.41421);
    EXPECT_EQ (out.getSample (0, 9), 0.0f);
    EXPECT_EQ (out.getSample (0, 10), 0.0f);                         // attack starts from 0
    EXPECT_NEAR (out.getSample (0, 10 + 36), centre * 0.5f, 1e-6f); // half way up the attack
    EXPECT_NEAR (out.getSample (0, 2000), centre, 1e-6f);
    EXPECT_NEAR (out.getSample (1, 2000), centre, 1e-6f);
    EXPECT_NEAR (out.getSample (0, 10 + 4000 - 192), centre * 0.5f, 1e-6f); // half way down the release
    EXPECT_EQ (out.getSample (0, 10 + 4000), 0.0f);

    // Hard left, and a decay of e per 0.01 s.
    Buffer left (2, 2000);
    left.clear();
    addNote (left, source, 0, 10000, false, 1.0, -100, 1500, 1.0f, -1.0f, 48000.0, 0.01);
    EXPECT_NEAR (left.getSample (1, 500), 0.0f, 1e-6f);
    EXPECT_NEAR (left.getSample (0, 380) / left.getSample (0, 860), std::exp (1.0), 1e-3);
    EXPECT_NEAR (left.getSample (0, 380), 1.41421 * std::exp (-480.0 / 480.0), 1e-4); // i = 480

    // Reverse reads from the end of the chosen stretch backwards; step 2 reads every other sample.
    const auto rampSource = ramp (1000);
    Buffer reversed (2, 400);
    reversed.clear();
    addNote (reversed, rampSource, 200, 500, true, 2.0, 0, 400, 1.0f, 0.0f, 48000.0, 0.0);
    // i = 100 is past the attack and before the release: position 699 - 200 = 499.
    EXPECT_NEAR (reversed.getSample (0, 100), 0.499f, 1e-5f);
    EXPECT_NEAR (reversed.getSample (1, 100), -0.499f, 1e-5f);
}
