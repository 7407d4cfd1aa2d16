// The Reverse swell's drive has one character whatever the source's level: a full-scale source is
// not hard-clipped where a quieter copy of it is clean.
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;
using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

// Renders the source from slot 0 through engine 2 and returns the finished take's peak over RMS in
// dB. Hard clipping lowers that figure, since it flattens peaks more than it reduces RMS.
double swellCrestDb (const juce::AudioBuffer<float>& source, int length, float drive)
{
    auto request = defaultRequest (rate, 138.0);
    request.engine = 2;
    putInSlot (request, 0, makeSample (source, rate, "Source"));
    request.params[ids::impType] = 1;
    request.params[ids::impLength] = (float) length;
    request.params[ids::impDrive] = drive;
    const auto take = renderFinished (request);
    // This is the check that catches a failed render: silent takes measure -300 dB, so three of
    // them would give a goal of -302 and pass both comparisons below.
    EXPECT_TRUE (take.error.isEmpty());
    return crestFactorDb (take.audio);
}
} // namespace

TEST (ReverseSwellDrive, CrestFactorHoldsAtFullScaleAndTwelveDecibelsDown)
{
    struct Case { const char* name; juce::AudioBuffer<float> source; int length; };
    auto pad = padFixture (rate, 4.0);
    // Scaling by one over the peak puts the largest sample at 1.0, whatever level the fixture has.
    pad.applyGain (1.0f / pad.getMagnitude (0, pad.getNumSamples()));
    auto drums = drumLoopFixture (rate, 4.0, 120.0);
    drums.applyGain (1.0f / drums.getMagnitude (0, drums.getNumSamples()));
    // The last field is the impLength setting, not a beat count: 3 selects 8 beats and 0 selects
    // 1.
    const Case cases[] = { { "full-scale pad, 8 beats", pad, 3 }, { "full-scale pad, 1 beat", pad, 0 },
                           { "full-scale drums, 8 beats", drums, 3 } };
    for (const auto& c : cases)
    {
        // A short swell is dense even undriven: there the goal is the undriven crest less 2 dB.
        const double undriven = swellCrestDb (c.source, c.length, 0.0f);
        // An undriven crest of 20 dB gives a goal of 14; one of 12 dB gives 10.
        const double goal = std::min (14.0, undriven - 2.0);
        const double full = swellCrestDb (c.source, c.length, 0.2f);
        // A gain of 0.25 is 12.04 dB down; the drive stays at 0.2.
        const double quiet = swellCrestDb (scaled (c.source, 0.25f), c.length, 0.2f);
        reportFigure ("reverse swell", std::string (c.name) + ", drive 0 crest", undriven, "dB", "for reference");
        reportFigure ("reverse swell", std::string (c.name) + ", crest", full, "dB", ">= 14 dB (or drive 0 less 2 dB)");
        reportFigure ("reverse swell", std::string (c.name) + ", 12 dB quieter source", quiet - full, "dB crest difference", "within 1 dB");
        EXPECT_GE (full, goal) << c.name;
        EXPECT_NEAR (quiet, full, 1.0) << c.name;
    }
}
