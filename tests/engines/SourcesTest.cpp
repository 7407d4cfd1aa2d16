#include "engines/Sources.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include "support/AudioMeasures.h"
#include "dsp/DspToolkit.h"
#include <gtest/gtest.h>
#include <cmath>

namespace ids = tessilo::ids;

using namespace testing_support;
using tessilo::combineSources;

namespace
{
constexpr auto layer = tessilo::TextureCombine::layer, chain = tessilo::TextureCombine::chain,
               weave = tessilo::TextureCombine::weave;

// A constant (DC) buffer: after the 0.7 peak levelling its level and sign tell which source sounds.
juce::AudioBuffer<float> constant (int frames, float value)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, frames);
    return b;
}

tessilo::RenderRequest withConstants (const std::vector<std::pair<int, float>>& lengthAndValue)
{
    auto request = defaultRequest();
    for (size_t i = 0; i < lengthAndValue.size(); ++i)
        putInSlot (request, (int) i,
                   makeSample (constant (lengthAndValue[i].first, lengthAndValue[i].second), 48000.0,
                               "S" + juce::String ((int) i + 1)));
    return request;
}

float minOf (const juce::AudioBuffer<float>& b, int start = 0, int end = -1)
{
    float m = 1e9f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = start; i < (end < 0 ? b.getNumSamples() : end); ++i)
            m = std::min (m, b.getSample (c, i));
    return m;
}

float maxOf (const juce::AudioBuffer<float>& b, int start = 0, int end = -1)
{
    float m = -1e9f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = start; i < (end < 0 ? b.getNumSamples() : end); ++i)
            m = std::max (m, b.getSample (c, i));
    return m;
}
} // namespace

TEST (SourceSelection, FilledSlotsNamesAndMessages)
{
    auto request = defaultRequest();
    putInSlot (request, 1, makeSample (constant (100, 0.5f), 48000.0, "Pad"));
    putInSlot (request, 4, makeSample (constant (100, 0.5f), 48000.0, "Kick"));
    request.params[ids::topDog] = 5.0f; // slot 5: names stay in slot order anyway

    EXPECT_EQ (tessilo::filledSlots (request, 0xFF), (std::vector<int> { 1, 4 }));
    EXPECT_EQ (tessilo::filledSlots (request, 0b10001), (std::vector<int> { 4 }));
    EXPECT_EQ (tessilo::sourceNames (request, 0xFF), "Pad + Kick");
    EXPECT_EQ (tessilo::topDogSlot (request), 4);
    request.params[ids::topDog] = 1.0f; // an empty slot is no top dog
    EXPECT_EQ (tessilo::topDogSlot (request), -1);

    EXPECT_EQ (tessilo::missingSourcesMessage ("Texture", 0b10010), "Texture needs a sample in slots 2, 5");
    EXPECT_EQ (tessilo::missingSourcesMessage ("Slicer", 4), "Slicer needs a sample in slot 3");
    EXPECT_EQ (tessilo::missingSourcesMessage ("Arp", 255), "Arp needs a sample in slots 1, 2, 3, 4, 5, 6, 7, 8");
}

TEST (SourceSelection, SlotAudioConvertsRateAndPitch)
{
    auto request = defaultRequest();
    const auto tone = sine (440.0, 48000.0, 4801);
    putInSlot (request, 0, makeSample (tone, 48000.0));
    putInSlot (request, 1, makeSample (tone, 24000.0));

    const auto same = tessilo::slotAudio (request, 0);
    ASSERT_EQ (same.getNumSamples(), 4801);
    for (int i = 0; i < 4801; ++i)
        ASSERT_EQ (same.getSample (1, i), tone.getSample (1, i));

    request.params[ids::slotPitch (1)] = 12.0f;
    EXPECT_EQ (tessilo::slotAudio (request, 0).getNumSamples(), 2400); // an octave up: half as long

    EXPECT_EQ (tessilo::slotAudio (request, 1).getNumSamples(), 9600); // 24 kHz read at 48 kHz
    EXPECT_EQ (tessilo::slotAudio (request, 2).getNumChannels(), 0);
    EXPECT_EQ (tessilo::slotAudio (request, 8).getNumChannels(), 0);
}

// A lone usable source comes back alone at peak 0.7 times its volume, whatever the mode, even
// when its weight is 0 (all weights below 0.01 read as 1) or others are weighted out.
TEST (CombineSources, SingleUsableSourceIsReturnedAlone)
{
    struct Case { const char* what; std::vector<float> weights; tessilo::TextureCombine mode; float volumeDb; };
    const Case cases[] = {
        { "only slot, weight 0, Layer", { 0.0f }, layer, 0.0f },
        { "only slot, weight 0, Chain", { 0.0f }, chain, 0.0f },
        { "only slot, weight 0, Weave", { 0.0f }, weave, 0.0f },
        { "second slot weighted out, Layer", { 1.0f, 0.0f }, layer, -6.0f },
        { "second slot weighted out, Chain", { 1.0f, 0.005f }, chain, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto request = withConstants ({ { 1000, 0.25f }, { 3000, -0.9f } });
        if (c.weights.size() == 1)
            request.slots[1] = nullptr;
        for (size_t i = 0; i < c.weights.size(); ++i)
            request.params[ids::slotWeight ((int) i + 1)] = c.weights[i];
        request.params[ids::slotVolume (1)] = c.volumeDb;

        const auto out = combineSources (request, 0b11, c.mode);
        ASSERT_EQ (out.getNumSamples(), 1000);
        const float expected = 0.7f * std::pow (10.0f, c.volumeDb / 20.0f);
        EXPECT_NEAR (minOf (out), expected, 1e-6f);
        EXPECT_NEAR (maxOf (out), expected, 1e-6f);
    }
}

// The spectral modes read the sources' mono mix, made straight from a lone sample that plays as
// loaded: it must be the mono mix of the combined sources, bit for bit, whichever way it is made.
TEST (CombineSources, MonoMixIsTheMixOfTheCombinedSourcesBitForBit)
{
    struct Case { const char* what; int channels; double rate; float pitch, volumeDb, level; int mask; };
    const Case cases[] = {
        { "stereo, as loaded", 2, 48000.0, 0.0f, 0.0f, 0.6f, 0b1 },
        { "mono, as loaded, quieter slot", 1, 48000.0, 0.0f, -7.3f, 0.3f, 0b1 },
        { "stereo at another rate", 2, 44100.0, 0.0f, 2.0f, 0.6f, 0b1 },
        { "stereo, pitched", 2, 48000.0, 3.0f, 0.0f, 0.6f, 0b1 },
        { "two sources layered", 2, 48000.0, 0.0f, 0.0f, 0.6f, 0b11 },
        { "nearly silent source", 2, 48000.0, 0.0f, 0.0f, 1.0e-7f, 0b1 },
        { "slot volume at the bottom", 2, 48000.0, 0.0f, -30.0f, 0.6f, 0b1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (11);
        juce::AudioBuffer<float> audio (c.channels, 5000);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, c.level * (2.0f * random.nextFloat() - 1.0f));
        auto request = defaultRequest();
        putInSlot (request, 0, makeSample (audio, c.rate, "A"));
        putInSlot (request, 1, makeSample (constant (3000, -0.4f), 48000.0, "B"));
        request.params[ids::slotPitch (1)] = c.pitch;
        request.params[ids::slotVolume (1)] = c.volumeDb;

        const auto mono = tessilo::combineSourcesInMono (request, c.mask, layer);
        ASSERT_EQ (mono.getNumChannels(), 1);
        EXPECT_TRUE (identical (mono, tessilo::mixToMono (combineSources (request, c.mask, layer))));
    }
}

TEST (CombineSources, EmptyMaskOrEmptySlotsGiveNothing)
{
    auto request = withConstants ({ { 1000, 0.5f } });
    EXPECT_EQ (combineSources (request, 0b110, layer).getNumSamples(), 0);
    EXPECT_EQ (combineSources (defaultRequest(), 0xFF, weave).getNumSamples(), 0);
}

// Layer divides by the root of the sources kept after the weight test, silenced ones included.
TEST (CombineSources, LayerAddsKeptSourcesFromTheStart)
{
    auto request = withConstants ({ { 2000, 0.5f }, { 1000, 0.5f }, { 9000, 0.5f } });
    request.params[ids::slotVolume (2)] = -30.0f; // silent but still counted
    request.params[ids::slotWeight (3)] = 0.0f;   // left out, so its length does not count either

    const auto out = combineSources (request, 0b111, layer);
    ASSERT_EQ (out.getNumSamples(), 2000);
    EXPECT_NEAR (maxOf (out), 0.7f / std::sqrt (2.0f), 1e-6f);
    EXPECT_NEAR (minOf (out), 0.7f / std::sqrt (2.0f), 1e-6f);
}

// Chain overlaps neighbours by min(quarter of the incoming source, 30 ms); a source shorter than
// that overlap never pushes the next one before its own start.
TEST (CombineSources, ChainLengthsAndCrossfadeBounds)
{
    struct Case { int first, second, overlap; };
    const Case cases[] = { { 48000, 48000, 1440 }, { 48000, 1000, 250 }, { 100, 48000, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " then " + juce::String (c.second));
        auto request = withConstants ({ { c.first, 0.5f }, { c.second, -0.5f } });
        const auto out = combineSources (request, 0b11, chain);
        ASSERT_EQ (out.getNumSamples(), c.first + c.second - c.overlap);

        const int crossStart = c.first - c.overlap;
        if (crossStart > 0)
        {
            EXPECT_NEAR (minOf (out, 0, crossStart), 0.7f, 1e-6f);
        }
        EXPECT_NEAR (maxOf (out, c.first, out.getNumSamples()), -0.7f, 1e-6f);
        // Equal-power fades of opposite signs cancel in the middle of the overlap.
        EXPECT_NEAR (out.getSample (0, crossStart + c.overlap / 2), 0.0f, 1e-5f);
    }
}

TEST (CombineSources, TopDogPlaysFirstInChain)
{
    struct Case { const char* what; float topDog; int mask; float firstLevel; };
    const Case cases[] = {
        { "no top dog", 0.0f, 0b111, 0.7f },
        { "slot 3 leads", 3.0f, 0b111, -0.7f * 0.5f },
        { "top dog outside the set", 3.0f, 0b011, 0.7f },
        { "empty top-dog slot", 5.0f, 0b111, 0.7f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto request = withConstants ({ { 4800, 0.5f }, { 4800, 0.5f }, { 4800, -0.5f } });
        request.params[ids::slotVolume (3)] = -6.0206f; // half the level, so slot 3 is recognisable
        request.params[ids::topDog] = c.topDog;
        const auto out = combineSources (request, c.mask, chain);
        EXPECT_NEAR (out.getSample (0, 0), c.firstLevel, 1e-4f);
        EXPECT_NEAR (out.getSample (1, 100), c.firstLevel, 1e-4f);
    }
}

// With a weight-0 long source of opposite sign, any use of it would pull the output below +0.7;
// the short source alone must loop over the whole length without a gap, crossfades included.
TEST (CombineSources, WeaveIsAsLongAsTheLongestAndWrapsShortSources)
{
    for (juce::uint64 seed : { 1ull, 2ull, 77ull, 123456789ull })
    {
        SCOPED_TRACE (juce::String ((juce::int64) seed));
        auto request = withConstants ({ { 500, 0.5f }, { 48000 * 6, -0.5f } });
        request.params[ids::slotWeight (2)] = 0.0f;
        request.seed = seed;
        const auto out = combineSources (request, 0b11, weave);
        ASSERT_EQ (out.getNumSamples(), 48000 * 6);
        EXPECT_GE (minOf (out), 0.7f - 1e-5f);
        EXPECT_LE (maxOf (out), 0.7f * std::sqrt (2.0f) + 1e-5f);
    }
}

// The top dog leads the first segment even with weight 0, and never leads again.
TEST (CombineSources, WeaveTopDogLeadsTheFirstSegment)
{
    int topDogHeard = 0;
    for (juce::uint64 seed = 1; seed <= 12; ++seed)
    {
        auto request = withConstants ({ { 48000 * 4, 0.5f }, { 48000 * 4, -0.5f } });
        request.params[ids::slotWeight (2)] = 0.0f;
        request.seed = seed;
        EXPECT_NEAR (combineSources (request, 0b11, weave).getSample (0, 0), 0.7f, 1e-6f);

        request.params[ids::topDog] = 2.0f;
        const auto out = combineSources (request, 0b11, weave);
        // Lead alone (-0.7) or layered with slot 1 (0); slot 1 alone would be +0.7.
        EXPECT_LE (out.getSample (0, 0), 1e-6f);
        topDogHeard += out.getSample (0, 0) < -0.6f ? 1 : 0;
        // Past the first segment (at most 1.2 s plus the crossfade) the top dog no longer sounds.
        EXPECT_GE (minOf (out, (int) (1.3 * 48000)), 0.7f - 1e-5f);
    }
    EXPECT_GT (topDogHeard, 0);
}

TEST (CombineSources, WeaveFollowsTheSeed)
{
    auto request = defaultRequest();
    putInSlot (request, 0, makeSample (sine (220.0, 48000.0, 48000 * 3), 48000.0));
    putInSlot (request, 2, makeSample (noise (48000 * 2, 0.5f), 48000.0));
    request.seed = 42;
    const auto a = combineSources (request, 0b101, weave);
    const auto b = combineSources (request, 0b101, weave);
    request.seed = 43;
    const auto c = combineSources (request, 0b101, weave);

    ASSERT_EQ (a.getNumSamples(), 48000 * 3);
    bool differs = false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
            differs = differs || a.getSample (ch, i) != c.getSample (ch, i);
        }
    EXPECT_TRUE (differs);
}
