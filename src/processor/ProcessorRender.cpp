// The processor's side of rendering: the snapshot, starting the thread and collecting its result.
#include "processor/HostName.h"
#include "processor/TessiloProcessor.h"

namespace tessilo
{
RenderRequest TessiloProcessor::makeRenderRequest()
{
    RenderRequest request;

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            request.params[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());

    request.engine = request.choice (ids::engine);
    request.sampleRate = renderSampleRate();
    request.bpm = bpm.load();

    const auto key = effectiveKey();
    request.keyTonic = key.tonic >= 0 && key.tonic < 12 ? key.tonic : 9;
    request.keyMinor = key.tonic >= 0 && key.tonic < 12 ? key.minor : true;

    request.slots = slotPool.slots();
    request.seed = (juce::uint64) random.nextInt64(); // two draws: high 32 bits first
    // The render's helpers leave a core free and yield to playback and the host.
    request.parallelism = { defaultRenderThreads(), true };
    return request;
}

void TessiloProcessor::startRender()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    if (renderThread != nullptr)
        return;
    launchRender (makeRenderRequest(), lockedParameters);
}

void TessiloProcessor::launchRender (RenderRequest request, const juce::StringArray& locks)
{
    if (renderThread != nullptr)
    {
        queuedRenders.push_back ({ std::move (request), locks });
        return;
    }
    request.progress = renderProgress = std::make_shared<std::atomic<float>> (0.0f);
    renderThread = std::make_unique<RenderThread> (std::move (request), engineOverride, locks);
    renderThread->startThread();
    setStatus ("Rendering...", false);
}

float TessiloProcessor::getRenderProgress() const
{
    return renderThread != nullptr && renderProgress != nullptr ? renderProgress->load() : 0.0f;
}

bool TessiloProcessor::pollRender()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    if (renderThread == nullptr)
        return false;
    const auto outcome = renderThread->takeOutcome();
    if (outcome == nullptr)
        return false;

    renderThread.reset(); // it exits right after handing the outcome over
    collectRender (*outcome);

    // Whatever became of this one, the next waiting render starts now.
    if (! queuedRenders.empty())
    {
        auto next = std::move (queuedRenders.front());
        queuedRenders.pop_front();
        launchRender (std::move (next.request), next.locks);
    }
    return true;
}

void TessiloProcessor::collectRender (const RenderOutcome& outcome)
{
    const auto& result = outcome.result;
    if (outcome.abandoned)
        return;
    if (result.error.isNotEmpty())
    {
        setStatus (result.error, true);
        return;
    }

    HistoryEntry entry;
    entry.file = outcome.file;
    entry.label = result.label;
    entry.overview = makeOverview (result.audio);
    entry.seconds = result.audio.getNumSamples() / outcome.sampleRate;
    entry.recipe = std::make_shared<const Recipe> (outcome.recipe);

    history.insert (history.begin(), std::move (entry));
    if (history.size() > (size_t) historyCap)
        history.resize ((size_t) historyCap);
    currentTake = 0;

    setTakeAudio (std::make_shared<const juce::AudioBuffer<float>> (result.audio), outcome.sampleRate);
    setStatus (renderedText (result.label, hostName()), false);
}

// Polls for the outcome rather than waiting on messages, so it works from the message thread with
// no message loop running (tools, tests). Returns false only when the time-out passed first.
bool TessiloProcessor::waitForRender (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (renderThread != nullptr && ! pollRender())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace tessilo
