// The shared ending: where the ends are shaped against the reverb, the tail, the stop check and the label.
#include "engines/EngineFinish.h"
#include "support/AudioMeasures.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

using namespace tessilo;
using testing_support::peakFrom;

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
    EXPECT_TRUE (testing_support::identical (finishTake (dry, plain, rate, "Plain").audio, expected));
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
