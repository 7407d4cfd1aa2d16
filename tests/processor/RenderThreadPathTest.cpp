// The whole render path through the processor, driven by engines the tests supply.
#include "processor/HostName.h"
#include "processor/TessiloProcessor.h"
#include "engines/Engines.h"
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace ids = tessilo::ids;

namespace
{
using tessilo::RenderRequest;
using tessilo::RenderResult;
using tessilo::TessiloProcessor;

const juce::String renderedSuffix = ". Drag it into your DAW, or play note 60."; // the tests run in no host

// The sine is well above silence because an all-zero take is turned into an error. The default
// 4800 frames last 0.1 s at 48 kHz.
RenderResult sineResult (const juce::String& label, double rate, int frames = 4800)
{
    RenderResult r;
    r.audio = testing_support::sine (300.0, rate, frames, 0.4f);
    r.label = label;
    return r;
}

/** An engine that returns a short sine named label at the request's rate. */
tessilo::EngineFunction sineEngine (const juce::String& label)
{
    return [label] (const RenderRequest& q) { return sineResult (label, q.sampleRate); };
}

class RenderPath : public ::testing::Test
{
protected:
    // The override is global, so TearDown resets it. GoogleTest runs TearDown even when an ASSERT
    // has left the test body early.
    void SetUp() override { tessilo::setRendersFolderOverride (temp.folder); }
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    // Searches subfolders because takes are written to a day folder below the root. It counts
    // whatever files are there, not just renders.
    int filesWritten() const { return (int) temp.folder.findChildFiles (juce::File::findFiles, true, "*").size(); }

    testing_support::TempFolder temp;
};

TEST_F (RenderPath, OneRenderAtATimeThenTheTakeIsCollected)
{
    TessiloProcessor p;
    // The flags are shared with the engine's lambda because they are declared after p: if an
    // ASSERT leaves the test early, they go out of scope while the render thread may still be
    // reading them.
    auto release = std::make_shared<std::atomic<bool>> (false);
    auto calls = std::make_shared<std::atomic<int>> (0);
    p.setEngineOverride ([release, calls] (const RenderRequest& q)
    {
        ++*calls;
        // Holds the render open until the test releases it. The exit check lets the processor's
        // destructor end the thread if the test stops before that.
        while (! release->load() && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
        return sineResult ("Gate take", q.sampleRate);
    });

    p.startRender();
    EXPECT_EQ (p.getStatusMessage(), "Rendering...");
    EXPECT_FALSE (p.getStatusIsError());
    EXPECT_TRUE (p.isRendering());

    // A marker text: had the second startRender done anything visible, it would have replaced this
    // with "Rendering...".
    p.setStatus ("probe", false);
    p.startRender(); // ignored while the first runs: not even the status changes
    EXPECT_EQ (p.getStatusMessage(), "probe");
    // False means that there was no finished render to collect.
    EXPECT_FALSE (p.pollRender());

    release->store (true);
    ASSERT_TRUE (p.waitForRender (10000));
    EXPECT_FALSE (p.isRendering());
    // Still one call after the first take is in, so the ignored request was not queued for later
    // either.
    EXPECT_EQ (calls->load(), 1);
    EXPECT_EQ (p.getStatusMessage(), "Rendered Gate take" + renderedSuffix);
    EXPECT_FALSE (p.getStatusIsError());

    ASSERT_EQ (p.getHistory().size(), 1u);
    const auto& entry = p.getHistory()[0];
    EXPECT_EQ (entry.label, "Gate take");
    EXPECT_EQ (entry.overview.size(), 256u);
    // The processor was not prepared, so it renders at 48000 Hz, and 4800 / 48000 gives 0.1 s.
    EXPECT_DOUBLE_EQ (entry.seconds, 0.1);
    EXPECT_TRUE (entry.file.existsAsFile());
    // The file name is made of the engine's label and the tempo, here the 138 bpm used without a
    // host.
    EXPECT_EQ (entry.file.getFileName(), "Gate take - 138 bpm.wav");
    EXPECT_EQ (p.getCurrentTake(), 0);
    EXPECT_EQ (filesWritten(), 1);

    // Idle again: the next Render starts at once.
    p.startRender();
    // The gate stays released, so this second take runs straight through.
    EXPECT_TRUE (p.isRendering());
    ASSERT_TRUE (p.waitForRender (10000));
    EXPECT_EQ (p.getHistory().size(), 2u);
}

TEST_F (RenderPath, RequestSnapshotAndRenderRate)
{
    // A prepared rate of 0 stands for a processor that no host has prepared, which must fall back
    // to 48000 Hz.
    struct Case { double preparedRate; double expectedRate; };
    for (const auto& c : { Case { 0.0, 48000.0 }, Case { 44100.0, 44100.0 } })
    {
        SCOPED_TRACE (c.preparedRate);
        TessiloProcessor p;
        if (c.preparedRate > 0.0)
            p.setRateAndBufferSizeDetails (c.preparedRate, 512);

        // Written on the render thread and read here only after waitForRender has returned true,
        // so the two threads do not touch it at the same time.
        auto seen = std::make_shared<RenderRequest>();
        p.setEngineOverride ([seen] (const RenderRequest& q) { *seen = q; return sineResult ("Rate", q.sampleRate); });
        p.startRender();
        ASSERT_TRUE (p.waitForRender (10000));

        EXPECT_EQ (seen->sampleRate, c.expectedRate);
        EXPECT_EQ (seen->bpm, 138.0);
        double fileRate = 0.0;
        // The file is read back to check that the rate in its header is the rate the engine was
        // given, not just the rate in the request.
        const auto back = testing_support::readAudio (p.getHistory()[0].file, &fileRate);
        EXPECT_EQ (fileRate, c.expectedRate);
        // The length follows from the rate: the same 4800 frames last 0.1 s at 48000 Hz but about
        // 0.109 s at 44100 Hz.
        EXPECT_DOUBLE_EQ (p.getHistory()[0].seconds, 4800.0 / c.expectedRate);
    }

    // Every ranged parameter travels as its plain value; each request draws a new seed.
    TessiloProcessor p;
    auto* engine = p.parameters.getParameter (ids::engine);
    engine->setValueNotifyingHost (engine->convertTo0to1 (3.0f));
    const auto first = p.makeRenderRequest();
    const auto second = p.makeRenderRequest();
    // Equal counts show that no parameter was left out of the request.
    EXPECT_EQ (first.params.size(), (size_t) p.getParameters().size());
    EXPECT_EQ (first.param (ids::engine), 3.0f);
    EXPECT_EQ (first.engine, 3);
    EXPECT_NE (first.seed, second.seed);
    // Tonic 9 counted from C is A, so with empty slots the request carries A minor, the key used
    // when nothing tonal is loaded.
    EXPECT_EQ (first.keyTonic, 9);
    EXPECT_TRUE (first.keyMinor);
}

TEST (RenderDispatch, EngineValuesPickTheirEngineAndAnythingElseIsTexture)
{
    // With empty slots every engine answers with its own message, which identifies it.
    RenderRequest q;
    using Fn = RenderResult (*) (const RenderRequest&);
    // The expected engine is called directly with the same request, and its answer is compared
    // with what dispatchEngine returns.
    struct Case { int engine; Fn expected; };
    const Case cases[] = { { 0, tessilo::renderTexture }, { 1, tessilo::renderMorph },  { 2, tessilo::renderImpact },
                           { 3, tessilo::renderSlicer },  { 4, tessilo::renderArp },    { -1, tessilo::renderTexture },
                           { 5, tessilo::renderTexture }, { 99, tessilo::renderTexture } };

    juce::StringArray messages;
    // Equal messages would collapse into one entry, so five entries prove that a message
    // identifies its engine. Without that the comparisons below could pass for the wrong engine.
    for (Fn f : { tessilo::renderTexture, tessilo::renderMorph, tessilo::renderImpact, tessilo::renderSlicer, tessilo::renderArp })
        messages.addIfNotAlreadyThere (f (q).error);
    ASSERT_EQ (messages.size(), 5) << "the engines' messages must tell them apart";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.engine);
        q.engine = c.engine;
        const auto got = tessilo::dispatchEngine (q);
        const auto want = c.expected (q);
        EXPECT_EQ (got.error, want.error);
        EXPECT_EQ (got.label, want.label);
    }
}

TEST_F (RenderPath, HistoryKeepsTheNewest30NewestFirst)
{
    TessiloProcessor p;
    auto counter = std::make_shared<std::atomic<int>> (0);
    // The counter numbers the takes in the order they are rendered, from Take 0 to Take 30. The
    // 480 frames keep the 31 renders short.
    p.setEngineOverride ([counter] (const RenderRequest& q)
                         { return sineResult ("Take " + juce::String (counter->fetch_add (1)), q.sampleRate, 480); });

    for (int i = 0; i < 31; ++i)
    {
        p.startRender();
        ASSERT_TRUE (p.waitForRender (10000));
    }

    const auto& history = p.getHistory();
    ASSERT_EQ (history.size(), 30u);
    // Index 0 holds Take 30 and index 29 holds Take 1, so Take 0, the oldest, is the one that was
    // dropped.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (history[(size_t) i].label, "Take " + juce::String (30 - i));
    EXPECT_EQ (p.getCurrentTake(), 0);
    EXPECT_EQ (p.getStatusMessage(), "Rendered Take 30" + renderedSuffix);
    EXPECT_EQ (filesWritten(), 31); // dropping an entry never deletes its file
}

TEST_F (RenderPath, TheRunningRendersProgressIsWhatItsEngineReports)
{
    TessiloProcessor p;
    auto release = std::make_shared<std::atomic<bool>> (false);
    p.setEngineOverride ([release] (const RenderRequest& q)
    {
        // Reports once and then blocks, so the value stands still while the test reads it.
        q.reportProgress (0.4f);
        while (! release->load() && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
        return sineResult ("Half take", q.sampleRate);
    });
    EXPECT_EQ (p.getRenderProgress(), 0.0f);
    p.startRender();
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // The loop only sleeps and runs no messages, so the progress must be readable directly while
    // the render thread works. If the deadline passes, the check below fails instead of the test
    // hanging.
    while (p.getRenderProgress() < 0.4f && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    EXPECT_EQ (p.getRenderProgress(), 0.4f);
    release->store (true);
    ASSERT_TRUE (p.waitForRender (10000));
    EXPECT_EQ (p.getRenderProgress(), 0.0f) << "nothing runs once the take is collected";
}

TEST_F (RenderPath, TheStatusAfterARenderNamesTheHostItRunsIn)
{
    TessiloProcessor p;
    p.setEngineOverride (sineEngine ("Boom take"));
    // The simulated host is global and has to stay set until the take is collected. It is cleared
    // straight after, since other tests expect the wording for no host.
    tessilo::simulateHostForTesting (juce::PluginHostType::Ardour);
    p.startRender();
    ASSERT_TRUE (p.waitForRender (10000));
    tessilo::simulateHostForTesting (std::nullopt);
    EXPECT_EQ (p.getStatusMessage(), "Rendered Boom take. Drag it into Ardour, or play note 60.");
}

TEST_F (RenderPath, FailuresLeaveHistoryAndTakeAsTheyWere)
{
    TessiloProcessor p;
    // Needed for the end of the test, which plays the take through processBlock. It also makes
    // 48000 Hz the render rate, so the take plays back without resampling.
    p.prepareToPlay (48000.0, 512);
    p.setEngineOverride (sineEngine ("Good"));
    p.startRender();
    ASSERT_TRUE (p.waitForRender (10000));
    const auto goodFile = p.getHistory()[0].file;

    // A plain file where the renders folder should be makes creating the day folder below it fail.
    // It lies inside temp, so filesWritten counts it too.
    const auto notAFolder = temp.file ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto dayFolder = notAFolder.getChildFile (juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));

    struct Case
    {
        const char* name;
        tessilo::EngineFunction engine;
        juce::File folder;
        juce::String message;
    };
    // The three cases fail at different stages: in the engine, in the check of its audio, and when
    // the file is written. The silent one clears its buffer because setSize alone leaves the
    // samples undefined.
    const Case cases[] = {
        { "engine error", [] (const RenderRequest&) { RenderResult r; r.error = "Nothing to render."; return r; },
          temp.folder, "Nothing to render." },
        { "silent", [] (const RenderRequest&) { RenderResult r; r.audio.setSize (2, 4800); r.audio.clear(); r.label = "Quiet"; return r; },
          temp.folder, "That came out silent. Try another position or source." },
        { "unwritable folder", sineEngine ("Blocked"), notAFolder, "Couldn't create " + dayFolder.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one processor, so the good take has to survive them one after another.
        // TearDown resets the last override.
        tessilo::setRendersFolderOverride (c.folder);
        p.setEngineOverride (c.engine);
        p.startRender();
        ASSERT_TRUE (p.waitForRender (10000));

        EXPECT_FALSE (p.isRendering());
        EXPECT_EQ (p.getStatusMessage(), c.message);
        EXPECT_TRUE (p.getStatusIsError());
        ASSERT_EQ (p.getHistory().size(), 1u);
        EXPECT_EQ (p.getHistory()[0].label, "Good");
        EXPECT_EQ (p.getCurrentTake(), 0);
        EXPECT_EQ (filesWritten(), 2); // the good render and the plain file
    }

    // The good take still plays: note 60 at full velocity gives back the file's samples.
    const auto written = testing_support::readAudio (goodFile);
    // 512 of the take's 4800 frames are enough, and the note starts at sample 0, so both buffers
    // can be compared index by index.
    juce::AudioBuffer<float> out (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    p.processBlock (out, midi);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (out.getSample (0, i), written.getSample (0, i), 1.0e-6) << i;
}

TEST_F (RenderPath, DestroyingDuringARenderReturnsPromptlyWithoutAFile)
{
    auto started = std::make_shared<std::atomic<bool>> (false);
    auto p = std::make_unique<TessiloProcessor>();
    p->setEngineOverride ([started] (const RenderRequest& q)
    {
        started->store (true);
        // This engine ends only when its thread is asked to exit, so the destructor has to make
        // that request itself.
        while (! juce::Thread::currentThreadShouldExit()) // a long render that polls as engines do
            juce::Thread::sleep (1);
        return sineResult ("Abandoned", q.sampleRate);
    });
    p->startRender();
    // Without this wait the processor could be destroyed before the engine is running, and the
    // test would prove nothing about a render in progress.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([started] { return started->load(); }, 10000));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 5000.0); // far from the 20 s kill
    // The engine does return valid audio once it is told to stop, yet that result must not reach
    // the disk.
    EXPECT_EQ (filesWritten(), 0);
}
} // namespace
