#include "ui/EngineTile.h"
#include "ui/GoldLook.h"

namespace tessilo
{
EngineTile::EngineTile (const juce::String& titleText, const juce::String& subtitleText)
    : title (titleText), subtitle (subtitleText)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void EngineTile::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void EngineTile::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r (1.0f, 1.0f, w - 2.0f, h - 2.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (selected ? 0xFF2A261Cu : 0xFF1A1A1Eu), r.getY(),
                                                       juce::Colour (0xFF0B0B0Du), r.getBottom()));
    g.fillRoundedRectangle (r, 7.0f);

    if (selected)
    {
        g.setColour (juce::Colour (0xFFD8B154));
        g.drawRoundedRectangle (r, 7.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colour (isMouseOver (true) ? 0x80D8B154u : 0xFF2A2A2Eu));
        g.drawRoundedRectangle (r, 7.0f, 1.0f);
    }

    g.setFont (Look::makeFont (15.0f, juce::Font::bold, 0.08f));
    g.setColour (juce::Colour (selected ? 0xFFF6DE96u : 0xBFD8B154u));
    g.drawText (title, juce::Rectangle<float> (13.0f, 10.0f, w - 26.0f, juce::jmin (h - 20.0f, 20.0f)),
                juce::Justification::centredLeft, true);

    g.setFont (Look::makeFont (12.0f));
    g.setColour (juce::Colour (selected ? 0xD9F2F0EAu : 0xFF8D8B84u));
    g.drawFittedText (subtitle, juce::Rectangle<float> (13.0f, 30.0f, w - 26.0f, h - 40.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.85f);
}

void EngineTile::mouseUp (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
} // namespace tessilo
