// The message, render and audio threads meeting in one processor: renders collected while a take
// plays, takes swapped and removed under the playing voices, the status read from another thread,
// and the processor destroyed in the middle of a render. Run under ThreadSanitizer by
// scripts/sanitizers.sh tsan; in a normal build it checks what the threads produce.
#include "ProcessorDriving.h"
#include "render/RenderFiles.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;

namespace
{
using namespace processor_driving;
using tessilo::TessiloProcessor;

class Threads : public ::testing::Test
{
protected:
    void SetUp() override { tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders")); }
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    /** Waits, with the message loop running (the processor's timer collects), until idle. */
    static bool collect (TessiloProcessor& p)
    {
        return testing_support::runMessageLoopUntil ([&p] { return ! p.isRendering(); }, 60000);
    }

    testing_support::TempFolder temp;
};

TEST_F (Threads, RendersTakeSwapsAndStatusReadsMeetWhilePlaying)
{
    TessiloProcessor p;
    p.prepareToPlay (48000.0, 128);
    prepareRender (p, temp.folder, 0, 0); // one-beat renders

    std::atomic<bool> reading { true };
    std::atomic<int> statusReads { 0 };
    std::thread reader ([&] // an editor-like reader off the message thread
    {
        while (reading.load())
        {
            if (p.getStatusMessage().isNotEmpty() && p.getPlayPosition() <= 1.0f && p.getBpm() > 0.0)
                statusReads.fetch_add (1);
            std::this_thread::yield();
        }
    });

    AudioThread audio (p, 128);
    const int engines[] = { 0, 3, 4, 2, 1, 0, 3, 4 };
    int rendered = 0;
    for (int round = 0; round < 8; ++round)
    {
        setPlain (p, ids::engine, (float) engines[round]);
        p.startRender();
        p.setPreview (true);
        ASSERT_TRUE (collect (p)) << "round " << round;
        if (! p.getStatusIsError())
            ++rendered;
        p.setPreview (round % 2 == 0);
        if (p.getHistory().size() > 1)
            p.selectTake ((int) p.getHistory().size() - 1); // swap under the playing voices
        if (round == 5)
            p.removeTake (0);
        testing_support::runMessageLoopUntil ([] { return false; }, 20);
    }
    audio.stop();
    reading.store (false);
    reader.join();

    EXPECT_EQ (rendered, 8) << p.getStatusMessage();
    EXPECT_EQ (p.getHistory().size(), 7u);
    EXPECT_TRUE (audio.allFinite.load());
    EXPECT_GT (audio.loudBlocks.load(), 0) << "the takes were heard while the renders ran";
    EXPECT_GT (statusReads.load(), 0);
}

// The host stops processing, then destroys the instance while a 64-bar render runs: the render gives
// up, nothing is written, and the destructor returns long before the 20 s after which JUCE would
// kill the thread. One row per engine: each has its own points where it gives up.
TEST_F (Threads, DestroyedDuringALongRenderOfEachEngineReturnsPromptly)
{
    for (int engine = 0; engine < 5; ++engine)
    {
        SCOPED_TRACE (engine);
        auto p = std::make_unique<TessiloProcessor>();
        p->prepareToPlay (48000.0, 256);
        prepareRender (*p, temp.folder, engine, 8); // 64 bars
        {
            AudioThread audio (*p, 256);
            p->startRender();
            ASSERT_TRUE (p->isRendering());
            // Well inside the render: the fastest 64-bar takes here end in under 200 ms on many threads.
            juce::Thread::sleep (40);
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        const double bound = 19.0; // everything runs many times slower; still before the kill
#else
        const double bound = 10.0;
#endif
        EXPECT_LT (seconds, bound) << "the render thread would have been killed at 20 s";
    }
    EXPECT_TRUE (temp.folder.getChildFile ("renders").findChildFiles (juce::File::findFiles, true, "*.wav").isEmpty())
        << "an abandoned render writes no file";
}
} // namespace
