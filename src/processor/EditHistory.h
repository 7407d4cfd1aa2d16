#pragma once
// Undo and redo of the user's own edits: parameter gestures from the editor, Mutate, restored
// settings, slot loads and clears. Host automation and state restores are never recorded.
#include "pool/Sample.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <deque>
#include <functional>
#include <set>

namespace tessilo
{
class EditHistory : private juce::AudioProcessorParameter::Listener
{
public:
    /** Puts a sample (or nothing) into a slot without recording it. */
    using PlaceSample = std::function<void (int slot, SamplePtr sample)>;
    /** Loads a file again for a slot edit whose sample is no longer kept in memory; null when it can't. */
    using ReloadSample = std::function<SamplePtr (const juce::File& file)>;

    EditHistory (juce::AudioProcessor& processor, PlaceSample place, ReloadSample reload);
    ~EditHistory() override;

    /** Runs edit, which sets parameters, and keeps what it changed as one step named name. */
    void recordParameterEdit (const juce::String& name, const std::function<void()>& edit);
    /** Keeps a slot change that has already been made as a step, or as part of the open step. */
    void recordSlotEdit (int slot, const SamplePtr& before, const SamplePtr& after);
    /** Everything recorded until the matching endStep is one step named name. */
    void beginStep (const juce::String& name);
    void endStep();

    /** Undoes the last step; false when there is none. */
    bool undo();
    /** Redoes the last undone step; false when there is none. */
    bool redo();
    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }
    juce::String getUndoDescription() const { return undoManager.getUndoDescription(); }
    juce::String getRedoDescription() const { return undoManager.getRedoDescription(); }
    /** Forgets every step (a host restoring a state starts a new history). */
    void clear();

    /** Steps always kept, however large they are. */
    static constexpr int stepsKept = 100;
    /** Bytes of audio that replaced or cleared slots may keep in memory for their undo; beyond it, undo reloads the file. */
    static constexpr size_t keptAudioBytes = (size_t) 128 << 20;
    /** Audio bytes kept in memory for slot undo now. */
    size_t getKeptAudioBytes() const { return keptBytes; }

private:
    class ParameterStep;
    class SlotStep;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override;
    std::vector<float> currentValues() const;
    void recordDifference (const juce::String& name, const std::vector<float>& before);
    void startStepIfNone (const juce::String& name);
    void keep (const SamplePtr& sample);

    juce::AudioProcessor& processor;
    PlaceSample place;
    ReloadSample reload;
    juce::UndoManager undoManager { 2 * stepsKept, stepsKept };
    std::set<int> openGestures;
    std::vector<float> gestureStart;
    int stepDepth = 0;
    bool applying = false;
    std::deque<SamplePtr> kept;
    size_t keptBytes = 0;
};
} // namespace tessilo
