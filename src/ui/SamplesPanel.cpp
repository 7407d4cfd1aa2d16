#include "ui/SamplesPanel.h"
#include "model/NoteNames.h"
#include "model/ParameterDescriptor.h"
#include "processor/TessiloProcessor.h"
#include "ui/GoldLook.h"

namespace tessilo
{
namespace
{
constexpr int firstRowY = 62;
constexpr int rowPitch = 37;

const char* const helpText =
    "TOP DOG is the main sample: it sets the detected key, plays the beats in Slicer and Arp, and leads in Chain "
    "and Weave. VOLUME is how loud it is in a mix, WEIGHT how often it's used (0 leaves it out). PITCH transposes "
    "it everywhere. NOTE is the sample's own note, which Arp tunes to the key.";
} // namespace

SamplesPanel::SamplesPanel (TessiloProcessor& owner) : processor (owner)
{
    for (int i = 0; i < slotCount; ++i)
    {
        const int n = i + 1;
        setupSlider (volumeSliders[(size_t) i], ids::slotVolume (n), 0.0);
        setupSlider (weightSliders[(size_t) i], ids::slotWeight (n), 1.0);
        setupSlider (pitchSliders[(size_t) i], ids::slotPitch (n), 0.0);
    }
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    updateSlotStates();
}

SamplesPanel::~SamplesPanel() = default;

void SamplesPanel::setupSlider (juce::Slider& slider, ParamId parameterId, double resetValue)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 22);
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xFFD8B154));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF101013));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFF6DE96));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFF2F0EA));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF101013));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF2A2A2E));
    slider.setTooltip (describe (parameterId).tooltip);
    slider.setWantsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (slider);
    slider.setDoubleClickReturnValue (true, resetValue, juce::ModifierKeys::altModifier);

    if (auto* parameter = processor.parameters.getParameter (parameterId))
        attachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, slider,
                                                                                  processor.parameters.undoManager));
}

bool SamplesPanel::isFilled (int slot) const
{
    return slot >= 0 && slot < slotCount && processor.getSlots()[(size_t) slot] != nullptr;
}

int SamplesPanel::topDogSlot() const
{
    if (auto* value = processor.parameters.getRawParameterValue (ids::topDog))
        return juce::roundToInt (value->load()) - 1;
    return -1;
}

void SamplesPanel::updateSlotStates()
{
    for (int i = 0; i < slotCount; ++i)
    {
        const bool filled = isFilled (i);
        for (auto* slider : { &volumeSliders[(size_t) i], &weightSliders[(size_t) i], &pitchSliders[(size_t) i] })
        {
            slider->setEnabled (filled);
            slider->setAlpha (filled ? 1.0f : 0.35f);
        }
    }
}

juce::Rectangle<int> SamplesPanel::markArea (int slot)
{
    return { 232, firstRowY + rowPitch * slot + 5, 24, 24 };
}

void SamplesPanel::resized()
{
    for (int i = 0; i < slotCount; ++i)
    {
        const int y = 67 + rowPitch * i;
        volumeSliders[(size_t) i].setBounds (272, y, 136, 24);
        weightSliders[(size_t) i].setBounds (272 + 146, y, 136, 24);
        pitchSliders[(size_t) i].setBounds (272 + 2 * 146, y, 136, 24);
    }
}

void SamplesPanel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    Look::drawCard (g, getLocalBounds().toFloat(), 10.0f);
    Look::drawSectionTitle (g, "2   SAMPLE SETTINGS", { 18.0f, 10.0f, 400.0f, 22.0f }, juce::Justification::centredLeft,
                            14.0f);

    const auto heading = [&g] (const char* text, float x, float w, juce::Justification justification)
    { Look::drawSectionTitle (g, text, { x, 42.0f, w, 16.0f }, justification, 10.5f); };
    heading ("SAMPLE", 26.0f, 120.0f, juce::Justification::centredLeft);
    heading ("NOTE", 186.0f, 40.0f, juce::Justification::centredLeft);
    heading ("TOP DOG", 214.0f, 60.0f, juce::Justification::centred);
    heading ("VOLUME", 274.0f, 120.0f, juce::Justification::centredLeft);
    heading ("WEIGHT", 420.0f, 120.0f, juce::Justification::centredLeft);
    heading ("PITCH", 566.0f, 120.0f, juce::Justification::centredLeft);

    const int topDog = topDogSlot();
    const auto& slots = processor.getSlots();
    const auto mouse = getMouseXYRelative();
    const bool mouseOver = isMouseOver();

    for (int i = 0; i < slotCount; ++i)
    {
        const auto& sample = slots[(size_t) i];
        const bool filled = sample != nullptr;
        const int y = firstRowY + rowPitch * i;
        const auto yf = (float) y;

        Look::drawWell (g, { 16.0f, yf, width - 32.0f, 33.0f }, 5.0f, i == topDog && filled);

        g.setFont (Look::makeFont (13.0f, juce::Font::bold));
        g.setColour (juce::Colour (filled ? 0xFFD8B154u : 0x998D8B84u));
        g.drawText (juce::String (i + 1), juce::Rectangle<int> (24, y, 16, 33), juce::Justification::centredLeft, true);

        g.setFont (Look::makeFont (13.0f, filled ? juce::Font::bold : juce::Font::plain));
        g.setColour (juce::Colour (filled ? 0xE6F2F0EAu : 0x998D8B84u));
        g.drawFittedText (filled ? sample->name : juce::String ("Empty"), juce::Rectangle<int> (42, y, 140, 33),
                          juce::Justification::centredLeft, 1, 0.8f);

        if (filled)
        {
            g.setFont (Look::makeFont (12.5f));
            if (sample->tonal)
            {
                g.setColour (juce::Colour (0xD9F6DE96));
                const bool hasNote = sample->note >= 0 && sample->note < 12;
                g.drawText (hasNote ? noteName (sample->note) : juce::String ("-"), juce::Rectangle<int> (186, y, 44, 33),
                            juce::Justification::centredLeft, true);
            }
            else
            {
                g.setColour (juce::Colour (0xFF8D8B84));
                g.drawText ("drums", juce::Rectangle<int> (186, y, 44, 33), juce::Justification::centredLeft, true);
            }
        }

        const juce::Rectangle<float> mark (234.0f, yf + 7.0f, 20.0f, 20.0f);
        if (i == topDog)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF6DE96), 234.0f, yf + 7.0f,
                                                     juce::Colour (0xFF7C5F22), 254.0f, yf + 27.0f, false));
            g.fillEllipse (mark);
            g.setColour (juce::Colour (0xFF141518));
            g.fillEllipse (241.0f, yf + 14.0f, 6.0f, 6.0f);
            g.setColour (juce::Colour (0xFFF6DE96));
        }
        else
        {
            const auto area = markArea (i);
            const bool hover = mouseOver && mouse.x >= area.getX() && mouse.x <= area.getRight()
                               && mouse.y >= area.getY() && mouse.y <= area.getBottom();
            g.setColour (hover ? juce::Colour (0xFFD8B154) : juce::Colour (0xFF2A2A2E).brighter (0.4f));
        }
        g.drawEllipse (mark, 1.4f);
    }

    Look::drawWell (g, { 16.0f, 360.0f, width - 32.0f, height - 372.0f }, 6.0f, false);
    g.setFont (Look::makeFont (12.5f));
    g.setColour (juce::Colour (0xD9F2F0EA));
    g.drawFittedText (helpText,
                      juce::Rectangle<int> (28, 366, juce::jmax (0, getWidth() - 56), juce::jmax (0, getHeight() - 384)),
                      juce::Justification::centredLeft, 3);
}

void SamplesPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    for (int i = 0; i < slotCount; ++i)
    {
        const auto area = markArea (i);
        const bool inside = point.x >= area.getX() && point.x <= area.getRight() && point.y >= area.getY()
                            && point.y <= area.getBottom();
        if (! inside || ! isFilled (i))
            continue;

        if (auto* parameter = processor.parameters.getParameter (ids::topDog))
        {
            // Choice index 0 is "None", index n is slot n.
            const int newIndex = topDogSlot() == i ? 0 : i + 1;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) newIndex));
            parameter->endChangeGesture();
        }
        repaint();
    }
}
} // namespace tessilo
