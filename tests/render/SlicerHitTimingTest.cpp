// Slicer hits land on their steps: in Transients mode the cut sits just before each attack, so a
// hit sounds on the step however its source was played.
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0, bpm = 138.0;

/** Where channel 0 first reaches 30 % of its largest value in [from, to). */
int attackIn (const juce::AudioBuffer<float>& b, int from, int to)
{
    // The first pass finds the window's own peak, so the threshold follows the hit's loudness: a
    // peak of 0.5 is matched at 0.15.
    double peak = 0.0;
    for (int i = std::max (0, from); i < std::min (to, b.getNumSamples()); ++i)
        peak = std::max (peak, (double) std::abs (b.getSample (0, i)));
    // The 1e-4 floor rejects near-silent windows; without it a window of zeros would match on its
    // first frame, as 0 >= 0.
    for (int i = std::max (0, from); i < std::min (to, b.getNumSamples()); ++i)
        if (std::abs (b.getSample (0, i)) >= 0.3 * peak && peak > 1e-4)
            return i;
    return -1;
}

struct TimingCase
{
    const char* name;
    juce::AudioBuffer<float> source;
    int slice; // 0 Transients, 1.. the grids
};
} // namespace

TEST (SlicerHitTiming, HitsLandWithinAMillisecondAndAHalfOfTheirSteps)
{
    const TimingCase cases[] = {
        { "click loop on the grid, transients", clickLoopFixture (rate, 4.0, bpm, 0.25), 0 },
        { "drum loop at 120 bpm, transients", drumLoopFixture (rate, 4.0, 120.0), 0 },
        { "click loop on the grid, 1/16 grid", clickLoopFixture (rate, 4.0, bpm, 0.25), 2 },
    };
    for (const auto& c : cases)
    {
        auto request = defaultRequest (rate, bpm);
        request.engine = 3;
        putInSlot (request, 0, makeSample (c.source, rate, "Hits", false));
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { "slcSources", 1.0f }, { "slcSlice", (float) c.slice }, { "slcShuffle", 0.0f }, { "slcDensity", 1.0f },
                 { "slcReverse", 0.0f }, { "slcStutter", 0.0f }, { "slcSwing", 0.0f }, { "slcVariation", 0.0f },
                 { "slcSpace", 0.0f }, { "slcWidth", 0.0f }, { "slcGate", 1.0f }, { "slcLength", 3.0f } })
            request.params[id] = value;
        const auto take = renderFinished (request);
        ASSERT_TRUE (take.error.isEmpty()) << c.name;

        // Against every step that carries a hit: a sixteenth at 138 bpm.
        const double stepFrames = 0.25 * 60.0 / bpm * rate;
        std::vector<double> lateness;
        // Step 0 is left out because its search window would begin before the take, and the step
        // must end inside the audio. A step is about 5217.39 frames.
        for (int g = 1; (g + 1) * stepFrames < take.audio.getNumSamples(); ++g)
        {
            // Rounding the exact product keeps errors from adding up: step 2 is frame 10435, where
            // summing rounded steps would give 10434.
            const int at = (int) std::lround (g * stepFrames);
            // Searches from 144 frames before the step to 960 after, far less than a step, so
            // windows never overlap. A tail already above the threshold reads as 3 ms early.
            const int hit = attackIn (take.audio, at - (int) (0.003 * rate), at + (int) (0.02 * rate));
            if (hit >= 0)
                lateness.push_back ((hit - at) / rate * 1000.0);
        }
        // Windows without a hit were skipped, so this stops a nearly silent take from passing on a
        // few hits and keeps the min and max below off an empty list.
        ASSERT_GT (lateness.size(), 20u) << c.name;
        const double middle = median (lateness);
        // The median alone hides scatter: lateness of -2, 0 and 2 ms has a median of 0 but a
        // spread of 4.
        const double spread = *std::max_element (lateness.begin(), lateness.end())
                              - *std::min_element (lateness.begin(), lateness.end());
        reportFigure ("slicer timing", std::string (c.name) + ", median", middle, "ms late", "within 1.5 ms");
        reportFigure ("slicer timing", std::string (c.name) + ", spread", spread, "ms", "< 1.5 ms");
        EXPECT_LE (std::abs (middle), 1.5) << c.name;
        EXPECT_LT (spread, 1.5) << c.name;
    }
}
