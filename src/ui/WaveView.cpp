#include "ui/WaveView.h"
#include "processor/HostName.h"
#include "ui/DisplayText.h"
#include "ui/GoldLook.h"

namespace tessilo
{
WaveView::WaveView()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void WaveView::setTake (const Overview& takeOverview, const juce::File& takeFile, const juce::String& takeLabel,
                        double takeSeconds)
{
    overview = takeOverview;
    file = takeFile;
    label = takeLabel;
    seconds = takeSeconds;
    repaint();
}

void WaveView::clear()
{
    overview.clear();
    file = juce::File();
    label.clear();
    seconds = 0.0;
    repaint();
}

void WaveView::setPlayPosition (float position)
{
    // Small steps are not stored either, so a slow-moving line on a long take still moves once
    // the steps add up.
    if (std::abs (position - playPosition) <= 0.0005f)
        return;
    playPosition = position;
    repaint();
}

void WaveView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool highlighted = isMouseOver (true) && isExistingFile (file);
    Look::drawWell (g, { 0.0f, 0.0f, w, h }, 6.0f, highlighted);

    if (overview.empty())
    {
        g.setFont (Look::makeFont (14.0f));
        g.setColour (Look::Colours::muted);
        g.drawText (emptyWaveText (hostName()), getLocalBounds(),
                    juce::Justification::centred, true);
        if (w - 8.0f > 8.0f)
        {
            g.setColour (Look::Colours::outline);
            g.fillRect (8.0f, (float) (int) (h / 2.0f), w - 16.0f, 1.0f);
        }
        return;
    }

    const float waveHeight = std::max (0.0f, std::max (0.0f, h - 44.0f) + 22.0f - 28.0f);
    Look::drawOverview (g, { 10.0f, 28.0f, std::max (0.0f, w - 20.0f), waveHeight }, overview, highlighted,
                        playPosition);

    const float textWidth = std::max (0.0f, w - 24.0f);
    const float gap = std::max (0.0f, h - 8.0f);
    g.setFont (Look::makeFont (13.0f, juce::Font::bold));
    g.setColour (Look::Colours::paleGold);
    g.drawText (label, juce::Rectangle<float> (12.0f, 4.0f, textWidth, std::min (gap, 18.0f)),
                juce::Justification::centredLeft, true);

    const float infoHeight = std::min (gap, 16.0f);
    g.setFont (Look::makeFont (12.0f));
    g.setColour (Look::Colours::muted);
    g.drawText (takeInfoText (seconds, hostName()),
                juce::Rectangle<float> (12.0f, gap + 4.0f - infoHeight, textWidth, infoHeight),
                juce::Justification::centredRight, true);
}

void WaveView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || e.getDistanceFromDragStart() <= 5 || ! isExistingFile (file))
        return;

    dragging = true;
    juce::Component::SafePointer<WaveView> self (this);
    startFileDrag (file, [self]
                   {
                       if (self != nullptr)
                           self->dragging = false;
                   });
}

void WaveView::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging && e.getDistanceFromDragStart() < 6 && onClick)
        onClick();
    dragging = false;
}
} // namespace tessilo
