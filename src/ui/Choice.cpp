#include "ui/Choice.h"
#include "ui/GoldLook.h"

namespace tessilo
{
Choice::Choice (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& labelText,
                const juce::StringArray& items, const juce::String& tooltip, const LockFunctions& lockFunctions)
    : parameterId (id), label (labelText), locks (lockFunctions)
{
    auto texts = items;
    if (texts.isEmpty())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId)))
            texts = choice->choices;

    comboBox.addItemList (texts, 1);
    comboBox.setTooltip (tooltip);
    comboBox.setWantsKeyboardFocus (false);
    comboBox.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (comboBox);

    // The items must be in place before the attachment picks the selected one.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterId,
                                                                                              comboBox);

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void Choice::resized()
{
    comboBox.setBounds (0, 16, getWidth(), juce::jmax (0, getHeight() - 16));
}

void Choice::paint (juce::Graphics& g)
{
    drawTopRowDecoration (g, *this, label, padlockArea(), locks.locked (parameterId));
}

void Choice::mouseUp (const juce::MouseEvent& e)
{
    if (padlockArea().contains (e.getPosition()))
    {
        locks.toggle (parameterId);
        repaint();
    }
}

void drawTopRowDecoration (juce::Graphics& g, juce::Component& control, const juce::String& label,
                           juce::Rectangle<int> padlock, bool locked)
{
    Look::drawSectionTitle (g, label, juce::Rectangle<float> (2.0f, 0.0f, (float) control.getWidth() - 20.0f, 14.0f),
                            juce::Justification::centredLeft, 10.5f);
    Look::drawPadlock (g, padlock.toFloat(), locked,
                       control.isMouseOver() && padlock.contains (control.getMouseXYRelative()));
}
} // namespace tessilo
