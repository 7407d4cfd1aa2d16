// A grain or a woven segment that reaches the end of its source must not be cut from full level
// to nothing in one sample: it fades with its window or stays inside the source.
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

/** Runs of samples whose second difference exceeds limit: a steady tone's stays far below it. */
int clicksIn (const juce::AudioBuffer<float>& b, double limit)
{
    int clicks = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        bool inside = false;
        for (int i = 2; i < b.getNumSamples(); ++i)
        {
            const double bend = b.getSample (c, i) - 2.0 * b.getSample (c, i - 1) + b.getSample (c, i - 2);
            const bool over = std::abs (bend) > limit;
            clicks += over && ! inside ? 1 : 0;
            inside = over;
        }
    }
    return clicks;
}
} // namespace

TEST (GrainEnds, SustainedSourcesGiveNoClicks)
{
    struct Case { const char* name; int sources; int combine; float position; };
    const Case cases[] = {
        { "grains at position 1", 1, 0, 1.0f },
        { "grains at position 0", 1, 0, 0.0f },
        { "grains at position 0.5", 1, 0, 0.5f },
        { "weave of two sustained sines", 3, 2, 0.5f },
        { "chain of two sustained sines", 3, 1, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto request = defaultRequest (rate, 138.0);
        request.engine = 0;
        // Lengths of no whole number of cycles, so a read that wraps from the end to the start jumps.
        putInSlot (request, 0, makeSample (tonesFixture (rate, 3.0013, { 440.0 }, 0.5f), rate, "Sine"));
        putInSlot (request, 1, makeSample (tonesFixture (rate, 2.2007, { 550.0 }, 0.5f), rate, "Sine 2"));
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { "texSources", (float) c.sources }, { "texCombine", (float) c.combine }, { "texPosition", c.position },
                 { "texSpread", c.sources == 1 ? 0.25f : 1.0f },
                 { "texSpace", 0.0f }, { "texTone", 0.0f }, { "texMovement", 0.0f } })
            request.params[id] = value;
        const auto take = renderFinished (request);
        ASSERT_TRUE (take.error.isEmpty()) << c.name;
        // A 550 Hz tone at the 0.891 peak bends by at most 0.0047 a sample; a grain cut at its read end by 0.015 and more.
        const int clicks = clicksIn (take.audio, 0.008);
        reportFigure ("grain ends", c.name, clicks, "clicks", "0");
        EXPECT_EQ (clicks, 0) << c.name;
    }
}
