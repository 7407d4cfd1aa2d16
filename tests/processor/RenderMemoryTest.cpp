// A render that runs out of memory: an error in the status, and the plug-in renders again after.
// The render runs in a child process under a lowered address-space limit, so that what fails is
// that process's allocation, never the test run's.
#include "processor/TessiloProcessor.h"
#include "render/RenderBudget.h"
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
void setPlain (tessilo::TessiloProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

rlim_t currentAddressSpace()
{
    std::ifstream statm ("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE);
}

enum ChildResult { recovered = 0, noTone = 10, noOutOfMemoryError = 11, secondRenderFailed = 12, limitNotSet = 13 };

/** In the child: a 64-bar render at 192 kHz with 128 MB of address space to spare, then one beat. */
int renderOutOfMemoryThenRecover (const juce::File& folder)
{
    tessilo::TessiloProcessor p;
    p.setRateAndBufferSizeDetails (192000.0, 512);
    const auto tone = folder.getChildFile ("tone.wav");
    if (! testing_support::writeWav (tone, testing_support::sine (220.0, 48000.0, 48000, 0.4f), 48000.0) || ! p.loadIntoSlot (0, tone))
        return noTone;
    setPlain (p, "engine", 0.0f);
    setPlain (p, "texLength", 8.0f); // 64 bars: about 170 MB for each stereo buffer at this rate

    rlimit previous {};
    getrlimit (RLIMIT_AS, &previous);
    rlimit lowered = previous;
    lowered.rlim_cur = currentAddressSpace() + (rlim_t) 128 * 1024 * 1024;
    if (setrlimit (RLIMIT_AS, &lowered) != 0)
        return limitNotSet;
    p.startRender();
    p.waitForRender (120000);
    setrlimit (RLIMIT_AS, &previous);
    if (! p.getStatusIsError() || ! p.getStatusMessage().startsWith ("Not enough memory"))
        return noOutOfMemoryError;

    setPlain (p, "texLength", 0.0f);
    p.startRender();
    p.waitForRender (120000);
    if (p.getStatusIsError() || ! p.getStatusMessage().startsWith ("Rendered") || p.getHistory().size() != 1)
        return secondRenderFailed;
    return recovered;
}

TEST (RenderMemory, ARenderThatRunsOutOfMemoryIsAnErrorAndThePluginRendersAgain)
{
    if (testing_support::sanitizerBuild())
        GTEST_SKIP() << "the sanitizer needs more address space than any limit would leave";

    testing_support::TempFolder temp;
    tessilo::setRendersFolderOverride (temp.file ("renders"));
    const pid_t child = fork();
    if (child == 0)
        _exit (renderOutOfMemoryThenRecover (temp.folder));

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            FAIL() << "the child hung";
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    tessilo::setRendersFolderOverride ({});
    ASSERT_TRUE (WIFEXITED (status)) << "the child died of signal " << WTERMSIG (status);
    EXPECT_EQ (WEXITSTATUS (status), recovered) << "see ChildResult";
}

TEST (RenderMemory, ARequestBeyondTheBudgetIsRefusedUpFront)
{
    tessilo::RenderRequest request;
    request.engine = 1;
    request.params["morLength"] = 8.0f; // 64 bars
    request.bpm = 20.0;
    request.sampleRate = 384000.0;
    auto source = std::make_shared<tessilo::Sample>();
    source->audio.setSize (2, 60 * 48000);
    source->sampleRate = 48000.0;
    for (auto& slot : request.slots)
        slot = source;

    // 768 s of stereo at 384 kHz, held several times over, and eight 60 s sources resampled.
    const auto needed = tessilo::estimateRenderBytes (request);
    EXPECT_GT (needed, (juce::int64) 8 << 30);
    if (needed > tessilo::renderMemoryBudget())
    {
        EXPECT_TRUE (tessilo::checkRenderBudget (request).startsWith ("Not enough memory for this render: it needs about "));
    }

    tessilo::RenderThread thread (request, [] (const tessilo::RenderRequest&) -> tessilo::RenderResult
    {
        ADD_FAILURE() << "the engine ran";
        return {};
    });
    if (needed > tessilo::renderMemoryBudget())
    {
        thread.startThread();
        ASSERT_TRUE (thread.waitForThreadToExit (10000));
        const auto outcome = thread.takeOutcome();
        ASSERT_NE (outcome, nullptr);
        EXPECT_TRUE (outcome->result.error.startsWith ("Not enough memory")) << outcome->result.error;
    }
}
} // namespace
