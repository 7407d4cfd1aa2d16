#include "processor/TessiloProcessor.h"
#include "model/Mutate.h"
#include "model/ParameterLayout.h"

namespace tessilo
{
TessiloProcessor::TessiloProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      lockedParameters (defaultLockedParameters()),
      statusMessage (std::make_shared<const juce::String> ("Drop audio from your track on the left to begin.")),
      edits (*this, [this] (int slot, SamplePtr sample) { placeSample (slot, std::move (sample)); },
             [this] (const juce::File& file) -> SamplePtr
             {
                 juce::String error;
                 auto sample = loadSample (file, slotSecondsLimit, error);
                 if (sample == nullptr)
                     setStatus (error, true);
                 return sample;
             })
{
    for (int i = 0; i < slotCount; ++i)
        synth.addVoice (new TakeVoice (playPosition));
    startTimer (50);
}

TessiloProcessor::~TessiloProcessor()
{
    stopTimer();
    // Renders poll threadShouldExit, so an abandoned render returns quickly and the wait never
    // reaches the point where the thread would have to be killed.
    if (renderThread != nullptr)
        renderThread->stopThread (20000);
}

void TessiloProcessor::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
}

bool TessiloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

namespace
{
std::atomic<TessiloProcessor::EditorFactory> editorFactory { nullptr };
}

void TessiloProcessor::setEditorFactory (EditorFactory factory) { editorFactory.store (factory); }

bool TessiloProcessor::hasEditor() const { return editorFactory.load() != nullptr; }

juce::AudioProcessorEditor* TessiloProcessor::createEditor()
{
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

void TessiloProcessor::setStatus (const juce::String& text, bool isError)
{
    std::atomic_store (&statusMessage, std::make_shared<const juce::String> (text));
    statusIsError.store (isError);
    sendChangeMessage();
}

juce::String TessiloProcessor::getStatusMessage() const
{
    return *std::atomic_load (&statusMessage);
}

int TessiloProcessor::getCurrentTake() const
{
    return currentTake >= 0 && currentTake < (int) history.size() ? currentTake : -1;
}

double TessiloProcessor::renderSampleRate() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? rate : 48000.0;
}

void TessiloProcessor::timerCallback()
{
    pollRender();

    const int topDog = juce::roundToInt (parameters.getRawParameterValue (ids::topDog)->load()) - 1;
    if (topDog != lastTopDog)
        updateDetectedKey();
}
} // namespace tessilo
