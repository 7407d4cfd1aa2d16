#pragma once
// The plug-in window: the design canvas, scaled uniformly into whatever size the host gives it.
#include "ui/GoldLook.h"
#include "ui/TessiloView.h"
#include "ui/UndoKeys.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace tessilo
{
/** Scales its one child, the view, uniformly to fit, centred and letter-boxed. */
class ScaledHolder : public juce::Component
{
public:
    ScaledHolder (juce::Component& view, int designWidth, int designHeight);

    /** The view's scale for a holder of this size. */
    static float scaleFor (int width, int height, int designWidth, int designHeight);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Component* view;
    int designWidth, designHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledHolder)
};

class TessiloEditor : public juce::AudioProcessorEditor
{
public:
    explicit TessiloEditor (TessiloProcessor& owner);
    ~TessiloEditor() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void parentHierarchyChanged() override;

    TessiloView& getView() { return view; }
    ScaledHolder& getHolder() { return holder; }
    UndoKeys& getUndoKeys() { return undoKeys; }

private:
    TessiloView view;
    Look::GoldLook look;
    ScaledHolder holder;
    UndoKeys undoKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessiloEditor)
};
} // namespace tessilo
