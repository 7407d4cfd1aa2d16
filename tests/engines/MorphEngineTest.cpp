#include "support/AudioMeasures.h"
#include "engines/Engines.h"
#include "engines/MorphModes.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;

using namespace testing_support;
using tessilo::Buffer;

namespace
{
constexpr double rate = 48000.0;
const char* const modeNames[] = { "Imprint", "Blend", "Gate", "Smear" };

/** A steady stereo tone, different on each side. */
Buffer toneA (int frames = (int) (8 * rate))
{
    Buffer b (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        b.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                    + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * t)));
        b.setSample (1, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)));
    }
    return b;
}

/** Noise in bursts four times a second: something with rhythm and a different spectrum. */
Buffer burstsB (int frames = (int) (8 * rate))
{
    auto b = noise (frames, 0.6f, 2, 7);
    for (int i = 0; i < frames; ++i)
        if ((i / (int) (rate / 8)) % 2 == 1)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, 0.0f);
    return b;
}

/** A request with A in slot 1 and B in slot 2, no tone, full width, no space. */
tessilo::RenderRequest neutralRequest (int mode, float amount, int ends = 0, double bpm = 138.0,
                                       const Buffer& a = toneA(), const Buffer& b = burstsB())
{
    auto request = defaultRequest (rate, bpm);
    putInSlot (request, 0, makeSample (a, rate, "Alpha"));
    putInSlot (request, 1, makeSample (b, rate, "Beta"));
    request.params[ids::morMode] = (float) mode;
    request.params[ids::morAmount] = amount;
    request.params[ids::morEnds] = (float) ends;
    request.params[ids::morLength] = 0; // 1 beat
    request.params[ids::morTone] = 0;
    request.params[ids::morWidth] = 1;
    request.params[ids::morSpace] = 0;
    request.params[ids::spaceTail] = 0;
    return request;
}

/** The first n frames of a source with the Fade ends' fades. */
Buffer fadedStart (const Buffer& source, int n)
{
    Buffer expected (2, n);
    for (int c = 0; c < 2; ++c)
        expected.copyFrom (c, 0, source, c, 0, n);
    tessilo::applyFades (expected, n / 25, n / 8);
    return expected;
}

double relativeError (const Buffer& out, const Buffer& reference, int start, int count)
{
    double error = 0.0, level = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < start + count; ++i)
        {
            const double d = out.getSample (c, i) - reference.getSample (c, i);
            error += d * d;
            level += (double) reference.getSample (c, i) * reference.getSample (c, i);
        }
    return std::sqrt (error / level);
}

/** Fraction of a window's energy below a frequency. */
double energyBelow (const Buffer& b, int start, double hz)
{
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> work (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        work[(size_t) i] = b.getSample (0, start + i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
    fft.performFrequencyOnlyForwardTransform (work.data(), true);
    double low = 0.0, total = 0.0;
    for (int i = 1; i <= size / 2; ++i)
    {
        const double e = (double) work[(size_t) i] * work[(size_t) i];
        total += e;
        if (i * rate / size < hz)
            low += e;
    }
    return low / total;
}
} // namespace

TEST (MorphEngine, AmountZeroGivesSourceAAloneInEveryMode)
{
    const auto a = toneA();
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        const auto result = tessilo::renderMorph (neutralRequest (mode, 0.0f));
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const int n = result.audio.getNumSamples();
        ASSERT_EQ (n, 20870); // 1 beat at 138 bpm
        EXPECT_LT (maxDifference (result.audio, fadedStart (a, n), 0, n), 2e-5);
    }
}

TEST (MorphEngine, BlendAtFullAmountIsSourceB)
{
    const auto b = burstsB();
    const auto result = tessilo::renderMorph (neutralRequest (1, 1.0f));
    const int n = result.audio.getNumSamples();
    EXPECT_LT (maxDifference (result.audio, fadedStart (b, n), 0, n), 2e-5);
}

TEST (MorphEngine, SweepStartsOrEndsWithPureA)
{
    // Ping-pong ends leave the work buffer unfaded in the first half of the output. B's quiet
    // beats are not silent: against a silent band the Imprint gain reaches 1 only where the
    // strength is exactly 0, and the last frames still have a strength of about 1 %.
    const auto a = toneA();
    auto b = noise ((int) (8 * rate), 0.6f, 2, 7);
    for (int i = 0; i < b.getNumSamples(); ++i)
        if ((i / (int) (rate / 8)) % 2 == 1)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, 0.25f * b.getSample (c, i));
    for (int mode = 0; mode < 4; ++mode)
    {
        auto request = neutralRequest (mode, 1.0f, 1, 138.0, a, b);
        request.params[ids::morLength] = 4; // 4 bars
        for (float sweep : { 1.0f, -1.0f })
        {
            SCOPED_TRACE (juce::String (modeNames[mode]) + " sweep " + juce::String (sweep));
            request.params[ids::morSweep] = sweep;
            const auto out = tessilo::renderMorph (request).audio;
            const int w = (out.getNumSamples() + 1) / 2;
            const int pureStart = sweep > 0 ? 0 : w - 512;
            const int fullStart = sweep > 0 ? w - 512 : 0;
            EXPECT_LT (relativeError (out, a, pureStart, 512), 0.05);
            EXPECT_GT (relativeError (out, a, fullStart, 512), 0.3);
        }
    }
}

TEST (MorphEngine, LoopStartsWithTheSampleAfterItsEnd)
{
    // Gate at amount 0 leaves the work buffer equal to A, so the loop can be checked sample by sample.
    const auto a = toneA();
    const auto out = tessilo::renderMorph (neutralRequest (2, 0.0f, 2)).audio;
    const int n = out.getNumSamples(), fade = n / 8;
    ASSERT_EQ (n, 20870);
    EXPECT_EQ (out.getSample (0, 0), a.getSample (0, n));
    EXPECT_EQ (out.getSample (1, 0), a.getSample (1, n));
    for (int k : { 1, fade / 2, fade - 1 })
    {
        const double angle = (double) k / fade * juce::MathConstants<double>::halfPi;
        EXPECT_NEAR (out.getSample (0, k), std::cos (angle) * a.getSample (0, n + k) + std::sin (angle) * a.getSample (0, k), 1e-6);
    }
    EXPECT_EQ (out.getSample (0, fade), a.getSample (0, fade));
    EXPECT_EQ (out.getSample (0, n - 1), a.getSample (0, n - 1));
}

TEST (MorphEngine, LoopSeamIsNoLargerThanAnyOtherStep)
{
    auto request = neutralRequest (1, 0.8f, 2);
    request.params[ids::morSpace] = 0.4f;
    const auto out = tessilo::renderMorph (request).audio;
    const int n = out.getNumSamples();
    for (int c = 0; c < 2; ++c)
    {
        float largestStep = 0.0f;
        for (int i = 1; i < n; ++i)
            largestStep = std::max (largestStep, std::abs (out.getSample (c, i) - out.getSample (c, i - 1)));
        EXPECT_LE (std::abs (out.getSample (c, 0) - out.getSample (c, n - 1)), largestStep);
    }
}

TEST (MorphEngine, PingPongTurnsAroundOnceAtOddLengthsAndTwiceAtEven)
{
    struct Case { double bpm; int n; };
    for (auto [bpm, n] : { Case { 2880000.0 / 24001.0, 24001 }, Case { 120.0, 24000 } })
    {
        SCOPED_TRACE (n);
        auto request = neutralRequest (1, 0.8f, 1, bpm);
        request.params[ids::morSpace] = 0.3f;
        const auto result = tessilo::renderMorph (request);
        ASSERT_EQ (result.audio.getNumSamples(), n);
        EXPECT_TRUE (result.loopable);
        const int w = (n + 1) / 2;
        // Odd: mirrored around sample w - 1. Even: sample w - 1 is repeated at w.
        const int mirror = n % 2 == 1 ? w - 1 : w;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < w - 1; ++k)
                ASSERT_EQ (result.audio.getSample (c, w - 1 - k), result.audio.getSample (c, mirror + k)) << k;
        if (n % 2 == 1)
        {
            EXPECT_NE (result.audio.getSample (0, w - 1), result.audio.getSample (0, w));
        }
    }
}

TEST (MorphEngine, LengthFollowsTheEndsAndTheReverbTail)
{
    struct Case { int ends; int tail; bool longer; bool loopable; };
    const Case cases[] = { { 0, 0, false, false }, { 0, 1, true, false }, { 1, 1, false, true }, { 2, 1, false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("ends " + juce::String (c.ends) + " tail " + juce::String (c.tail));
        auto request = neutralRequest (0, 0.8f, c.ends);
        request.params[ids::morSpace] = 0.5f;
        request.params[ids::spaceTail] = (float) c.tail;
        const auto result = tessilo::renderMorph (request);
        if (c.longer)
        {
            EXPECT_GT (result.audio.getNumSamples(), 20870 + (int) (0.2 * rate));
        }
        else
        {
            EXPECT_EQ (result.audio.getNumSamples(), 20870);
        }
        EXPECT_EQ (result.loopable, c.loopable);
        EXPECT_TRUE (allFinite (result.audio));
    }
}

TEST (MorphEngine, GateAtDetailOneClosesWithinAboutTwentyMilliseconds)
{
    // B sounds for 0.4 s, then stops; A is a steady tone. One beat at 60 bpm is a second.
    auto b = noise ((int) (2 * rate), 0.6f, 2, 3);
    b.clear ((int) (0.4 * rate), b.getNumSamples() - (int) (0.4 * rate));
    const auto a = sine (440.0, rate, (int) (2 * rate));
    const int open = (int) (0.3 * rate), window = (int) (0.005 * rate);
    auto levelAfter = [&] (float detail, double ms)
    {
        auto request = neutralRequest (2, 1.0f, 0, 60.0, a, b);
        request.params[ids::morDetail] = detail;
        const auto out = tessilo::renderMorph (request).audio;
        return windowRms (out, 0, (int) ((0.4 + ms / 1000.0) * rate), window) / windowRms (out, 0, open, window);
    };
    EXPECT_LT (levelAfter (1.0f, 20.0), 0.3);
    EXPECT_LT (levelAfter (1.0f, 80.0), 0.02);
    EXPECT_GT (levelAfter (0.0f, 20.0), 0.8);
}

TEST (MorphEngine, ImprintPressesTheToneOfBOntoA)
{
    // A is white noise; B a low tone. Imprinted, most of A's energy moves below 1 kHz.
    const auto a = noise ((int) (4 * rate), 0.5f, 2, 11);
    const auto b = sine (300.0, rate, (int) (4 * rate));
    const auto out = tessilo::renderMorph (neutralRequest (0, 1.0f, 0, 138.0, a, b)).audio;
    EXPECT_LT (energyBelow (a, 6000, 1000.0), 0.1);
    EXPECT_GT (energyBelow (out, 6000, 1000.0), 0.8);
}

TEST (MorphEngine, PitchAndReverseChangeOnlyTheirSource)
{
    const auto a = toneA();
    const int length = a.getNumSamples();
    struct Case { float pitch; int reverse; bool reversedA; double frequency; };
    const Case cases[] = { { 0, 0, false, 330.0 }, { 12, 0, false, 660.0 }, { -12, 0, false, 165.0 },
                           { 0, 1, true, 330.0 }, { 0, 2, false, 330.0 }, { 0, 3, true, 330.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pitch " + juce::String (c.pitch) + " reverse " + juce::String (c.reverse));
        auto request = neutralRequest (2, 0.0f, 1); // Gate at amount 0, unfaded
        request.params[ids::morPitchA] = c.pitch;
        request.params[ids::morReverse] = (float) c.reverse;
        const auto out = tessilo::renderMorph (request).audio;
        Buffer right (1, out.getNumSamples());
        right.copyFrom (0, 0, out, 1, 0, out.getNumSamples());
        EXPECT_NEAR (dominantFrequency (right, rate, 0, 8192, c.frequency - 20.0, c.frequency + 20.0), c.frequency, 1.0);
        if (c.pitch == 0)
        {
            EXPECT_EQ (out.getSample (1, 100), a.getSample (1, c.reversedA ? length - 101 : 100));
        }
    }
}

TEST (MorphEngine, SameSlotCanBeBothSources)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        auto request = neutralRequest (mode, 1.0f);
        request.params[ids::morSourceB] = 0;
        const auto result = tessilo::renderMorph (request);
        ASSERT_TRUE (result.error.isEmpty());
        EXPECT_GT (tessilo::peakLevel (result.audio), 0.05f);
        EXPECT_TRUE (allFinite (result.audio));
        EXPECT_EQ (result.label, "Morph " + juce::String (modeNames[mode]) + " - Alpha x Alpha - 1 beat");
    }
}

TEST (MorphEngine, LabelNamesEndsAndMissingSourcesNameBothSlots)
{
    auto request = neutralRequest (3, 0.5f, 1);
    request.params[ids::morLength] = 2;
    EXPECT_EQ (tessilo::renderMorph (request).label, "Morph Smear - Alpha x Beta - 1 bar ping-pong");
    request.params[ids::morEnds] = 2;
    request.params[ids::morMode] = 7; // above 3 behaves as Smear
    EXPECT_EQ (tessilo::renderMorph (request).label, "Morph Smear - Alpha x Beta - 1 bar loop");

    struct Case { int a, b; const char* message; };
    for (const auto& c : { Case { 2, 0, "Morph needs samples in slots 3 and 1" },
                           Case { 0, 5, "Morph needs samples in slots 1 and 6" } })
    {
        request.params[ids::morSourceA] = (float) c.a;
        request.params[ids::morSourceB] = (float) c.b;
        const auto result = tessilo::renderMorph (request);
        EXPECT_EQ (result.error, c.message);
        EXPECT_EQ (result.audio.getNumSamples(), 0);
    }
}

TEST (MorphEngine, AbandonedRenderStopsEarly)
{
    struct Renderer : juce::Thread
    {
        Renderer() : juce::Thread ("morph test") {}
        void run() override
        {
            signalThreadShouldExit();
            result = tessilo::renderMorph (request);
        }
        tessilo::RenderRequest request;
        tessilo::RenderResult result;
    };
    for (int mode = 0; mode < 4; ++mode)
    {
        Renderer renderer;
        renderer.request = neutralRequest (mode, 1.0f);
        renderer.request.params[ids::morLength] = 8; // 64 bars
        renderer.request.params[ids::morDetail] = 0.0f;
        renderer.startThread();
        ASSERT_TRUE (renderer.waitForThreadToExit (60000));
        EXPECT_FALSE (renderer.result.error.isEmpty()) << modeNames[mode];
    }
}
