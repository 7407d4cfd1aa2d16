// What the finishing guarantees about level: no DC or sub-sonic offset, no true-peak over 0 dBTP,
// and the audio band left as it was.
#include "render/RenderJob.h"
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

struct TakeCase
{
    const char* name;
    int engine;
    std::vector<std::pair<const char*, float>> params;
};

tessilo::RenderRequest takeRequest (const TakeCase& c)
{
    auto request = defaultRequest (rate, 138.0);
    request.engine = c.engine;
    putInSlot (request, 0, makeSample (offsetPluckFixture (rate, 3.0), rate, "Pluck", true, 57));
    putInSlot (request, 1, makeSample (drumLoopFixture (rate, 4.0, 120.0), rate, "Drums", false));
    putInSlot (request, 2, makeSample (padFixture (rate, 3.0), rate, "Pad", true, 45));
    for (const auto& [id, value] : c.params)
        request.params[id] = value;
    return request;
}

constexpr double twoPi = juce::MathConstants<double>::twoPi;
} // namespace

TEST (FinishingLevels, EveryTakeKeepsItsDcFortyDecibelsBelowItsRms)
{
    const std::vector<TakeCase> cases {
        { "grains of an offset pluck", 0, { { "texSources", 1 } } },
        { "arp of an offset pluck", 4, { { "arpSources", 1 } } },
        { "sub drop", 2, { { "impType", 5 } } },
        { "boom of an offset pluck", 2, { { "impType", 2 } } },
        { "morph gate loop of an offset pluck", 1, { { "morSourceB", 1 }, { "morMode", 2 }, { "morEnds", 2 } } },
        { "slicer of drums", 3, { { "slcSources", 2 } } },
    };
    for (const auto& c : cases)
    {
        const auto take = renderFinished (takeRequest (c));
        ASSERT_TRUE (take.error.isEmpty()) << c.name;
        const double dc = dcToRmsDb (take.audio);
        reportFigure ("dc", c.name, dc, "dB DC to RMS", "<= -40 dB");
        EXPECT_LE (dc, -40.0) << c.name;
        if (! take.loopable)
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (take.audio.getSample (ch, 0), 0.0f) << c.name;
                EXPECT_EQ (take.audio.getSample (ch, take.audio.getNumSamples() - 1), 0.0f) << c.name;
            }
    }
}

TEST (FinishingLevels, NoTakeGoesOverZeroDecibelsTruePeak)
{
    const std::vector<TakeCase> cases {
        { "slicer drums, drive 1", 3, { { "slcSources", 2 }, { "slcDrive", 1.0f } } },
        { "slicer drums, drive 0.5", 3, { { "slcSources", 2 }, { "slcDrive", 0.5f }, { "slcSpace", 0.0f } } },
        { "boom of drums", 2, { { "impType", 2 }, { "impSource", 1 } } },
        { "downlifter of drums, drive 1", 2, { { "impSource", 1 }, { "impDrive", 1.0f } } },
        { "reverse swell of drums, 1 beat", 2, { { "impType", 1 }, { "impSource", 1 }, { "impLength", 0 } } },
        { "slicer drums, no drive", 3, { { "slcSources", 2 } } },
    };
    for (const auto& c : cases)
    {
        const auto take = renderFinished (takeRequest (c));
        ASSERT_TRUE (take.error.isEmpty()) << c.name;
        const double peak = decibels (truePeak (take.audio));
        reportFigure ("true peak", c.name, peak, "dBTP", "<= 0 dBTP");
        EXPECT_LE (peak, 0.01) << c.name; // 0.01 dB for the difference between two 4x estimates
        EXPECT_LE (peakFrom (take.audio), 0.891f) << c.name;
    }
}

// The high-pass that removes DC leaves the audio band alone: above 200 Hz the take is the same
// sound to within -100 dB, and a loop's seam stays as smooth as the rest of it.
TEST (FinishingLevels, RemovingDcLeavesTheAudioBandAndTheLoopSeam)
{
    for (const bool loopable : { false, true })
    {
        const int n = (int) (2.0 * rate);
        tessilo::RenderResult result;
        result.loopable = loopable;
        result.audio.setSize (2, n);
        juce::AudioBuffer<float> tones (2, n);
        for (int i = 0; i < n; ++i)
        {
            // 200 Hz and 1 kHz: whole cycles in 2 s, so the loop is seamless to begin with.
            const double v = 0.4 * std::sin (twoPi * 200.0 * i / rate) + 0.3 * std::sin (twoPi * 1000.0 * i / rate);
            for (int c = 0; c < 2; ++c)
            {
                tones.setSample (c, i, (float) v);
                result.audio.setSample (c, i, (float) (v + 0.2));
            }
        }
        tessilo::finishRender (result, defaultRequest (rate));

        // The gain the finishing applied, fitted over the middle; what the fit leaves is the change.
        const int from = (int) (0.5 * rate), count = n - 2 * from;
        double cross = 0.0, power = 0.0;
        for (int i = from; i < from + count; ++i)
        {
            cross += (double) result.audio.getSample (0, i) * tones.getSample (0, i);
            power += (double) tones.getSample (0, i) * tones.getSample (0, i);
        }
        const double gain = cross / power;
        double residual = 0.0;
        for (int i = from; i < from + count; ++i)
        {
            const double e = result.audio.getSample (0, i) - gain * tones.getSample (0, i);
            residual += e * e;
        }
        const double change = decibels (std::sqrt (residual / power) / std::abs (gain));
        reportFigure ("dc", loopable ? "audio band change, loop" : "audio band change, one-shot", change, "dB", "<= -100 dB");
        EXPECT_LE (change, -100.0);
        EXPECT_LE (dcToRmsDb (result.audio), -40.0);
        if (loopable)
        {
            const double seam = std::abs (result.audio.getSample (0, 0) - result.audio.getSample (0, n - 1));
            EXPECT_LE (seam, 1.01 * largestJump (result.audio, 1, n - 1));
        }
    }
}
