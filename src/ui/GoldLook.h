#pragma once
// The editor's visual language: near-black window, brushed-metal cards, dark wells, gold accents.
#include "pool/Overview.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace tessilo::Look
{
/** The palette; every editor component paints with these values. */
namespace Colours
{
inline const juce::Colour background { 0xFF08080A };  // window, black text on gold buttons
inline const juce::Colour panel { 0xFF101013 };       // panel and field background
inline const juce::Colour ink { 0xFF141518 };         // dark text on cards
inline const juce::Colour outline { 0xFF2A2A2E };
inline const juce::Colour muted { 0xFF8D8B84 };
inline const juce::Colour lightGrey { 0xFFB9BDC3 };
inline const juce::Colour offWhite { 0xFFF2F0EA };
inline const juce::Colour gold { 0xFFD8B154 };
inline const juce::Colour paleGold { 0xFFF6DE96 };
inline const juce::Colour darkGold { 0xFF7C5F22 };
inline const juce::Colour errorRed { 0xFFFF6A55 };
} // namespace Colours

/** "Segoe UI" (or the default sans-serif where it is missing) at this height and style. */
juce::Font makeFont (float height, int style = juce::Font::plain, float extraKerning = 0.0f);

/** A light brushed-metal card with soft cubic corners, sheen and rims. */
void drawCard (juce::Graphics& g, juce::Rectangle<float> area, float corner);

/** A dark inset well; the outline turns gold when highlighted. */
void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool highlighted);

/** Dark engraved bold text with a light lip one pixel below, for use on cards. */
void drawSectionTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, float size);

/** A padlock: gold and closed when locked, a faint open outline otherwise. */
void drawPadlock (juce::Graphics& g, juce::Rectangle<float> area, bool locked, bool hover);

/** A filled waveform of (lowest, highest) pairs with an optional play line (position >= 0). */
void drawOverview (juce::Graphics& g, juce::Rectangle<float> area, const Overview& overview,
                   bool highlighted, float playPosition = -1.0f);

/** The process-wide 720 x 360 grain image, built on first use. */
const juce::Image& brushedTexture();

/** The process-wide knob cap image of n x n pixels, built once per size. */
const juce::Image& knobCap (int size);

/** How many cap sizes have been built so far. */
int knobCapCount();

/** Dial geometry for a rotary slider drawn in a width x height area. */
struct KnobGeometry
{
    float size = 0, centreX = 0, centreY = 0, radius = 0, strokeWidth = 0, capRadius = 0;
    int capPixels = 16;
};

/** The knob's size, centre, radius, stroke width, cap radius and cap image size. */
KnobGeometry knobGeometry (float x, float y, float width, float height);

class GoldLook : public juce::LookAndFeel_V4
{
public:
    GoldLook();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoldLook)
};
} // namespace tessilo::Look
