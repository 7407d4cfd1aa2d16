#pragma once
// The plug-in's audio processor: owner of everything that lives as long as an instance.
#include "processor/EditHistory.h"
#include "processor/TakePlayback.h"
#include "pool/KeyDetection.h"
#include "pool/SlotPool.h"
#include "render/HistoryEntry.h"
#include "render/RenderThread.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace tessilo
{
class TessiloProcessor : public juce::AudioProcessor,
                         public juce::ChangeBroadcaster,
                         private juce::Timer
{
public:
    TessiloProcessor();
    ~TessiloProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "Vantorel"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** Makes an instance's editor; the plug-in glue provides it, so the processor never depends on the editor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (TessiloProcessor&);
    /** Sets the editor factory of every instance; without one an instance has no editor. */
    static void setEditorFactory (EditorFactory factory);
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Status line
    /** Replaces the status text and error flag, then tells the editor. */
    void setStatus (const juce::String& text, bool isError);
    /** A copy of the current status text. */
    juce::String getStatusMessage() const;
    /** Whether the status reports a failure. */
    bool getStatusIsError() const { return statusIsError.load(); }

    // Readers for the editor
    /** Tempo used for renders: the host's once it has reported one, else 138. */
    double getBpm() const { return bpm.load(); }
    /** True once the host has reported a tempo above 20 bpm. */
    bool isBpmFromHost() const { return bpmFromHost.load(); }
    /** The eight slots; empty pointers for empty slots. */
    const SlotArray& getSlots() const { return slotPool.slots(); }
    /** Every render, newest first. */
    const std::vector<HistoryEntry>& getHistory() const { return history; }
    /** Index of the take loaded for playback, or -1 (checked against the history's size). */
    int getCurrentTake() const;
    /** IDs that Mutate leaves alone. */
    const juce::StringArray& getLockedParameters() const { return lockedParameters; }
    /** Whether Mutate leaves this parameter alone. */
    bool isLocked (const juce::String& id) const { return lockedParameters.contains (id); }
    /** -1 when nothing sounds, else the fraction of the take already played. */
    float getPlayPosition() const { return playPosition.load(); }
    /** How much of the running render is done, 0..1, as its engine reports it; 0 when none runs. */
    float getRenderProgress() const;
    /** True while a render runs or waits to be collected. */
    bool isRendering() const { return renderThread != nullptr; }
    /** The result of the last key detection. */
    DetectedKey getDetectedKey() const { return detectedKey; }

    // Sample pool
    /** Places files into slots from slotIndex on (or the first empty ones for -1); returns how many loaded. */
    int loadFiles (const juce::StringArray& paths, int slotIndex);
    /** Reads one file into slot index, replacing it; false (slot unchanged) on failure. */
    bool loadIntoSlot (int index, const juce::File& file);
    /** Empties a slot. */
    void clearSlot (int index);
    /** Bit i set for every filled slot i. */
    int loadedMask() const { return slotPool.loadedMask(); }

    // Key
    /** Re-detects the key from the top dog or all slots and tells the editor. */
    void updateDetectedKey();
    /** The key in use: the chosen one, else the detected one, else A minor. */
    DetectedKey effectiveKey() const;
    /** The key in use in words, with " (detected)" or the nothing-tonal note in Auto. */
    juce::String keyText() const;

    // Rendering
    /** Starts a render of the current settings unless one is running. */
    void startRender();
    /** The snapshot of everything a render needs, with a fresh seed. */
    RenderRequest makeRenderRequest();
    /** Collects a finished render; true if one was collected. */
    bool pollRender();
    /** Tests and tools: renders use this engine instead of the dispatch when set. */
    void setEngineOverride (EngineFunction engine) { engineOverride = std::move (engine); }
    /** Blocks until the running render (if any) has finished and been collected; for tools and tests. */
    bool waitForRender (int timeoutMs);

    // Playback
    /** Makes this buffer the take (message thread). */
    void setTakeAudio (SharedBuffer audio, double sampleRate);
    /** Makes history entry index the current take, reading it from its WAV. */
    void selectTake (int index);
    /** Removes history entry index from the list (the file stays). */
    void removeTake (int index);
    /** Asks the audio thread to start (true) or stop (false) the preview; with no audio output, says so. */
    void setPreview (bool play);
    /** Whether any device plays the output; the Standalone tells, a host always has one. */
    void setAudioOutputAvailable (bool available);
    bool isAudioOutputAvailable() const { return audioOutputAvailable.load(); }
    /** The status shown while no device plays the output. */
    static juce::String noAudioOutputText();

    // Takes and their recipes
    /** Sets the engine and every parameter of history entry index's recipe, as one undoable step. */
    void restoreSettings (int index);
    /** The same for a recipe read from elsewhere (a dropped take); takeName is for the status. */
    void restoreRecipe (const Recipe& recipe, const juce::String& takeName);
    /** Renders history entry index's recipe again with its seed at the current tempo and key: a new take. */
    void renderAgain (int index);
    /** Renders count Mutates of history entry index's recipe with its locks, one after another. */
    void renderVariations (int index, int count);
    /** Renders waiting for the running one to finish. */
    int getQueuedRenders() const { return (int) queuedRenders.size(); }
    /** Blocks until every running and waiting render has been collected; false on time-out. */
    bool waitForAllRenders (int timeoutMs);

    // Undo
    /** The user's edits, for undo and redo. */
    EditHistory& getEditHistory() { return edits; }
    /** Undoes the user's last edit and says so in the status. */
    void undoEdit();
    /** Redoes the last undone edit and says so in the status. */
    void redoEdit();

    // Mutate and locks
    /** Randomises the selected engine's unlocked controls, then renders. */
    void mutate();
    /** Locks or unlocks one parameter against Mutate. */
    void toggleLock (const juce::String& id);

    juce::AudioProcessorValueTreeState parameters;

private:
    struct QueuedRender
    {
        RenderRequest request;
        juce::StringArray locks;
    };

    void timerCallback() override;
    double renderSampleRate() const;
    void showLoadStatus (const LoadReport& report);
    void collectRender (const RenderOutcome& outcome);
    void launchRender (RenderRequest request, const juce::StringArray& locks);
    void placeSample (int index, SamplePtr sample);
    SlotArray slotsForRecipe (const Recipe& recipe, juce::StringArray& missing) const;

    SlotPool slotPool;
    DetectedKey detectedKey;
    std::atomic<double> bpm { 138.0 };
    std::atomic<bool> bpmFromHost { false };
    juce::StringArray lockedParameters;
    std::vector<HistoryEntry> history;
    int currentTake = -1;
    std::shared_ptr<const juce::String> statusMessage;
    std::atomic<bool> statusIsError { false };
    std::atomic<float> playPosition { -1.0f };
    std::shared_ptr<std::atomic<float>> renderProgress; // the running render's, as its engine reports it
    std::unique_ptr<RenderThread> renderThread;
    juce::Synthesiser synth;
    /** What the message thread last asked of the preview, taken by the next audio block. */
    enum class PreviewCommand { none, play, stop };
    std::atomic<PreviewCommand> previewCommand { PreviewCommand::none };
    std::atomic<bool> audioOutputAvailable { true };
    juce::Random random;
    int lastTopDog = -2;

    EngineFunction engineOverride;
    std::deque<QueuedRender> queuedRenders;
    EditHistory edits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessiloProcessor)
};
} // namespace tessilo
