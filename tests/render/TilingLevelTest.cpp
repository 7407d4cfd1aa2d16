// Material repeated to fill a take keeps its level: no dips at the joins of a tiled source, and no
// swell where a Loop take's crossfade meets material the tiling made identical.
#include "engines/ImpactBlocks.h"
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0, bpm = 138.0;

/** The deepest 10 ms level of channel 0 over [from, to) below the median of those levels, in dB. */
double deepestDipDb (const juce::AudioBuffer<float>& b, int from, int to)
{
    juce::AudioBuffer<float> part (1, to - from);
    part.copyFrom (0, 0, b, 0, from, to - from);
    const auto levels = shortTermLevelsDb (part, 0, (int) (0.01 * rate));
    return *std::min_element (levels.begin(), levels.end()) - median (levels);
}

tessilo::RenderRequest morphRequest (const juce::AudioBuffer<float>& a, int mode, int ends, int length)
{
    auto request = defaultRequest (rate, bpm);
    request.engine = 1;
    putInSlot (request, 0, makeSample (a, rate, "A"));
    putInSlot (request, 1, makeSample (drumLoopFixture (rate, 2.0, 120.0), rate, "B", false));
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "morMode", (float) mode }, { "morAmount", 0.0f }, { "morEnds", (float) ends }, { "morLength", (float) length },
             { "morSpace", 0.0f }, { "morTone", 0.0f }, { "morWidth", 1.0f } })
        request.params[id] = value;
    return request;
}
} // namespace

TEST (TilingLevel, ATiledSustainedSineNeverDipsMoreThanOneDecibel)
{
    const int n = (int) (3.0 * rate);
    struct Case { const char* name; double hz; double seconds; };
    for (const auto& c : { Case { "440 Hz, 0.3 s", 440.0, 0.3 }, Case { "97 Hz, 0.41 s", 97.0, 0.41 }, Case { "3 kHz, 0.05 s", 3000.0, 0.05 } })
    {
        const auto source = tonesFixture (rate, c.seconds, { c.hz }, 0.5f);
        const double tiled = deepestDipDb (tessilo::tileToLength (source, n), 0, n);
        const double impactRead = deepestDipDb (tessilo::sampleFrom (source, 0, n), 0, n);
        reportFigure ("tiling dips", std::string ("tiled ") + c.name, tiled, "dB", ">= -1 dB");
        reportFigure ("tiling dips", std::string ("impact read ") + c.name, impactRead, "dB", ">= -1 dB");
        EXPECT_GE (tiled, -1.0) << c.name;
        EXPECT_GE (impactRead, -1.0) << c.name;
    }

    // A whole Morph take of a short sine, A passed through unchanged (Gate at amount 0).
    const auto take = renderFinished (morphRequest (tonesFixture (rate, 0.3, { 440.0 }, 0.5f), 2, 0, 3));
    ASSERT_TRUE (take.error.isEmpty());
    const int length = take.audio.getNumSamples();
    const double dip = deepestDipDb (take.audio, length / 20, length - length / 7); // inside the Fade ends' fades
    reportFigure ("tiling dips", "morph take of a 0.3 s sine", dip, "dB", ">= -1 dB");
    EXPECT_GE (dip, -1.0);
}

TEST (TilingLevel, ALoopTakeHoldsItsLevelThroughItsCrossfade)
{
    const int bar = (int) std::lround (4 * 60.0 / bpm * rate);
    struct Case { const char* name; juce::AudioBuffer<float> a; int mode; };
    const Case cases[] = {
        { "kick loop of 1 bar, gate", kickLoopFixture (rate, bar / rate, bpm), 2 },
        { "kick loop of 1 bar, imprint", kickLoopFixture (rate, bar / rate, bpm), 0 },
        { "sine of 1 bar, gate", tonesFixture (rate, bar / rate, { 440.0 }, 0.5f), 2 },
    };
    for (const auto& c : cases)
    {
        const auto take = renderFinished (morphRequest (c.a, c.mode, 2, 2));
        ASSERT_TRUE (take.error.isEmpty()) << c.name;
        ASSERT_EQ (take.audio.getNumSamples(), bar) << c.name;

        // The take's level against A's at the same place, 20 ms at a time, where A sounds.
        const int window = (int) (0.02 * rate);
        std::vector<double> ratios;
        std::vector<int> starts;
        const double loudest = decibels (peakFrom (c.a));
        for (int start = 0; start + window <= bar; start += window)
        {
            const double source = decibels (windowRms (c.a, 0, start, window));
            if (source > loudest - 40.0)
            {
                ratios.push_back (decibels (windowRms (take.audio, 0, start, window)) - source);
                starts.push_back (start);
            }
        }
        const double usual = median (ratios);
        double worst = 0.0;
        for (size_t k = 0; k < ratios.size(); ++k)
            if (starts[k] < bar / 8)
                worst = std::max (worst, std::abs (ratios[k] - usual));
        reportFigure ("loop swell", c.name, worst, "dB off the take's level", "<= 0.5 dB");
        EXPECT_LE (worst, 0.5) << c.name;
    }
}
