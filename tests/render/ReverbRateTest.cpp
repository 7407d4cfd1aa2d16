// The reverb rings for the same time in seconds at every sample rate.
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;
using namespace testing_support;

namespace
{
/** Seconds from the loudest 20 ms of the take to the last 20 ms within 60 dB of it. */
double decayToMinus60 (const juce::AudioBuffer<float>& b, double rate)
{
    // 882 frames at 44.1 kHz and 1920 at 96 kHz, so each level covers the same stretch of time.
    const int window = (int) (0.02 * rate);
    std::vector<double> levels;
    // Only whole windows are measured, each by its louder channel.
    for (int start = 0; start + window <= b.getNumSamples(); start += window)
        levels.push_back (std::max (windowRms (b, 0, start, window), windowRms (b, 1, start, window)));
    const auto loudest = std::max_element (levels.begin(), levels.end());
    // Starting from the loudest window leaves the build-up out of the decay.
    size_t last = (size_t) (loudest - levels.begin());
    // Runs to the end without stopping at the first quiet window, so a dip in the tail does not
    // cut the decay short.
    for (size_t k = last; k < levels.size(); ++k)
        if (decibels (levels[k] / *loudest) > -60.0)
            last = k;
    // Windows to seconds: 150 windows of 882 frames at 44.1 kHz make 3 s.
    return (double) (last - (size_t) (loudest - levels.begin())) * window / rate;
}
} // namespace

TEST (ReverbRate, BoomAtFullSpaceDecaysAlikeAtEveryRate)
{
    std::vector<double> decays;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto request = defaultRequest (rate, 138.0);
        request.engine = 2;
        // The source stays at 48 kHz throughout, so only the render rate changes between takes.
        putInSlot (request, 0, makeSample (drumLoopFixture (48000.0, 2.0, 120.0), 48000.0, "Drums", false));
        request.params[ids::impType] = 2;
        request.params[ids::impSpace] = 1.0f;
        request.params[ids::impTail] = 1.0f;
        request.params[ids::spaceTail] = 1;
        const auto take = renderFinished (request);
        ASSERT_TRUE (take.error.isEmpty());
        decays.push_back (decayToMinus60 (take.audio, rate));
        reportFigure ("reverb rate", "boom at " + std::to_string ((int) rate) + " Hz", decays.back(), "s to -60 dB", "within 10 % of 44.1 kHz");
    }
    // The first entry, 44.1 kHz, is the reference: a decay of 3 s there allows 2.7 to 3.3 s
    // elsewhere.
    for (size_t k = 1; k < decays.size(); ++k)
        EXPECT_NEAR (decays[k], decays[0], 0.1 * decays[0]) << k;
}
