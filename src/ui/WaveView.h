#pragma once
// The selected render's waveform: click to play or stop, drag to hand its WAV file to the host.
#include "pool/Overview.h"
#include "ui/FileDrag.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace tessilo
{
class WaveView : public juce::Component
{
public:
    WaveView();

    /** Shows a take: its overview, WAV file, label and length; repaints. */
    void setTake (const Overview& takeOverview, const juce::File& takeFile, const juce::String& takeLabel,
                  double takeSeconds);
    /** Shows nothing; repaints. */
    void clear();
    /** Takes the play position (-1 when not playing) and repaints, but only once it has moved by more than 0.0005. */
    void setPlayPosition (float position);

    float getPlayPosition() const { return playPosition; }
    bool hasTake() const { return ! overview.empty(); }
    const juce::File& getFile() const { return file; }
    const juce::String& getLabel() const { return label; }
    bool isDragging() const { return dragging; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Runs on a click: the main view toggles playback. */
    std::function<void()> onClick;
    /** Starts the drag-out; replaceable so that tests can watch it. */
    FileDragStarter startFileDrag = platformFileDrag();

private:
    Overview overview;
    juce::File file;
    juce::String label;
    double seconds = 0.0;
    float playPosition = -1.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveView)
};
} // namespace tessilo
