#include "ui/Dial.h"
#include "ui/GoldLook.h"

namespace tessilo
{
Dial::Dial (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& labelText,
            const juce::String& tooltip, const LockFunctions& lockFunctions)
    : parameterId (id), label (labelText), locks (lockFunctions)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 76, 20);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF101013));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFF6DE96));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF2A2A2E));
    slider.setTooltip (tooltip);
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    slider.setWantsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (slider);

    if (auto* parameter = state.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);
    }

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void Dial::resized()
{
    slider.setBounds (0, 16, getWidth(), juce::jmax (0, getHeight() - 16));
}

void Dial::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> labelArea (0.0f, 0.0f, (float) getWidth(), 16.0f);
    if (isEnabled())
    {
        Look::drawSectionTitle (g, label, labelArea, juce::Justification::centred, 11.0f);
    }
    else
    {
        g.setFont (Look::makeFont (11.0f, juce::Font::bold, 0.05f));
        g.setColour (juce::Colour (0x59141518));
        g.drawText (label, labelArea, juce::Justification::centred, true);
    }

    const auto padlock = padlockArea();
    Look::drawPadlock (g, padlock.toFloat(), locks.locked (parameterId),
                       isMouseOver() && padlock.contains (getMouseXYRelative()));
}

void Dial::mouseUp (const juce::MouseEvent& e)
{
    if (padlockArea().contains (e.getPosition()))
    {
        locks.toggle (parameterId);
        repaint();
    }
}
} // namespace tessilo
