// The look-and-feel checked by reading pixels of what it draws.
#include "ui/GoldLook.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;

namespace
{
juce::Image paintKnob (juce::Slider& slider, int width, int height)
{
    Look::GoldLook look;
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setBounds (0, 0, width, height);
    auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    slider.setLookAndFeel (nullptr);
    return image;
}

/** A pixel on the value-arc track at rotary position t of a knob in the given area. */
juce::Colour trackPixel (const juce::Image& image, float t)
{
    const auto k = Look::knobGeometry (0, 0, (float) image.getWidth(), (float) image.getHeight());
    const float angle = 3.926991f + 4.7123895f * t, r = k.radius - 6.5f;
    return image.getPixelAt (juce::roundToInt (k.centreX + r * std::sin (angle)),
                             juce::roundToInt (k.centreY - r * std::cos (angle)));
}

bool isGoldish (juce::Colour c) { return c.getRed() > 150 && c.getRed() > c.getBlue() + 50; }
} // namespace

TEST (GoldLook, KnobIn96By76AreaHasTheExpectedGeometryAndSharesOneCapImage)
{
    const auto k = Look::knobGeometry (0, 0, 96, 76);
    EXPECT_FLOAT_EQ (k.size, 74.0f);
    EXPECT_FLOAT_EQ (k.radius, 37.0f);
    EXPECT_NEAR (k.strokeWidth, 4.07f, 1e-4);
    EXPECT_NEAR (k.capRadius, 25.265f, 1e-3);
    EXPECT_EQ (k.capPixels, 101);

    juce::Slider first, second;
    first.setRange (0.0, 1.0);
    second.setRange (0.0, 1.0);
    first.setValue (0.5);
    const auto image = paintKnob (first, 96, 76);
    const int capsAfterFirst = Look::knobCapCount();
    paintKnob (second, 96, 76);
    EXPECT_EQ (Look::knobCapCount(), capsAfterFirst);
    EXPECT_EQ (Look::knobCap (101).getWidth(), 101);

    // The pointer at the middle position points straight up in pale gold; the cap's middle is grey metal.
    const auto pointer = image.getPixelAt (48, juce::roundToInt (38 - 0.6f * k.capRadius));
    EXPECT_GT (pointer.getRed(), 200);
    EXPECT_GT (pointer.getGreen(), 180);
    const auto cap = image.getPixelAt (48 + 8, 38 + 8);
    EXPECT_LT (cap.getRed(), 120);
    EXPECT_NEAR (cap.getRed(), cap.getBlue(), 12);
    // Rim of the cap, left of centre, is gold.
    EXPECT_TRUE (isGoldish (image.getPixelAt ((int) (48 - k.capRadius + 0.6f), 38)));
}

TEST (GoldLook, ValueArcStartsAtZeroOrAtTheChosenEnd)
{
    struct Case
    {
        double minimum, maximum, value;
        bool fromRight;
        float litAt, darkAt;
    };
    const Case cases[] = {
        { -24.0, 24.0, 12.0, false, 0.6f, 0.4f },  // bipolar: from the top centre towards the right
        { -24.0, 24.0, -12.0, false, 0.4f, 0.6f }, // and towards the left
        { 0.0, 1.0, 0.5, false, 0.25f, 0.75f },    // from the left end
        { 0.0, 1.0, 0.5, true, 0.75f, 0.25f },     // from the right end
    };
    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value);
        if (c.fromRight)
            slider.getProperties().set ("fromRight", true);
        const auto image = paintKnob (slider, 96, 76);
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum) + " at " + juce::String (c.value));
        EXPECT_TRUE (isGoldish (trackPixel (image, c.litAt)));
        EXPECT_FALSE (isGoldish (trackPixel (image, c.darkAt)));
    }

    juce::Slider centred;
    centred.setRange (-24.0, 24.0);
    centred.setValue (0.0);
    const auto image = paintKnob (centred, 96, 76);
    EXPECT_FALSE (isGoldish (trackPixel (image, 0.5f))) << "no arc when the value sits on its origin";
}

TEST (GoldLook, DisabledGoldButtonIsDrawnAtFortyPercent)
{
    Look::GoldLook look;
    juce::TextButton button ("Render");
    button.setLookAndFeel (&look);
    button.getProperties().set ("primary", true);
    button.setBounds (0, 0, 120, 40);

    const auto enabled = button.createComponentSnapshot (button.getLocalBounds());
    button.setEnabled (false);
    const auto disabled = button.createComponentSnapshot (button.getLocalBounds());
    button.setLookAndFeel (nullptr);

    // A point on the fill away from the text and the rims.
    const auto on = enabled.getPixelAt (8, 20), off = disabled.getPixelAt (8, 20);
    EXPECT_EQ (on.getAlpha(), 255);
    EXPECT_NEAR (off.getAlpha(), 0.4 * 255, 3);
    EXPECT_NEAR (on.getRed(), off.getRed(), 3) << "same gold, only more transparent";
}

TEST (GoldLook, OverviewNeedsTwoPairsAndDrawsItsPlayLine)
{
    const auto paint = [] (const Overview& overview, float position)
    {
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        juce::Graphics g (image);
        Look::drawOverview (g, { 0, 0, 100, 40 }, overview, false, position);
        return image;
    };
    const auto countOpaque = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };

    EXPECT_EQ (countOpaque (paint ({ { -0.5f, 0.5f } }, 0.5f)), 0);
    EXPECT_EQ (countOpaque (paint ({}, -1.0f)), 0);

    const Overview band { { -0.5f, 0.5f }, { -0.5f, 0.5f } };
    const auto image = paint (band, -1.0f);
    EXPECT_GT (image.getPixelAt (50, 20).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (50, 3).getAlpha(), 0) << "the band spans half the height around the middle";

    const auto withLine = paint (band, 0.25f);
    const auto line = withLine.getPixelAt (25, 3);
    EXPECT_GT (line.getAlpha(), 100);
    EXPECT_GT (line.getBlue(), 150) << "the play line is off-white";
}

TEST (GoldLook, BrushedTextureIsAFaintGrain)
{
    const auto& texture = Look::brushedTexture();
    ASSERT_EQ (texture.getWidth(), 720);
    ASSERT_EQ (texture.getHeight(), 360);
    int maxAlpha = 0, light = 0, dark = 0;
    for (int y = 0; y < 360; y += 3)
        for (int x = 0; x < 720; x += 3)
        {
            const auto c = texture.getPixelAt (x, y);
            maxAlpha = std::max (maxAlpha, (int) c.getAlpha());
            if (c.getAlpha() > 0)
                (c.getRed() > 128 ? light : dark)++;
        }
    EXPECT_LE (maxAlpha, 62);
    EXPECT_GT (light, 1000);
    EXPECT_GT (dark, 1000);
}
