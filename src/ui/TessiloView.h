#pragma once
// The design canvas: every control of the window, talking to the processor on the message thread.
#include "ui/EnginePanel.h"
#include "ui/EngineTile.h"
#include "ui/HistoryList.h"
#include "ui/LockFunctions.h"
#include "ui/SamplesPanel.h"
#include "ui/SlotList.h"
#include "ui/WaveView.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <functional>
#include <memory>

namespace tessilo
{
class TessiloProcessor;

class TessiloView : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public juce::ChangeListener,
                    private juce::Timer
{
public:
    explicit TessiloView (TessiloProcessor& processor);
    ~TessiloView() override;

    /** Re-reads everything that is not polled and repaints. */
    void refresh();
    /** One tick of the 33 ms poll: engine changes, play position, buttons, busy bar, tempo. */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** An engine tile's action: back to the engine page and switch `engine` to this index. */
    void selectEngine (int index);
    /** The Sample settings / Back to ... button's action. */
    void toggleSampleSettings();
    bool isShowingSampleSettings() const { return showingSampleSettings; }
    /** The engine index the view last showed (-1 before the first tick). */
    int getShownEngine() const { return cachedEngine; }

    /** Opens the sample file chooser for one slot (0-7), or for the empty slots with -1. */
    void chooseSamples (int slot);

    /** The slot row (0-7) under a point in view coordinates, or -1. */
    int slotRowAt (juce::Point<int> point) const;
    /** The row a file drag hovers over, or -1. */
    int getDropHoverRow() const { return dropHoverRow; }

    EngineTile& getEngineTile (int index) { return *engineTiles[(size_t) index]; }
    EnginePanel& getEnginePanel (int index) { return *enginePanels[(size_t) index]; }
    SlotList& getSlotList() { return slotList; }
    SamplesPanel& getSamplesPanel() { return samplesPanel; }
    WaveView& getWaveView() { return waveView; }
    HistoryList& getHistoryList() { return historyList; }
    juce::Viewport& getHistoryViewport() { return historyViewport; }
    float getBusyPhase() const { return busyPhase; }

private:
    void togglePlayback();
    void openRendersFolder();
    void reportFileManagerProblem (const juce::String& problem);
    void setDropHoverRow (int row);
    juce::String sampleName (int slot) const;
    void paintHeader (juce::Graphics&);
    void paintSectionOne (juce::Graphics&);

    TessiloProcessor& processor;
    LockFunctions locks; // isLocked and toggleLock, shared by every control's padlock

    std::array<std::unique_ptr<EngineTile>, 5> engineTiles;
    std::array<std::unique_ptr<EnginePanel>, 5> enginePanels;
    SlotList slotList;
    SamplesPanel samplesPanel;

    juce::TextButton sampleSettingsButton;
    juce::ComboBox keyCombo, reverbTailCombo;
    WaveView waveView;
    HistoryList historyList;
    juce::Viewport historyViewport;
    juce::TextButton renderButton { "Render" }, mutateButton { "Mutate" }, playButton { "Play" },
        addButton { "Add..." }, openRendersButton { "Open renders folder" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> keyAttachment,
        reverbTailAttachment;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    int cachedEngine = -1;
    float busyPhase = 0.0f;
    bool showingSampleSettings = false;
    double shownBpm = -1.0;
    bool shownBpmFromHost = false;
    int dropHoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessiloView)
};
} // namespace tessilo
