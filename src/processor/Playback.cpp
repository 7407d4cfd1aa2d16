// The audio callback and the processor's take operations (message thread).
#include "processor/TessiloProcessor.h"

namespace tessilo
{
void TessiloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear(); // does nothing when the buffer is already marked clear

    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (*hostBpm > 20.0)
                {
                    bpm.exchange (*hostBpm);
                    bpmFromHost.exchange (true);
                }

    switch (previewCommand.exchange (PreviewCommand::none))
    {
        case PreviewCommand::play:
            // Straight to the synthesiser rather than into the host's MidiBuffer, which may allocate;
            // 114 / 127 is the velocity a note-on of 0.9 arrives with.
            synth.allNotesOff (0, false);
            synth.noteOn (1, 60, 114.0f / 127.0f);
            break;
        case PreviewCommand::stop:
            synth.allNotesOff (0, true);
            break;
        case PreviewCommand::none:
            break;
    }

    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
}

void TessiloProcessor::setPreview (bool play)
{
    previewCommand.store (play ? PreviewCommand::play : PreviewCommand::stop);
    if (play && ! audioOutputAvailable.load())
        setStatus (noAudioOutputText(), true);
}

void TessiloProcessor::setAudioOutputAvailable (bool available)
{
    if (audioOutputAvailable.exchange (available) && ! available)
        setStatus (noAudioOutputText(), true);
}

juce::String TessiloProcessor::noAudioOutputText()
{
    return "No audio output, so nothing can be heard. Choose a device in Options > Audio/MIDI Settings.";
}

void TessiloProcessor::setTakeAudio (SharedBuffer audio, double sampleRate)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    // Our own reference keeps the old take alive until the end of this function, so its buffer is
    // freed here on the message thread and never by a voice letting go of it on the audio thread.
    juce::SynthesiserSound::Ptr previous = synth.getNumSounds() > 0 ? synth.getSound (0) : nullptr;

    // Sounds first: once the old take is gone no block can start a note on it, and the note-off
    // that follows leaves no voice holding it. Each call holds the synthesiser's lock, so a block
    // never mixes two takes.
    synth.clearSounds();
    synth.allNotesOff (0, false);
    if (audio != nullptr)
        synth.addSound (new TakeSound (std::move (audio), sampleRate));
}

void TessiloProcessor::selectTake (int index)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    if (index < 0 || index >= (int) history.size())
        return;

    currentTake = index;
    const auto entry = history[(size_t) index];

    // Decoded for playback only: the take's analysis is never used, and the buffer is not copied.
    juce::String error;
    double sampleRate = 0.0;
    if (auto audio = loadTakeAudio (entry.file, takeSecondsLimit, sampleRate, error))
    {
        setTakeAudio (std::move (audio), sampleRate);
        setStatus (entry.label, false);
    }
    else
    {
        setStatus (entry.file.existsAsFile() ? error : juce::String ("That file has been moved or deleted"), true);
    }
}

void TessiloProcessor::removeTake (int index)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    if (index < 0 || index >= (int) history.size())
        return;

    history.erase (history.begin() + index);
    if (currentTake >= (int) history.size())
        currentTake = (int) history.size() - 1;

    if (currentTake >= 0)
    {
        selectTake (currentTake);
        return;
    }

    // Nothing left to play. Stopping the voices as well keeps the last reference to the take on
    // this thread instead of leaving it to a voice that would drop it on the audio thread.
    setTakeAudio (nullptr, 0.0);
    sendChangeMessage();
}
} // namespace tessilo
