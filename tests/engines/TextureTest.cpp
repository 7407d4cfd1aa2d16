#include "engines/Engines.h"
#include "engines/Texture.h"
#include "support/AudioMeasures.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>

namespace ids = tessilo::ids;

using namespace testing_support;
using tessilo::renderTexture;

namespace
{
constexpr double rate = 48000.0;
constexpr int grains = 0, freeze = 1, stretch = 2;
constexpr int oneBar = 2, twoBars = 3;

// A request with one source in slot 1 and the finishing effects that would blur a measurement off.
tessilo::RenderRequest plainRequest (const juce::AudioBuffer<float>& source, int mode, int length = oneBar)
{
    auto request = defaultRequest (rate);
    putInSlot (request, 0, makeSample (source, rate, "Pad"));
    request.params[ids::texMode] = (float) mode;
    request.params[ids::texLength] = (float) length;
    for (tessilo::ParamId id :
         { ids::texMovement, ids::texTone, ids::texSpace, ids::texAttack, ids::texRelease, ids::texDetune })
        request.params[id] = 0.0f;
    return request;
}

// Hann-windowed single-bin DFT magnitude of one channel around a frequency.
double magnitudeAt (const juce::AudioBuffer<float>& b, int channel, int start, int count, double frequency)
{
    double re = 0.0, im = 0.0;
    const auto* d = b.getReadPointer (channel);
    for (int i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1));
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / rate;
        re += w * d[start + i] * std::cos (phase);
        im -= w * d[start + i] * std::sin (phase);
    }
    return std::sqrt (re * re + im * im);
}

// Mean squared first difference over mean square: rises with the share of high frequencies.
double brightness (const juce::AudioBuffer<float>& b, int start, int count)
{
    double diff = 0.0, level = 1e-30;
    for (int i = start + 1; i < start + count; ++i)
    {
        const double x = b.getSample (0, i), y = b.getSample (0, i - 1);
        diff += (x - y) * (x - y);
        level += x * x;
    }
    return diff / level;
}
} // namespace

TEST (TextureRender, SameRequestRendersTheSameAudioAndTheSeedMatters)
{
    struct Case { const char* what; int mode; float position; int harmony; };
    const Case cases[] = {
        { "Grains", grains, 0.3f, 0 }, { "Grains at the first sample", grains, 0.0f, 4 },
        { "Grains at the last sample", grains, 1.0f, 7 }, { "Freeze", freeze, 0.3f, 5 },
        { "Stretch", stretch, 0.6f, 1 },
    };
    const auto source = noise (48000 * 2, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto request = defaultRequest (rate);
        putInSlot (request, 0, makeSample (source, rate, "Noise"));
        request.params[ids::texMode] = (float) c.mode;
        request.params[ids::texLength] = (float) oneBar;
        request.params[ids::texPosition] = c.position;
        request.params[ids::texHarmony] = (float) c.harmony;
        request.seed = 0x123456789abcull;

        const auto first = renderTexture (request);
        const auto second = renderTexture (request);
        request.seed += 1;
        const auto other = renderTexture (request);

        ASSERT_TRUE (first.error.isEmpty()) << first.error;
        EXPECT_TRUE (allFinite (first.audio));
        // Scaled to 0.891 before the fades, which may take a little off the peak.
        EXPECT_LE (tessilo::peakLevel (first.audio), 0.8911f);
        EXPECT_GT (tessilo::peakLevel (first.audio), 0.5f);
        EXPECT_TRUE (identical (first.audio, second.audio));
        EXPECT_FALSE (identical (first.audio, other.audio));
    }
}

// "Reverb fades with sound" keeps the chosen length exactly; "Reverb rings out" adds the tail.
TEST (TextureRender, LengthFollowsTheReverbTailChoice)
{
    const auto source = sine (330.0, rate, 48000 * 2);
    for (int mode : { grains, freeze, stretch })
    {
        SCOPED_TRACE (mode);
        auto request = defaultRequest (rate);
        putInSlot (request, 0, makeSample (source, rate));
        request.params[ids::texMode] = (float) mode;
        request.params[ids::texLength] = (float) oneBar;
        const int n = (int) std::round (4 * 60.0 / request.bpm * rate);

        const auto fades = renderTexture (request);
        EXPECT_EQ (fades.audio.getNumSamples(), n);
        EXPECT_EQ (fades.audio.getNumChannels(), 2);

        request.params[ids::spaceTail] = 1.0f;
        const auto rings = renderTexture (request);
        EXPECT_GT (rings.audio.getNumSamples(), n + (int) (0.2 * rate));
        EXPECT_LE (rings.audio.getNumSamples(), n + (int) (12 * rate));
    }
}

TEST (TextureRender, MissingSourcesAndLabels)
{
    auto request = defaultRequest (rate);
    request.params[ids::texSources] = 5.0f;
    EXPECT_EQ (renderTexture (request).error, "Texture needs a sample in slots 1, 3");
    request.params[ids::texSources] = 2.0f;
    putInSlot (request, 0, makeSample (sine (220.0, rate, 9600), rate, "Pad"));
    const auto missing = renderTexture (request);
    EXPECT_EQ (missing.error, "Texture needs a sample in slot 2");
    EXPECT_EQ (missing.audio.getNumSamples(), 0);

    putInSlot (request, 2, makeSample (noise (9600), rate, "Air"));
    request.params[ids::texSources] = 7.0f; // slot 2 stays empty and unnamed
    struct Case { int mode, length; const char* label; };
    const Case cases[] = { { grains, 0, "Texture Grains - Pad + Air - 1 beat" },
                           { freeze, 3, "Texture Freeze - Pad + Air - 2 bars" },
                           { stretch, 1, "Texture Stretch - Pad + Air - 2 beats" },
                           { 9, 0, "Texture Stretch - Pad + Air - 1 beat" } };
    for (const auto& c : cases)
    {
        request.params[ids::texMode] = (float) c.mode;
        request.params[ids::texLength] = (float) c.length;
        EXPECT_EQ (renderTexture (request).label, c.label);
    }
}

// With Spread 0 the grains still start anywhere within 50 ms of the position: sound 5 to 45 ms
// before it is heard, sound 60 ms or more before it is not.
TEST (TextureGrains, SpreadZeroStillReadsFiftyMillisecondsAroundThePosition)
{
    struct Case { double fromMs, toMs; bool heard; };
    for (const auto& c : { Case { 45.0, 5.0, true }, Case { 300.0, 60.0, false } })
    {
        SCOPED_TRACE (c.fromMs);
        const int length = 96000;
        const double centre = 0.5 * (length - 1);
        juce::AudioBuffer<float> source (2, length);
        source.clear();
        const auto burst = noise (length, 0.8f);
        const int from = (int) (centre - c.fromMs * 48.0), to = (int) (centre - c.toMs * 48.0);
        for (int ch = 0; ch < 2; ++ch)
            source.copyFrom (ch, from, burst, ch, from, to - from);

        auto request = plainRequest (source, grains);
        request.params[ids::texPosition] = 0.5f;
        request.params[ids::texSpread] = 0.0f;
        request.params[ids::texSize] = 0.0f; // 30 ms grains
        request.params[ids::texReverse] = 0.0f;
        const auto out = renderTexture (request);
        ASSERT_TRUE (out.error.isEmpty());
        EXPECT_EQ (tessilo::peakLevel (out.audio) > 0.5f, c.heard);
    }
}

// The region runs forwards at Reverse 0.5 and backwards just above it: a low tone followed by a
// high one comes out low-then-high or high-then-low.
TEST (TextureStretch, ReverseThresholdIsAboveOneHalf)
{
    const int half = 96000;
    juce::AudioBuffer<float> source (2, 2 * half);
    const auto low = sine (300.0, rate, half), high = sine (1200.0, rate, half);
    for (int ch = 0; ch < 2; ++ch)
    {
        source.copyFrom (ch, 0, low, ch, 0, half);
        source.copyFrom (ch, half, high, ch, 0, half);
    }

    for (const float reverse : { 0.0f, 0.5f, 0.51f, 1.0f })
    {
        SCOPED_TRACE (reverse);
        auto request = plainRequest (source, stretch, twoBars);
        request.params[ids::texPosition] = 0.5f;
        request.params[ids::texSpread] = 1.0f;
        request.params[ids::texDensity] = 0.0f;
        request.params[ids::texSize] = 0.0f;
        request.params[ids::texReverse] = reverse;
        const auto out = renderTexture (request);
        const int n = out.audio.getNumSamples(), window = n / 4;

        const bool lowFirst = magnitudeAt (out.audio, 0, 0, window, 300.0) > 10 * magnitudeAt (out.audio, 0, 0, window, 1200.0);
        const bool highLast = magnitudeAt (out.audio, 0, n - window, window, 1200.0) > 10 * magnitudeAt (out.audio, 0, n - window, window, 300.0);
        const bool highFirst = magnitudeAt (out.audio, 0, 0, window, 1200.0) > 10 * magnitudeAt (out.audio, 0, 0, window, 300.0);
        const bool lowLast = magnitudeAt (out.audio, 0, n - window, window, 300.0) > 10 * magnitudeAt (out.audio, 0, n - window, window, 1200.0);
        const bool forwards = reverse <= 0.5f;
        EXPECT_EQ (lowFirst && highLast, forwards);
        EXPECT_EQ (highFirst && lowLast, ! forwards);
    }
}

TEST (TextureHarmony, VoicesStackOffsetsWithDetuneAndGains)
{
    // -12, 0, 7, 12, 19 up 2 semitones
    const auto wide = tessilo::harmonyVoices (tessilo::TextureHarmony::wide, true, 2.0f, 10.0f);
    const double offsets[] = { -12, 0, 7, 12, 19 };
    const float shapes[] = { 0.8f, 1.0f, 1.0f, 1.0f, 0.6f };
    ASSERT_EQ (wide.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        const double cents = (i % 2 == 0 ? 1 : -1) * (i + 1) / 5.0 * 10.0;
        EXPECT_NEAR (wide[(size_t) i].ratio, std::pow (2.0, (offsets[i] + 2.0 + cents / 100.0) / 12.0), 1e-12);
        EXPECT_NEAR (wide[(size_t) i].gain, shapes[i] / std::sqrt (5.0f), 1e-6f);
    }
    // A lone voice is never detuned.
    const auto unison = tessilo::harmonyVoices (tessilo::TextureHarmony::unison, true, 0.0f, 50.0f);
    ASSERT_EQ (unison.size(), 1u);
    EXPECT_EQ (unison[0].ratio, 1.0);
    EXPECT_EQ (tessilo::harmonyVoices ((tessilo::TextureHarmony) 42, false, 0.0f, 0.0f).size(), 1u);

    // Only "Triad (in key)" and "7th + 9th" follow the key's mode.
    for (int harmony = 0; harmony <= 10; ++harmony)
        EXPECT_EQ (tessilo::harmonyOffsets ((tessilo::TextureHarmony) harmony, true)
                       != tessilo::harmonyOffsets ((tessilo::TextureHarmony) harmony, false),
                   harmony == 5 || harmony == 10)
            << harmony;
}

// A 220 Hz drone stacked as a triad sounds its minor third (261.6 Hz) or major third (277.2 Hz).
TEST (TextureHarmony, InKeyTriadFollowsTheKeyInTheAudio)
{
    struct Case { int harmony; bool minorKey; bool minorThird; };
    const Case cases[] = { { 5, true, true }, { 5, false, false }, { 8, false, true }, { 9, true, false } };
    const auto source = sine (220.0, rate, 48000 * 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.harmony) + (c.minorKey ? " minor" : " major"));
        auto request = plainRequest (source, freeze);
        request.params[ids::texHarmony] = (float) c.harmony;
        request.params[ids::texDensity] = 0.0f;
        request.params[ids::texSize] = 1.0f;
        request.keyMinor = c.minorKey;
        const auto out = renderTexture (request);
        const int n = out.audio.getNumSamples();
        const double minor3 = magnitudeAt (out.audio, 0, n / 4, n / 2, 261.63);
        const double major3 = magnitudeAt (out.audio, 0, n / 4, n / 2, 277.18);
        const double fifth = magnitudeAt (out.audio, 0, n / 4, n / 2, 329.63);
        EXPECT_GT (c.minorThird ? minor3 : major3, 10 * (c.minorThird ? major3 : minor3));
        EXPECT_GT (fifth, 10 * (c.minorThird ? major3 : minor3));
    }
}

// Movement at or below 0.01 leaves the render untouched; deeper movement darkens the middle of
// every 2-bar period.
TEST (TextureMovement, AtOrBelowOnePercentIsUnfiltered)
{
    const auto source = noise (48000 * 3, 0.5f);
    auto request = plainRequest (source, stretch, twoBars);
    const auto dry = renderTexture (request).audio;
    request.params[ids::texMovement] = 0.01f;
    EXPECT_TRUE (identical (dry, renderTexture (request).audio));

    request.params[ids::texMovement] = 1.0f;
    const auto moved = renderTexture (request).audio;
    const int n = moved.getNumSamples(), w = n / 10;
    EXPECT_FALSE (identical (dry, moved));
    EXPECT_LT (brightness (moved, n / 2 - w / 2, w), 0.2 * brightness (dry, n / 2 - w / 2, w));
    EXPECT_GT (brightness (moved, 0, w / 4), 0.5 * brightness (dry, 0, w / 4));
}

// A render whose thread is being stopped (the plug-in is going away) gives up instead of finishing.
TEST (TextureRender, GivesUpWhenItsThreadIsAskedToExit)
{
    struct StoppedRender final : juce::Thread
    {
        explicit StoppedRender (tessilo::RenderRequest r) : juce::Thread ("stopped render"), request (std::move (r)) {}
        void run() override
        {
            signalThreadShouldExit();
            result = renderTexture (request);
        }
        tessilo::RenderRequest request;
        tessilo::RenderResult result;
    };

    for (int mode : { grains, freeze, stretch })
    {
        SCOPED_TRACE (mode);
        auto request = plainRequest (noise (48000 * 2), mode, 8);
        StoppedRender render (request);
        render.startThread();
        ASSERT_TRUE (render.waitForThreadToExit (60000));
        EXPECT_FALSE (render.result.error.isEmpty());
        EXPECT_EQ (render.result.audio.getNumSamples(), 0);
    }
}
