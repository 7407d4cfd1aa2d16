// The finishing every render receives: clean-up, DC removal, silence test, peak level and edge fades.
#include "dsp/DspToolkit.h"
#include "render/RenderThread.h"
#include "support/AudioMeasures.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
using tessilo::RenderRequest;
using tessilo::RenderResult;
using testing_support::peakFrom;

RenderResult resultWith (juce::AudioBuffer<float> audio, bool loopable = false)
{
    RenderResult r;
    r.audio = std::move (audio);
    r.label = "Test";
    r.loopable = loopable;
    return r;
}

RenderRequest requestAt (double rate)
{
    RenderRequest q;
    q.sampleRate = rate;
    return q;
}

TEST (Finishing, NonFiniteSamplesBecomeZeroAndThePeakIsExactly0891)
{
    auto audio = testing_support::sine (440.0, 48000.0, 4800, 0.3f);
    const float inf = std::numeric_limits<float>::infinity();
    audio.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 2000, inf);
    audio.setSample (0, 3000, -inf);
    audio.setSample (1, 2400, 0.6f); // the one true peak, far from the edges

    auto r = resultWith (audio);
    tessilo::finishRender (r, requestAt (48000.0));

    ASSERT_TRUE (r.error.isEmpty());
    // Zeroed before the 10 Hz high-pass, which leaves them within a few thousandths of zero.
    EXPECT_NEAR (r.audio.getSample (0, 1000), 0.0f, 5e-3);
    EXPECT_NEAR (r.audio.getSample (1, 2000), 0.0f, 5e-3);
    EXPECT_NEAR (r.audio.getSample (0, 3000), 0.0f, 5e-3);
    EXPECT_EQ (peakFrom (r.audio), 0.891f);
    EXPECT_EQ (r.audio.getSample (1, 2400), 0.891f);
    // Everything else is scaled by the same factor, give or take what the 10 Hz high-pass takes
    // out around the spike and the zeroed samples.
    EXPECT_NEAR (r.audio.getSample (0, 1200), audio.getSample (0, 1200) * 0.891f / 0.6f, 5e-3);
}

TEST (Finishing, SilentResultsAreRefusedAndQuietOnesRaised)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; float fill; bool silent; };
    const Case cases[] = {
        { "exact zero", 0.0f, true },
        { "just below the threshold", 0.0000099f, true },
        { "only NaN", nan, true },
        { "only infinities", inf, true },
        { "at the threshold", 0.00001f, false },
        { "quiet but audible", 0.001f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> audio (2, 2000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * c.fill);

        auto r = resultWith (audio);
        tessilo::finishRender (r, requestAt (48000.0));
        if (c.silent)
            EXPECT_EQ (r.error, "That came out silent. Try another position or source.");
        else
        {
            EXPECT_TRUE (r.error.isEmpty());
            EXPECT_NEAR (peakFrom (r.audio), 0.891f, 2e-3f); // the peak sample can sit in the edge fades
        }
    }

    auto empty = resultWith ({});
    tessilo::finishRender (empty, requestAt (48000.0));
    EXPECT_EQ (empty.error, "That came out silent. Try another position or source.");
}

TEST (Finishing, EdgesFadeOver2msUnlessTheResultLoops)
{
    // A signal of constant magnitude shows the fade shape directly; it alternates in sign, as a
    // constant would be taken out as DC, and the high-pass's start leaves it within 0.2 %.
    juce::AudioBuffer<float> audio (2, 4410);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, i % 2 == 0 ? 0.5f : -0.5f);

    auto faded = resultWith (audio);
    tessilo::finishRender (faded, requestAt (44100.0));
    const int fade = 88; // int (44100 * 0.002)
    const int last = audio.getNumSamples() - 1;
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (std::abs (faded.audio.getSample (c, 0)), 0.0f);
        EXPECT_EQ (std::abs (faded.audio.getSample (c, last)), 0.0f);
        EXPECT_NEAR (std::abs (faded.audio.getSample (c, fade / 2)), 0.891f * std::sin (0.25 * juce::MathConstants<double>::pi), 2e-3);
        EXPECT_LT (std::abs (faded.audio.getSample (c, fade - 1)), 0.891f);
        EXPECT_NEAR (std::abs (faded.audio.getSample (c, fade)), 0.891f, 2e-3);
        EXPECT_NEAR (std::abs (faded.audio.getSample (c, last - fade)), 0.891f, 2e-3);
        EXPECT_LT (std::abs (faded.audio.getSample (c, last - fade + 1)), 0.891f);
    }

    auto looped = resultWith (audio, true);
    tessilo::finishRender (looped, requestAt (44100.0));
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (std::abs (looped.audio.getSample (c, 0)), 0.891f, 2e-3);
        EXPECT_NEAR (std::abs (looped.audio.getSample (c, last)), 0.891f, 2e-3);
    }
}
} // namespace
