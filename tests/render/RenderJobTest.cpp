// The one render job both front ends run, and the render thread that hands its outcome over whole.
#include "render/RenderFiles.h"
#include "render/RenderThread.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
using tessilo::RenderOutcome;
using tessilo::RenderRequest;
using tessilo::RenderResult;

// The tests below count on the fixed 4800 frames, and on an amplitude of 0 giving a take that
// finishing refuses as silent. The label ends up in the default file name, as in "Job - 138
// bpm.wav".
RenderResult sineNamed (const juce::String& label, double rate, float amplitude = 0.3f)
{
    RenderResult r;
    r.audio = testing_support::sine (300.0, rate, 4800, amplitude);
    r.label = label;
    return r;
}

class RenderJob : public ::testing::Test
{
protected:
    // Default renders land inside the test's own temporary folder, so they stay out of the user's
    // folder and the count below can find them.
    void SetUp() override { tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders")); }
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    // Searches subfolders too, so it sees files in the renders folder as well as one written
    // straight to a given path.
    int wavsWritten() const { return (int) temp.folder.findChildFiles (juce::File::findFiles, true, "*.wav").size(); }

    testing_support::TempFolder temp;
};

TEST_F (RenderJob, FinishesWritesAndReportsOrStopsWithoutAFile)
{
    enum class Engine { sine, silent, failing };
    const struct Case
    {
        const char* what;
        Engine engine;
        bool writeFile;
        bool ownName;
        int stopAtAsk;          // 1: after the engine, 2: before the file, 0: never
        const char* fileName;   // nullptr: no file
        const char* error;
        bool abandoned;
        bool finished;          // the audio came back finished (peak 0.891)
    } cases[] = {
        { "into today's renders folder", Engine::sine, true, false, 0, "Job - 138 bpm.wav", "", false, true },
        { "into the file it is given", Engine::sine, true, true, 0, "own.wav", "", false, true },
        { "measuring only", Engine::sine, false, false, 0, nullptr, "", false, true },
        { "the engine's message, unfinished", Engine::failing, true, false, 0, nullptr, "Job needs a sample in slot 1", false, false },
        { "the finishing's message", Engine::silent, true, false, 0, nullptr, "That came out silent. Try another position or source.", false, false },
        { "stopped after the engine", Engine::sine, true, false, 1, nullptr, "", true, false },
        { "stopped before the file", Engine::sine, true, false, 2, nullptr, "", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The rows share one temporary folder and earlier files stay in it, so each row checks the
        // difference and not the total.
        const int before = wavsWritten();
        tessilo::RenderJob job;
        job.request.sampleRate = 44100.0;
        job.writeFile = c.writeFile;
        job.engine = [&c] (const RenderRequest& q)
        {
            auto r = sineNamed ("Job", q.sampleRate, c.engine == Engine::silent ? 0.0f : 0.3f);
            // Replaces the whole result, leaving no audio and the message as its error, the way an
            // engine refuses a request.
            if (c.engine == Engine::failing)
                r = { {}, {}, "Job needs a sample in slot 1", false };
            return r;
        };
        const auto own = temp.file ("own.wav");
        // Set only for the row that names its file; the other rows leave the job to choose the
        // path itself.
        if (c.ownName)
            job.fileFor = [own] (const RenderResult&, const RenderRequest&) { return own; };
        int asks = 0;
        // Counts the times the job asks whether to stop and says yes on the chosen one. With 2,
        // the first ask gets no and the second yes; 0 never matches, as the count starts at 1.
        // Adding or moving an ask inside the job shifts which stage these rows stop at.
        const auto outcome = tessilo::runRenderJob (job, [&] { return ++asks == c.stopAtAsk; });

        EXPECT_EQ (outcome.result.error, c.error);
        EXPECT_EQ (outcome.abandoned, c.abandoned);
        EXPECT_EQ (outcome.sampleRate, 44100.0);
        EXPECT_EQ (outcome.file == juce::File(), c.fileName == nullptr);
        EXPECT_EQ (wavsWritten() - before, c.fileName == nullptr ? 0 : 1);
        if (c.fileName != nullptr)
        {
            EXPECT_EQ (outcome.file.getFileName(), c.fileName);
            double rate = 0.0;
            // Reads the file back, so the length and rate are those on disk and not just those in
            // the outcome.
            EXPECT_EQ (testing_support::readAudio (outcome.file, &rate).getNumSamples(), 4800);
            EXPECT_EQ (rate, 44100.0);
        }
        // The failing and early-stopped rows return an empty buffer, where measuring 4800 frames
        // would run out of range.
        const float peak = outcome.result.audio.getNumSamples() > 0 ? outcome.result.audio.getMagnitude (0, 4800) : 0.0f;
        // A job stopped before the file keeps its finished audio, while one stopped right after
        // the engine must come back empty. The silent and failing rows match neither branch, so
        // their audio is not checked.
        if (c.finished)
        {
            EXPECT_EQ (peak, 0.891f);
        }
        else if (c.engine == Engine::sine)
        {
            EXPECT_EQ (outcome.result.audio.getNumSamples(), 0) << "an abandoned render keeps nothing";
        }
    }
}

TEST_F (RenderJob, ThreadHandsTheOutcomeOverOnceWhenItIsDone)
{
    // The engine holds its own share of the flag, so the flag outlives whichever side lets go
    // first.
    auto release = std::make_shared<std::atomic<bool>> (false);
    tessilo::RenderRequest request;
    tessilo::RenderThread thread (request, [release] (const RenderRequest& q)
    {
        // Holds the engine until the test releases it. The exit check lets the thread end even if
        // the test leaves early.
        while (! release->load() && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
        return sineNamed ("Handed", q.sampleRate);
    });
    thread.startThread();

    juce::Thread::sleep (20);
    EXPECT_EQ (thread.takeOutcome(), nullptr) << "nothing to take while the engine runs";

    release->store (true);
    std::unique_ptr<RenderOutcome> outcome;
    // Polls for at least 10 s before giving up, so a slow machine does not fail the test, and
    // stops at the first outcome, since a second take would return null.
    for (int i = 0; i < 10000 && outcome == nullptr; ++i)
    {
        outcome = thread.takeOutcome();
        juce::Thread::sleep (1);
    }
    ASSERT_NE (outcome, nullptr);
    EXPECT_EQ (outcome->result.label, "Handed");
    EXPECT_TRUE (outcome->file.existsAsFile());
    EXPECT_EQ (thread.takeOutcome(), nullptr) << "taken once";
}

TEST_F (RenderJob, ThreadDestroyedMidRenderWritesNothing)
{
    {
        // The inner braces destroy the thread before the files are counted. Its engine loop ends
        // only once the thread is told to exit, so the destructor has to do that and wait.
        tessilo::RenderThread thread ({}, [] (const RenderRequest& q)
        {
            while (! juce::Thread::currentThreadShouldExit()) // a long render that polls as engines do
                juce::Thread::sleep (1);
            return sineNamed ("Abandoned", q.sampleRate);
        });
        thread.startThread();
        juce::Thread::sleep (20);
    }
    EXPECT_EQ (wavsWritten(), 0);
}
} // namespace
