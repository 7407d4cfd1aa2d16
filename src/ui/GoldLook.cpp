// The look-and-feel that the editor installs on itself: colour table and the overridden widgets.
#include "ui/GoldLook.h"
#include <cmath>

namespace tessilo::Look
{
namespace
{
bool isGold (const juce::Button& button)
{
    return button.getToggleState() || (bool) button.getProperties()["primary"];
}

/** Angle of a rotary position t in 0..1: 270 degrees clockwise from the lower left. */
float rotaryAngle (float t) { return 3.926991f + 4.7123895f * t; }
} // namespace

GoldLook::GoldLook()
{
    const std::pair<int, juce::uint32> table[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF08080A },
        { juce::DocumentWindow::textColourId, 0xFFD8B154 },
        { juce::Label::textColourId, 0xFFF2F0EA },
        { juce::TextButton::buttonColourId, 0xFF101013 },
        { juce::TextButton::buttonOnColourId, 0xFFD8B154 },
        { juce::TextButton::textColourOffId, 0xFFD8B154 },
        { juce::TextButton::textColourOnId, 0xFF08080A },
        { juce::ComboBox::backgroundColourId, 0xFF101013 },
        { juce::ComboBox::textColourId, 0xFFF6DE96 },
        { juce::ComboBox::arrowColourId, 0xFFD8B154 },
        { juce::ComboBox::outlineColourId, 0xFF2A2A2E },
        { juce::PopupMenu::backgroundColourId, 0xFF101013 },
        { juce::PopupMenu::textColourId, 0xFFF2F0EA },
        { juce::PopupMenu::headerTextColourId, 0xFFD8B154 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFD8B154 },
        { juce::PopupMenu::highlightedTextColourId, 0xFF08080A },
        { juce::TextEditor::backgroundColourId, 0xFF101013 },
        { juce::TextEditor::textColourId, 0xFFF6DE96 },
        { juce::TextEditor::outlineColourId, 0xFF2A2A2E },
        { juce::TextEditor::focusedOutlineColourId, 0xFFD8B154 },
        { juce::TextEditor::highlightColourId, 0xFF7C5F22 },
        { juce::CaretComponent::caretColourId, 0xFFF6DE96 },
        { juce::ScrollBar::thumbColourId, 0xFF7C5F22 },
        { juce::AlertWindow::backgroundColourId, 0xFF101013 },
        { juce::AlertWindow::textColourId, 0xFFF2F0EA },
        { juce::AlertWindow::outlineColourId, 0xFFD8B154 },
        { juce::ListBox::backgroundColourId, 0xFF101013 },
        { juce::ListBox::textColourId, 0xFFF2F0EA },
        { juce::ToggleButton::textColourId, 0xFFF2F0EA },
        { juce::ToggleButton::tickColourId, 0xFFD8B154 },
        { juce::GroupComponent::textColourId, 0xFFD8B154 },
    };
    for (const auto& [id, colour] : table)
        setColour (id, juce::Colour (colour));
}

juce::Font GoldLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeFont (juce::jlimit (12.0f, 15.0f, 0.48f * (float) buttonHeight), juce::Font::bold, 0.03f);
}

void GoldLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                     bool isHighlighted, bool isDown)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const juce::Rectangle<float> r (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    // isEnabled is false when the button or any parent is disabled.
    const float a = button.isEnabled() ? 1.0f : 0.4f;

    if (isGold (button))
    {
        const float stopAlpha = (isDown ? 0.85f : 1.0f) * a;
        juce::ColourGradient fill (juce::Colour (0xFFF6DE96).withMultipliedAlpha (stopAlpha), 1.0f, 1.0f,
                                   juce::Colour (0xFFA67C2B).withMultipliedAlpha (stopAlpha), 1.0f, h - 1.0f, false);
        fill.addColour (0.45, juce::Colour (0xFFD8B154).withMultipliedAlpha (stopAlpha));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (r, 5.0f);

        g.setColour (juce::Colours::white.withAlpha (isHighlighted ? 0.6f : 0.35f * a));
        g.drawRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 4.5f, 1.0f);
        g.setColour (juce::Colour (0xB2000000));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }
    else
    {
        const auto alpha = (juce::uint8) juce::roundToInt (255.0f * a);
        const auto top = juce::Colour (isDown ? 0xFF0C0C0Eu : 0xFF2B2B30u).withAlpha (alpha);
        g.setGradientFill (juce::ColourGradient (top, 1.0f, 1.0f, juce::Colour (0xFF0D0D10).withAlpha (alpha), 1.0f,
                                                 h - 1.0f, false));
        g.fillRoundedRectangle (r, 5.0f);

        g.setColour (isHighlighted ? Colours::paleGold.withAlpha (0.95f * a) : Colours::gold.withAlpha (0.5f * a));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }
}

void GoldLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    auto colour = isGold (button) ? Colours::background : (isHighlighted ? Colours::paleGold : Colours::gold);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.45f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawFittedText (button.getButtonText(), 5, 0, button.getWidth() - 10, button.getHeight(),
                      juce::Justification::centred, 1, 0.8f);
}

void GoldLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    drawWell (g, { 1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f) }, 5.0f, box.isMouseOver (true));

    juce::Path arrow;
    arrow.addTriangle (w - 17.0f, h / 2.0f - 2.2f, w - 9.0f, h / 2.0f - 2.2f, w - 13.0f, h / 2.0f + 3.2f);
    g.setColour (Colours::gold);
    g.fillPath (arrow);
}

juce::Font GoldLook::getComboBoxFont (juce::ComboBox& box)
{
    return makeFont (std::min (0.58f * (float) box.getHeight(), 14.0f), juce::Font::bold);
}

void GoldLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 0, box.getWidth() - 26, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void GoldLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Colours::panel);
    g.setColour (Colours::gold.withAlpha ((juce::uint8) 0xB2));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font GoldLook::getPopupMenuFont() { return makeFont (15.0f); }
juce::Font GoldLook::getAlertWindowMessageFont() { return makeFont (15.0f); }
juce::Font GoldLook::getAlertWindowFont() { return makeFont (15.0f); }

void GoldLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (Colours::panel);
    g.setColour (Colours::gold.withAlpha ((juce::uint8) 0xB2));
    g.drawRect (0, 0, width, height, 1);
    g.setColour (Colours::offWhite);
    g.setFont (makeFont (13.0f));
    g.drawFittedText (text, 6, 2, std::max (0, width - 12), std::max (0, height - 4), juce::Justification::centredLeft, 6);
}

void GoldLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                 float, juce::Slider& slider)
{
    // Where the value arc starts: at zero for ranges that cross it, else at either end.
    float origin = (bool) slider.getProperties()["fromRight"] ? 1.0f : 0.0f;
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        origin = (float) slider.valueToProportionOfLength (0.0);

    const auto k = knobGeometry ((float) x, (float) y, (float) width, (float) height);
    const float s = k.size, cx = k.centreX, cy = k.centreY, R = k.radius, sw = k.strokeWidth, E = k.capRadius;
    const bool enabled = slider.isEnabled();

    for (int i = 0; i <= 10; ++i)
    {
        const bool major = i % 5 == 0;
        const float theta = rotaryAngle ((float) i / 10.0f);
        const float inner = major ? R - 4.0f : R - 2.8f, outer = R - 0.2f;
        g.setColour (Colours::ink.withAlpha (major ? 0.85f : 0.45f));
        g.drawLine (cx + inner * std::sin (theta), cy - inner * std::cos (theta), cx + outer * std::sin (theta),
                    cy - outer * std::cos (theta), major ? 1.5f : 1.0f);
    }

    const float trackRadius = R - 6.5f;
    juce::Path track;
    track.addCentredArc (cx, cy, trackRadius, trackRadius, 0.0f, rotaryAngle (0.0f), rotaryAngle (1.0f), true);
    const auto stroke = [] (float thickness)
    { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour (juce::Colour (0x59FFFFFF));
    g.strokePath (track, stroke (sw + 2.6f));
    g.setColour (juce::Colour (0xFF0C0C0E));
    g.strokePath (track, stroke (sw + 1.6f));

    if (enabled && std::abs (sliderPos - origin) > 0.002f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, trackRadius, trackRadius, 0.0f, rotaryAngle (std::min (origin, sliderPos)),
                             rotaryAngle (std::max (origin, sliderPos)), true);
        g.setColour (Colours::gold.withAlpha (0.35f));
        g.strokePath (value, stroke (sw + 1.4f));
        const float top = cy - s / 2.0f;
        g.setGradientFill (juce::ColourGradient (Colours::paleGold, cx, top, juce::Colour (0xFFC2902F), cx, top + s, false));
        g.strokePath (value, stroke (sw - 0.6f));
    }

    const float shadowRadius = 1.25f * E;
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.55f), cx, cy + 3.0f, juce::Colours::transparentBlack,
                                 cx + shadowRadius, cy + 3.0f, true);
    shadow.addColour (0.75, juce::Colours::black.withAlpha (0.45f));
    g.setGradientFill (shadow);
    g.fillEllipse (cx - shadowRadius, cy + 3.0f - shadowRadius, 2.0f * shadowRadius, 2.0f * shadowRadius);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (knobCap (k.capPixels), { cx - E, cy - E, 2.0f * E, 2.0f * E });
    }

    const bool active = slider.isMouseOverOrDragging();
    g.setColour ((enabled ? Colours::gold : Colours::muted).withAlpha (active ? 1.0f : 0.75f));
    g.drawEllipse (cx - E + 0.6f, cy - E + 0.6f, 2.0f * E - 1.2f, 2.0f * E - 1.2f, 1.1f);

    const float pw = std::max (0.05f * s, 2.4f);
    juce::Path pointer;
    pointer.addRoundedRectangle (-pw / 2.0f, -0.86f * E, pw, 0.46f * E, std::min (0.23f * E, pw / 2.0f));
    const auto rotation = juce::AffineTransform::rotation (rotaryAngle (sliderPos));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (pointer, rotation.translated (cx, cy + 1.2f));
    g.setColour (enabled ? Colours::paleGold : Colours::muted);
    g.fillPath (pointer, rotation.translated (cx, cy));
}
} // namespace tessilo::Look
