// Free drawing functions shared by the editor's paint methods.
#include "ui/GoldLook.h"
#include <cmath>

namespace tessilo::Look
{
namespace
{
juce::String fontFamily()
{
    // Looked up once: the wanted family where installed, else the platform's sans-serif.
    static const juce::String family = []
    {
        const juce::String wanted = "Segoe UI";
        return juce::Font::findAllTypefaceNames().contains (wanted) ? wanted
                                                                    : juce::Font::getDefaultSansSerifFontName();
    }();
    return family;
}

/** A rounded rectangle whose corners are cubic curves, softer than circular arcs. */
juce::Path softRoundedRectangle (juce::Rectangle<float> r, float corner)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float rx = std::min (w / 2.0f, corner), ry = std::min (h / 2.0f, corner);
    const float k = 0.45f;
    juce::Path p;
    p.startNewSubPath (x + rx, y);
    p.lineTo (x + w - rx, y);
    p.cubicTo (x + w - k * rx, y, x + w, y + k * ry, x + w, y + ry);
    p.lineTo (x + w, y + h - ry);
    p.cubicTo (x + w, y + h - k * ry, x + w - k * rx, y + h, x + w - rx, y + h);
    p.lineTo (x + rx, y + h);
    p.cubicTo (x + k * rx, y + h, x, y + h - k * ry, x, y + h - ry);
    p.lineTo (x, y + ry);
    p.cubicTo (x, y + k * ry, x + k * rx, y, x + rx, y);
    p.closeSubPath();
    return p;
}

juce::Rectangle<float> insetNotBelowZero (juce::Rectangle<float> r, float inset)
{
    return { r.getX() + inset, r.getY() + inset, std::max (0.0f, r.getWidth() - 2.0f * inset),
             std::max (0.0f, r.getHeight() - 2.0f * inset) };
}
} // namespace

juce::Font makeFont (float height, int style, float extraKerning)
{
    juce::Font font (fontFamily(), height, style);
    if (extraKerning > 0.0f)
        font.setExtraKerningFactor (extraKerning);
    return font;
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto shape = softRoundedRectangle (area, corner);

    juce::ColourGradient fill (juce::Colour (0xFFD6D9DD), x, y, juce::Colour (0xFF8E939A), x, y + h, false);
    fill.addColour (0.3, juce::Colour (0xFFB4B8BE));
    fill.addColour (0.52, juce::Colour (0xFFC6CACF));
    g.setGradientFill (fill);
    g.fillPath (shape);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        g.setTiledImageFill (brushedTexture(), juce::roundToInt (x), juce::roundToInt (y), 1.0f);
        g.fillRect (area);

        const auto white = juce::Colours::white;
        juce::ColourGradient sheen (white.withAlpha (0.0f), x, y, white.withAlpha (0.0f), x + w, y + 0.12f * w, false);
        sheen.addColour (0.28, white.withAlpha (0.16f));
        sheen.addColour (0.45, white.withAlpha (0.0f));
        sheen.addColour (0.8, white.withAlpha (0.1f));
        g.setGradientFill (sheen);
        g.fillRect (area);
    }

    g.setColour (juce::Colours::white.withAlpha (0.65f));
    g.drawRoundedRectangle (insetNotBelowZero (area, 1.2f), corner - 1.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (insetNotBelowZero (area, 0.4f), corner, 1.0f);
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool highlighted)
{
    g.setColour (juce::Colour (0x40FFFFFF));
    g.drawRoundedRectangle (area.translated (0.0f, 1.0f), corner, 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF050506), area.getX(), area.getY(),
                                             juce::Colour (0xFF17171B), area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);

    const juce::Rectangle<float> inner (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                                        std::max (0.0f, area.getHeight() - 1.0f));
    g.setColour (highlighted ? Colours::gold.withAlpha ((juce::uint8) 0xD9) : Colours::outline);
    g.drawRoundedRectangle (inner, corner, 1.0f);
}

void drawSectionTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, float size)
{
    g.setFont (makeFont (size, juce::Font::bold, 0.05f));
    g.setColour (juce::Colour (0x8CFFFFFF));
    g.drawText (text, area.translated (0.0f, 1.0f), justification, true);
    g.setColour (Colours::ink);
    g.drawText (text, area, justification, true);
}

void drawPadlock (juce::Graphics& g, juce::Rectangle<float> area, bool locked, bool hover)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const juce::Rectangle<float> body (x + 0.12f * w, y + 0.45f * h, 0.76f * w, std::max (0.0f, 0.55f * h));

    const float xl = body.getX() + 0.2f * body.getWidth();
    const float xr = body.getRight() - 0.2f * body.getWidth();
    const float radius = (xr - xl) / 2.0f;
    const float arcX = (xl + xr) / 2.0f, arcY = y + 0.06f * h + radius;

    juce::Path shackle;
    shackle.startNewSubPath (xl, body.getY());
    shackle.lineTo (xl, arcY);
    shackle.addCentredArc (arcX, arcY, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, false);
    // An open shackle's right leg stops short of the body.
    shackle.lineTo (xr, locked ? body.getY() : arcY + 0.08f * h);

    const float thickness = std::max (0.11f * w, 1.2f);
    if (locked)
    {
        g.setColour (Colours::darkGold);
        g.strokePath (shackle, juce::PathStrokeType (thickness));
        g.setColour (Colours::gold);
        g.fillRoundedRectangle (body, 1.5f);
        g.setColour (Colours::darkGold);
        g.drawRoundedRectangle (body, 1.5f, 0.8f);
    }
    else
    {
        g.setColour (Colours::ink.withAlpha (hover ? 0.75f : 0.35f));
        g.strokePath (shackle, juce::PathStrokeType (thickness));
        g.drawRoundedRectangle (body, 1.5f, 0.9f * thickness);
    }
}

void drawOverview (juce::Graphics& g, juce::Rectangle<float> area, const Overview& overview, bool highlighted,
                   float playPosition)
{
    const auto n = overview.size();
    if (n < 2)
        return;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float mid = y + h / 2.0f, half = h / 2.0f;
    const float step = w / (float) (n - 1);

    juce::Path wave;
    wave.startNewSubPath (x, mid - half * overview[0].second);
    for (size_t i = 1; i < n; ++i)
        wave.lineTo (x + (float) i * step, mid - half * overview[i].second);
    for (size_t i = n; i-- > 0;)
        wave.lineTo (x + (float) i * step, mid - half * overview[i].first);
    wave.closeSubPath();

    const auto top = (highlighted ? Colours::paleGold : Colours::gold).withAlpha ((juce::uint8) (highlighted ? 242 : 153));
    g.setGradientFill (juce::ColourGradient (top, x, y, juce::Colour (0xCC7C5F22), x, y + h, false));
    g.fillPath (wave);

    if (playPosition >= 0.0f)
    {
        g.setColour (juce::Colour (0xE6F2F0EA));
        g.fillRect (x + std::min (playPosition, 1.0f) * w - 0.75f, y, 1.5f, h);
    }
}

KnobGeometry knobGeometry (float x, float y, float width, float height)
{
    KnobGeometry k;
    k.size = std::max (0.0f, std::min (width - 2.0f, height - 2.0f));
    k.centreX = x + 1.0f + (width - 2.0f) / 2.0f;
    k.centreY = y + 1.0f + (height - 2.0f) / 2.0f;
    k.radius = k.size / 2.0f;
    k.strokeWidth = std::max (0.055f * k.size, 2.6f);
    k.capRadius = (k.radius - 6.5f) - 0.5f * k.strokeWidth - 3.2f;
    k.capPixels = std::max (16, (int) (4.0f * k.capRadius));
    return k;
}
} // namespace tessilo::Look
