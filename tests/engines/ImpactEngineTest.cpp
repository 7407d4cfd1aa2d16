#include "support/AudioMeasures.h"
#include "engines/Engines.h"
#include "engines/ImpactBlocks.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;

using namespace testing_support;
using tessilo::Buffer;

namespace
{
constexpr double rate = 48000.0;
constexpr int oneBar = 83478; // 4 beats at 138 bpm, 48 kHz
const char* const typeNames[] = { "Downlifter", "Reverse swell", "Boom", "Whoosh up",
                                  "Whoosh down", "Sub drop", "Filter up", "Filter down" };

/** A decaying tone over a noise bed: something with pitch, a hit and a spectrum. */
Buffer hitFixture()
{
    const int frames = (int) (2 * rate);
    auto b = noise (frames, 0.1f, 2, 9);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const auto tone = (float) (0.6 * std::exp (-3.0 * t) * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t));
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, b.getSample (c, i) + tone);
    }
    return b;
}

tessilo::RenderRequest impactRequest (int type, const Buffer& source = hitFixture())
{
    auto request = defaultRequest (rate, 138.0);
    if (source.getNumSamples() > 0)
        putInSlot (request, 0, makeSample (source, rate, "Kick"));
    request.params[ids::impType] = (float) type;
    request.params[ids::impLength] = 2; // 1 bar
    return request;
}

} // namespace

TEST (ImpactEngine, EveryTypeRendersItsLengthPlusTailAndRepeatsPerSeed)
{
    for (int type = 0; type < 8; ++type)
    {
        SCOPED_TRACE (typeNames[type]);
        auto request = impactRequest (type);
        const auto first = tessilo::renderImpact (request);
        ASSERT_TRUE (first.error.isEmpty()) << first.error;
        EXPECT_EQ (first.audio.getNumChannels(), 2);
        EXPECT_EQ (first.audio.getNumSamples(), oneBar);
        EXPECT_FALSE (first.loopable);
        EXPECT_TRUE (allFinite (first.audio));
        EXPECT_GT (tessilo::peakLevel (first.audio), 0.01f);
        EXPECT_TRUE (identical (first.audio, tessilo::renderImpact (request).audio));

        // Only the noise layer draws random numbers; Sub drop has none.
        request.seed = 2;
        EXPECT_EQ (identical (first.audio, tessilo::renderImpact (request).audio), type == 5);

        // Reverse swell has its own reverb and never gets the shared space or its tail.
        request.params[ids::spaceTail] = 1;
        const auto ringing = tessilo::renderImpact (request).audio;
        if (type == 1)
        {
            // Nor the in-place shared space: both tail choices give the same audio.
            request.params[ids::spaceTail] = 0;
            EXPECT_TRUE (identical (ringing, tessilo::renderImpact (request).audio));
        }
        else
        {
            EXPECT_GT (ringing.getNumSamples(), oneBar + (int) (0.1 * rate));
        }
    }
}

TEST (ImpactEngine, FallingTypesEndFadedAndRisingTypesEndLoud)
{
    for (int type = 0; type < 8; ++type)
    {
        SCOPED_TRACE (typeNames[type]);
        const auto out = tessilo::renderImpact (impactRequest (type)).audio;
        const int n = out.getNumSamples();
        const bool falling = type == 0 || type == 2 || type == 4 || type == 5 || type == 7;
        float endPeak = 0.0f;
        for (int c = 0; c < 2; ++c)
            endPeak = std::max (endPeak, out.getMagnitude (c, n - 64, 64));
        if (falling)
        {
            EXPECT_LT (endPeak, 1e-3f * tessilo::peakLevel (out));
        }
        else
        {
            EXPECT_GT (endPeak, 0.1f * tessilo::peakLevel (out));
        }
    }
}

TEST (ImpactEngine, SubDropNeedsNoSampleAndLabelsNameTheSampleOnlyWhenUsed)
{
    struct Case { int type; int slot; bool filled; const char* label; const char* error; };
    const Case cases[] = {
        { 5, 0, false, "Sub drop - 1 bar", "" },
        { 5, 0, true, "Sub drop - 1 bar", "" },
        { 2, 0, true, "Boom - Kick - 1 bar", "" },
        { 2, 0, false, "", "Boom needs a sample in slot 1" },
        { 1, 4, true, "", "Reverse swell needs a sample in slot 5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (typeNames[c.type]);
        auto request = impactRequest (c.type, c.filled ? hitFixture() : Buffer());
        request.params[ids::impSource] = (float) c.slot;
        const auto result = tessilo::renderImpact (request);
        EXPECT_EQ (result.error, c.error);
        if (result.error.isEmpty())
        {
            EXPECT_EQ (result.label, c.label);
            EXPECT_EQ (result.audio.getNumSamples(), oneBar);
            EXPECT_GT (tessilo::peakLevel (result.audio), 0.01f);
        }
    }
}

TEST (ImpactEngine, SubRootIsTheKeysTonicInOctaveTwo)
{
    struct Case { int tonic; double hz; };
    for (auto [tonic, hz] : { Case { 9, 110.0 }, Case { 0, 65.41 } })
    {
        auto request = impactRequest (5, Buffer());
        request.keyTonic = tonic;
        request.params[ids::impPitch] = 0;
        request.params[ids::impSpace] = 0;
        const auto out = tessilo::renderImpact (request).audio;
        EXPECT_NEAR (dominantFrequency (out, rate, 4000, 32768, hz - 10.0, hz + 10.0), hz, 0.5) << tonic;
    }
}

TEST (ImpactEngine, DownlifterFallsByItsPitchAndStaysPutAtZero)
{
    // A 1 kHz sine with the sub on A's root (110 Hz), measured around the middle of two bars.
    const auto source = sine (1000.0, rate, (int) (4 * rate));
    struct Case { float pitch; double sampleHz; double subHz; double tolerance; };
    for (const auto& c : { Case { 0, 1000.0, 110.0, 0.5 }, Case { 12, 1000.0 / std::sqrt (2.0), 110.0 / std::sqrt (2.0), 6.0 } })
    {
        SCOPED_TRACE (c.pitch);
        auto request = impactRequest (0, source);
        request.params[ids::impLength] = 3;
        request.params[ids::impPitch] = c.pitch;
        request.params[ids::impNoise] = 0;
        request.params[ids::impSpace] = 0;
        const auto out = tessilo::renderImpact (request).audio;
        const int window = 8192, start = out.getNumSamples() / 2 - window / 2;
        EXPECT_NEAR (dominantFrequency (out, rate, start, window, c.sampleHz - 40, c.sampleHz + 40), c.sampleHz, c.tolerance);
        EXPECT_NEAR (dominantFrequency (out, rate, start, window, c.subHz - 20, c.subHz + 20), c.subHz, c.tolerance);
    }
}

TEST (ImpactEngine, AutoFilterIsBandPassForWhooshAndLowPassForFilterSweeps)
{
    struct Case { int type; int autoMeans; int other; };
    for (const auto& c : { Case { 3, 3, 1 }, Case { 4, 3, 2 }, Case { 6, 1, 3 }, Case { 7, 1, 2 } })
    {
        SCOPED_TRACE (typeNames[c.type]);
        auto request = impactRequest (c.type);
        const auto automatic = tessilo::renderImpact (request).audio;
        request.params[ids::impFilter] = (float) c.autoMeans;
        EXPECT_TRUE (identical (automatic, tessilo::renderImpact (request).audio));
        request.params[ids::impFilter] = (float) c.other;
        EXPECT_FALSE (identical (automatic, tessilo::renderImpact (request).audio));
    }
}

TEST (ImpactEngine, WhooshPansAcrossInItsDirection)
{
    for (int type : { 3, 4 })
    {
        SCOPED_TRACE (typeNames[type]);
        auto request = impactRequest (type);
        request.params[ids::impSpace] = 0;
        const auto out = tessilo::renderImpact (request).audio;
        const int n = out.getNumSamples(), edge = n / 10;
        const double startBalance = windowRms (out, 1, edge, edge) / windowRms (out, 0, edge, edge);
        const double endBalance = windowRms (out, 1, n - 2 * edge, edge) / windowRms (out, 0, n - 2 * edge, edge);
        if (type == 3)
        {
            EXPECT_LT (startBalance, 0.6);
            EXPECT_GT (endBalance, 1.6);
        }
        else
        {
            EXPECT_GT (startBalance, 1.6);
            EXPECT_LT (endBalance, 0.6);
        }
    }
}

TEST (ImpactEngine, ShortSourceIsReadFromItsStartWhateverThePosition)
{
    struct Case { int length, pos, start; };
    const Case cases[] = { { 40, 30, 0 }, { 64, 50, 0 }, { 65, 50, 1 }, { 1000, 990, 936 }, { 1000, -5, 0 }, { 1000, 10, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " at " + juce::String (c.pos));
        Buffer source (2, c.length);
        for (int i = 0; i < c.length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                source.setSample (ch, i, (float) (i + 1) * (ch == 0 ? 1.0f : -1.0f));
        EXPECT_EQ (tessilo::sampleStart (source, c.pos), c.start);
        const auto from = tessilo::sampleFrom (source, c.pos, 3000);
        EXPECT_EQ (from.getNumSamples(), 3000);
        EXPECT_FLOAT_EQ (from.getSample (0, 0), (float) (c.start + 1));
        EXPECT_FLOAT_EQ (from.getSample (1, 1), (float) -(c.start + 2));
        const auto chunk = tessilo::sampleChunk (source, c.pos, 3000, 500);
        EXPECT_FLOAT_EQ (chunk.getSample (0, 0), (float) (c.start + 1));
        EXPECT_EQ (chunk.getMagnitude (0, std::min (500, c.length - c.start), 100), 0.0f);
    }

    // In a render, a 40-frame slot sounds the same from any position (the noise layer, which is
    // centred on the position by design, is left out).
    const auto tiny = noise (40, 0.5f, 2, 4);
    auto request = impactRequest (6, tiny);
    request.params[ids::impNoise] = 0;
    const auto fromStart = tessilo::renderImpact (request).audio;
    request.params[ids::impPosition] = 1.0f;
    EXPECT_TRUE (identical (fromStart, tessilo::renderImpact (request).audio));
}

TEST (ImpactEngine, MixMatchedSetsTheLayerRelativeToWhatIsThere)
{
    const auto layer = sine (300.0, rate, 4800, 0.9f);
    struct Case { float destAmplitude; float level; double addedRms; };
    // Silence counts as an RMS of 0.1; levels below 0.001 add nothing.
    const Case cases[] = { { 0.0f, 0.5f, 0.05 }, { 0.4f, 0.5f, 0.2 }, { 0.4f, 0.0005f, 0.0 } };
    for (const auto& c : cases)
    {
        auto dest = noise (9600, c.destAmplitude, 2, 8);
        const double destRms = windowRms (dest, 0, 0, 9600);
        const auto before = dest;
        tessilo::mixMatched (dest, layer, c.level);
        Buffer added (2, 4800);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4800; ++i)
                added.setSample (ch, i, dest.getSample (ch, i) - before.getSample (ch, i));
        const double expected = c.destAmplitude > 0 ? c.addedRms / 0.4 * destRms : c.addedRms;
        EXPECT_NEAR (windowRms (added, 1, 0, 4800), expected, 1e-4);
        // The layer is shorter: past its end dest is untouched.
        EXPECT_EQ (dest.getMagnitude (0, 4800, 4800), before.getMagnitude (0, 4800, 4800));
    }
}

TEST (ImpactEngine, AbandonedRenderReportsAnError)
{
    struct Renderer : juce::Thread
    {
        Renderer() : juce::Thread ("impact test") {}
        void run() override
        {
            signalThreadShouldExit();
            result = tessilo::renderImpact (request);
        }
        tessilo::RenderRequest request;
        tessilo::RenderResult result;
    };
    Renderer renderer;
    renderer.request = impactRequest (0);
    renderer.startThread();
    ASSERT_TRUE (renderer.waitForThreadToExit (60000));
    EXPECT_FALSE (renderer.result.error.isEmpty());
}

TEST (ImpactEngine, SubDropIsDrivenAtLeastByPointTwelve)
{
    // Below 0.12 the Sub drop's drive is held at 0.12; other types take the drive as it is.
    struct Case { int type; bool floored; };
    for (const auto c : { Case { 5, true }, Case { 0, false } })
    {
        SCOPED_TRACE (typeNames[c.type]);
        auto request = impactRequest (c.type);
        auto renderAtDrive = [&] (float drive)
        {
            request.params[ids::impDrive] = drive;
            return tessilo::renderImpact (request).audio;
        };
        const auto atFloor = renderAtDrive (0.12f);
        EXPECT_EQ (identical (renderAtDrive (0.0f), atFloor), c.floored);
        EXPECT_FALSE (identical (renderAtDrive (0.3f), atFloor));
    }
}

TEST (ImpactEngine, NoiseLayerIsTheWholeSourcesResynthesisWhereverItIsCentred)
{
    // Only the stretch of the source the analysis can reach is mixed to mono: wherever the layer is
    // centred (at either end, or in the middle of a source longer than its reach), the noise must be
    // what resynthesis from the whole source makes, sample for sample.
    const int sourceFrames = (int) (12 * rate);
    auto source = noise (sourceFrames, 0.3f, 2, 5);
    for (int i = 0; i < sourceFrames; ++i) // a spectrum that changes along the source
        source.setSample (0, i, source.getSample (0, i) * (float) (0.2 + 0.8 * i / sourceFrames));
    const int length = 24000;
    for (int pos : { 0, 100000, 300000, sourceFrames - 1 })
    {
        juce::Random first (77), second (77);
        const auto layer = tessilo::noiseLayer (source, length, pos, first);
        const double span = std::min (48000.0, 0.25 * sourceFrames);
        const auto positionAt = [&] (double x) { return juce::jlimit (0.0, (double) sourceFrames, pos + (x - 0.5) * span); };
        const auto whole = tessilo::spectralResynth (tessilo::mixToMono (source), length, 11, positionAt, { tessilo::Voice { 1.0, 1.0f } }, 4, second);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (layer.getSample (ch, i), whole.getSample (ch, i)) << "centred at " << pos << ", channel " << ch << ", frame " << i;
    }
}
