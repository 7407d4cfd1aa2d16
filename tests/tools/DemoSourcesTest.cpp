// The demo's own sources are clean: no hit stops short of zero, no offset in the plucks.
#include "DemoSources.h"
#include "support/AudioMeasures.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** The largest level from which the signal drops to exactly zero in one sample. */
double largestDropToZero (const juce::AudioBuffer<float>& b)
{
    double worst = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 1; i < b.getNumSamples(); ++i)
            if (b.getSample (c, i) == 0.0f)
                worst = std::max (worst, (double) std::abs (b.getSample (c, i - 1)));
    return worst;
}
} // namespace

TEST (DemoSources, HitsEndOnZeroAndPlucksCarryNoOffset)
{
    const double rate = 48000.0, bpm = 138.0;
    const auto drums = tessilo::cli::makeDrumLoop (rate, bpm);
    const auto plucks = tessilo::cli::makePluckPhrase (rate, bpm);
    const auto pad = tessilo::cli::makePadChord (rate);

    const double drop = largestDropToZero (drums);
    reportFigure ("demo sources", "drum loop, largest drop to zero", drop, "", "<= 0.001");
    EXPECT_LE (drop, 0.001);
    const double pluckDrop = largestDropToZero (plucks);
    reportFigure ("demo sources", "plucks, largest drop to zero", pluckDrop, "", "<= 0.001");
    EXPECT_LE (pluckDrop, 0.001);
    for (const auto* source : { &drums, &plucks, &pad })
    {
        const double dc = dcToRmsDb (*source);
        reportFigure ("demo sources", source == &drums ? "drum loop DC" : source == &plucks ? "plucks DC" : "pad DC", dc, "dB DC to RMS", "<= -40 dB");
        EXPECT_LE (dc, -40.0);
    }
}
