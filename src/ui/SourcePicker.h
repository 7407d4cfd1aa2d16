#pragma once
// The top-row control that ticks which slots an engine uses, and how several are combined.
#include "ui/LockFunctions.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace tessilo
{
class SourcePicker : public juce::Component
{
public:
    /** combineId may be empty for engines that have no combine choice. */
    SourcePicker (juce::AudioProcessorValueTreeState& state, const juce::String& sourcesId,
                  const juce::String& combineId, const juce::String& label, const juce::String& tooltip,
                  const LockFunctions& locks);

    /** Menu item IDs besides the slots 1-8. */
    enum MenuItem
    {
        useEveryLoadedSample = 100,
        layer = 101,
        chain = 102,
        weave = 103
    };

    /** The drop-down that shows the summary; opening it shows the picker's own menu. */
    class Box : public juce::ComboBox
    {
    public:
        explicit Box (SourcePicker& owner) : picker (owner) {}
        void showPopup() override { picker.showMenu(); }

    private:
        SourcePicker& picker;
    };

    /** Shows the slot menu asynchronously under the box. */
    void showMenu();
    /** The menu as it would be shown now. */
    juce::PopupMenu buildMenu() const;
    /** Acts on a menu result (0 = dismissed) and, after a slot item, opens the menu again. */
    void handleMenuResult (int result);
    /** Rewrites the summary from the mask, repainting the box only when it changed. */
    void updateSummary();

    /** The current summary, e.g. "5  name" or "2 samples, woven". */
    const juce::String& getSummary() const { return summary; }
    /** The sources parameter's bit mask. */
    int sourcesMask() const;
    /** The combine choice index, or -1 without a combine choice. */
    int combineIndex() const;
    /** The parameter holding the mask. */
    const juce::String& getSourcesId() const { return sourcesId; }
    /** The combine parameter, or empty. */
    const juce::String& getCombineId() const { return combineId; }
    /** The label drawn above the box. */
    const juce::String& getLabel() const { return label; }
    /** The drop-down. */
    Box& getBox() { return box; }
    /** The padlock's square, in the picker's coordinates. */
    juce::Rectangle<int> padlockArea() const { return { getWidth() - 15, 0, 13, 13 }; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

    /** Runs after every change the picker makes (the main view's refresh). */
    std::function<void()> onChange;
    /** Slot index 0-7 to its sample's name, or an empty string for an empty slot. */
    std::function<juce::String (int)> slotName;

private:
    juce::String nameOf (int slotIndex) const;
    void setPlainValue (const juce::String& id, int value);

    juce::String sourcesId;
    juce::AudioProcessorValueTreeState& state;
    juce::String combineId;
    juce::String label;
    const LockFunctions& locks;
    Box box { *this };
    juce::String summary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourcePicker)
};
} // namespace tessilo
