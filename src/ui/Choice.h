#pragma once
// A labelled drop-down bound to one choice parameter, with its Mutate padlock.
#include "ui/LockFunctions.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace tessilo
{
class Choice : public juce::Component
{
public:
    /** items are the combo's texts (item IDs from 1); empty means the parameter's own choice list. */
    Choice (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& label,
            const juce::StringArray& items, const juce::String& tooltip, const LockFunctions& locks);

    /** The parameter this choice controls. */
    const juce::String& getParameterId() const { return parameterId; }
    /** The label drawn above the box. */
    const juce::String& getLabel() const { return label; }
    /** The drop-down itself; its onChange is the main view's refresh. */
    juce::ComboBox& getComboBox() { return comboBox; }
    /** The padlock's square, in the choice's coordinates. */
    juce::Rectangle<int> padlockArea() const { return { getWidth() - 15, 0, 13, 13 }; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::String parameterId;
    juce::ComboBox comboBox;
    juce::String label;
    const LockFunctions& locks;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Choice)
};

/** The label above a top-row control and its padlock, drawn the same way for choices and pickers. */
void drawTopRowDecoration (juce::Graphics& g, juce::Component& control, const juce::String& label,
                           juce::Rectangle<int> padlock, bool locked);
} // namespace tessilo
