#include "ui/SlotList.h"
#include "ui/DisplayText.h"
#include "ui/GoldLook.h"

namespace tessilo
{
namespace
{
constexpr int rowPitch = 60;
constexpr int rowHeight = 54;
} // namespace

SlotList::SlotList()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void SlotList::setRows (std::vector<SlotRow> newRows)
{
    rows = std::move (newRows);
    repaint();
}

void SlotList::setDropHoverRow (int row)
{
    if (row == dropHoverRow)
        return;
    dropHoverRow = row;
    repaint();
}

int SlotList::rowAt (juce::Point<int> point) const
{
    if (point.x < 0 || point.y < 0 || point.x >= getWidth() || point.y >= getHeight())
        return -1;
    const int row = point.y / rowPitch;
    return row < (int) rows.size() ? row : -1;
}

juce::Rectangle<int> SlotList::clearBoxBounds (int row) const
{
    const int width = getWidth();
    const int column = juce::jmin (width, 28);
    return { width + (column - 20) / 2 - column, rowPitch * row + 17, 20, 20 };
}

bool SlotList::isRowHighlighted (int row) const
{
    if (row == dropHoverRow)
        return true;
    if (row < 0 || row >= (int) rows.size() || ! rows[(size_t) row].filled || ! isMouseOver())
        return false;
    const auto mouse = getMouseXYRelative();
    const int top = rowPitch * row;
    return mouse.x >= 0 && mouse.x <= getWidth() && mouse.y >= top && mouse.y <= top + rowHeight;
}

juce::String SlotList::emptyRowText (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row].filled)
        return {};
    return row == dropHoverRow ? "Drop to load here" : "Empty: drop audio or click";
}

juce::String SlotList::infoText (const SlotRow& row)
{
    return secondsText (row.seconds) + (row.tonal ? "  tonal" : "  drums / noise");
}

void SlotList::paint (juce::Graphics& g)
{
    const int width = getWidth();
    for (int r = 0; r < (int) rows.size(); ++r)
    {
        const auto& row = rows[(size_t) r];
        const int y0 = rowPitch * r;
        Look::drawWell (g, juce::Rectangle<float> (0.0f, (float) y0, (float) width, (float) rowHeight), 6.0f,
                        isRowHighlighted (r));

        int avail = juce::jmax (0, width - 16);
        const int numberWidth = juce::jmin (avail, 18);
        avail -= numberWidth;
        const int tx = numberWidth + 8;
        const int ty = y0 + 6;

        g.setFont (Look::makeFont (14.0f, juce::Font::bold));
        g.setColour (juce::Colour (row.filled ? 0xFFD8B154u : 0xFF43474Eu));
        g.drawText (juce::String (r + 1), juce::Rectangle<int> (8, ty, numberWidth, 42),
                    juce::Justification::centredLeft, false);

        if (! row.filled)
        {
            g.setFont (Look::makeFont (12.5f));
            g.setColour (juce::Colour (r == dropHoverRow ? 0xFFF6DE96u : 0xCC8D8B84u));
            g.drawText (emptyRowText (r), juce::Rectangle<int> (tx, ty, avail, 42), juce::Justification::centredLeft,
                        true);
            continue;
        }

        avail -= juce::jmin (avail, 24); // room for the clear box
        const int waveWidth = juce::jmin (avail, 92);
        Look::drawOverview (g,
                            juce::Rectangle<float> ((float) (tx + avail - waveWidth + 2), (float) (ty + 4),
                                                    (float) juce::jmax (0, waveWidth - 4), 34.0f),
                            row.overview, false);
        avail -= waveWidth;

        g.setFont (Look::makeFont (13.0f, juce::Font::bold));
        g.setColour (juce::Colour (0xFFF6DE96));
        g.drawText (row.name, juce::Rectangle<float> ((float) tx, (float) ty, (float) avail, 23.1f),
                    juce::Justification::bottomLeft, true);

        g.setFont (Look::makeFont (11.0f));
        g.setColour (juce::Colour (0xFF8D8B84));
        g.drawText (infoText (row), juce::Rectangle<float> ((float) tx, (float) ty + 23.1f, (float) avail, 18.9f),
                    juce::Justification::topLeft, true);

        const auto box = clearBoxBounds (r).toFloat();
        const bool overBox = isMouseOver() && clearBoxBounds (r).contains (getMouseXYRelative());
        g.setColour (juce::Colour (overBox ? 0xFFFF6A55u : 0xB28D8B84u));
        g.drawLine (box.getX() + 6.0f, box.getY() + 6.0f, box.getX() + 14.0f, box.getY() + 14.0f, 1.6f);
        g.drawLine (box.getX() + 14.0f, box.getY() + 6.0f, box.getX() + 6.0f, box.getY() + 14.0f, 1.6f);
    }
}

void SlotList::mouseUp (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const int r = rowAt (point);
    if (r < 0)
        return;

    const auto box = clearBoxBounds (r);
    const bool inClearBox = point.x >= box.getX() && point.x <= box.getRight() && point.y >= box.getY()
                            && point.y <= box.getBottom();
    if (rows[(size_t) r].filled && inClearBox)
    {
        if (onClear != nullptr)
            onClear (r);
    }
    else if (onClick != nullptr)
    {
        onClick (r);
    }
}
} // namespace tessilo
