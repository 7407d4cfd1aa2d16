// The shared ending: where the ends are shaped against the reverb, the tail, the stop check and the label.
#include "engines/EngineFinish.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
constexpr double rate = 48000.0;

/** A finish with plenty of space whose ends are cut to silence over the last quarter. */
EngineFinish silencingEnd (bool ringsOut)
{
    EngineFinish finish;
    finish.space = 0.8f;
    finish.ringsOut = ringsOut;
    finish.shapeEnds = [] (Buffer& audio)
    {
        const int n = audio.getNumSamples();
        audio.clear (n - n / 4, n / 4);
    };
    return finish;
}

float peakFrom (const Buffer& audio, int start)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < audio.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (audio.getSample (c, i)));
    return peak;
}
} // namespace

TEST (EngineFinish, ARingingReverbFollowsTheShapedEndsAndAContainedOneComesBeforeThem)
{
    const int n = 24000;
    const auto dry = testing_support::noise (n, 0.5f);

    // Ringing out: the ends are silenced first, so the reverb sounds there and past the end.
    const auto ringing = finishTake (dry, silencingEnd (true), rate, "Ringing");
    EXPECT_TRUE (ringing.error.isEmpty());
    EXPECT_EQ (ringing.label, "Ringing");
    EXPECT_GT (ringing.audio.getNumSamples(), n);
    EXPECT_GT (peakFrom (ringing.audio, n - n / 8), 1.0e-3f);

    // Contained: the length stays and the silenced ends come last.
    const auto contained = finishTake (dry, silencingEnd (false), rate, "Contained");
    EXPECT_EQ (contained.audio.getNumSamples(), n);
    EXPECT_EQ (peakFrom (contained.audio, n - n / 4), 0.0f);
    EXPECT_GT (peakFrom (contained.audio, 0), 0.1f);

    // Without space the dry sound passes through a neutral tone unchanged.
    auto plain = silencingEnd (false);
    plain.withSpace = false;
    auto expected = dry;
    expected.clear (n - n / 4, n / 4);
    const auto passed = finishTake (dry, plain, rate, "Plain");
    ASSERT_EQ (passed.audio.getNumSamples(), n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (passed.audio.getSample (c, i), expected.getSample (c, i));
}

TEST (EngineFinish, AStoppedRenderGivesTheStopMessageAndNoAudio)
{
    struct Stopped final : juce::Thread
    {
        Stopped() : juce::Thread ("stopped finish") {}
        void run() override
        {
            signalThreadShouldExit();
            result = finishTake (testing_support::noise (4800), EngineFinish {}, rate, "Never");
        }
        RenderResult result;
    } thread;
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
    EXPECT_EQ (thread.result.error, "The render was stopped.");
    EXPECT_EQ (thread.result.audio.getNumSamples(), 0);
    EXPECT_TRUE (thread.result.label.isEmpty());
}
