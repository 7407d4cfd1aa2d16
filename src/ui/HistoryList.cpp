#include "ui/HistoryList.h"
#include "ui/DisplayText.h"
#include "ui/GoldLook.h"

namespace tessilo
{
HistoryList::HistoryList()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void HistoryList::setEntries (const std::vector<HistoryEntry>& newEntries, int newSelectedRow)
{
    entries = newEntries;
    selectedRow = newSelectedRow;
    repaint();
}

int HistoryList::rowAt (int y) const
{
    if (y < 0)
        return -1;
    const int row = y / rowPitch;
    return row < (int) entries.size() ? row : -1;
}

juce::String HistoryList::revealItemText()
{
    return "Show in file manager";
}

juce::PopupMenu HistoryList::makeRowMenu (const HistoryEntry& entry)
{
    juce::PopupMenu menu;
    const bool hasRecipe = entry.recipe != nullptr; // takes from before recipes were kept have none
    menu.addItem (restoreSettingsItem, "Restore settings", hasRecipe);
    menu.addItem (renderAgainItem, "Render again at the current tempo", hasRecipe);
    menu.addItem (renderVariationsItem, "Render 4 variations", hasRecipe);
    menu.addSeparator();
    menu.addItem (showInFolderItem, revealItemText(), isExistingFile (entry.file));
    menu.addItem (removeItem, "Remove from list (keeps the file)");
    return menu;
}

void HistoryList::handleMenuResult (const juce::File& entryFile, int result)
{
    // A render may have arrived or gone while the menu was open, so the row is looked up again.
    int row = -1;
    for (int i = 0; i < (int) entries.size(); ++i)
        if (entries[(size_t) i].file == entryFile)
            row = i;
    if (row < 0)
        return;

    if (result == showInFolderItem)
        revealFile (entryFile);
    else if (result == removeItem && onRemove)
        onRemove (row);
    else if (result == restoreSettingsItem && onRestoreSettings)
        onRestoreSettings (row);
    else if (result == renderAgainItem && onRenderAgain)
        onRenderAgain (row);
    else if (result == renderVariationsItem && onRenderVariations)
        onRenderVariations (row);
}

void HistoryList::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    if (entries.empty())
    {
        g.setFont (Look::makeFont (13.0f));
        g.setColour (Look::Colours::muted);
        g.drawFittedText ("Every render is kept here and saved in Documents\\Vantorel.", 12, 12,
                          std::max (0, getWidth() - 24), 60, juce::Justification::centredLeft, 3);
        return;
    }

    const float textWidth = std::max (0.0f, std::max (0.0f, w - 78.0f) - 8.0f);
    for (int a = 0; a < (int) entries.size(); ++a)
    {
        const auto& entry = entries[(size_t) a];
        const float y0 = (float) (rowPitch * a);
        const bool selected = a == selectedRow;

        g.setColour (juce::Colour (selected ? 0x24D8B154u : 0x08FFFFFFu));
        g.fillRoundedRectangle (0.0f, y0, w, (float) rowHeight, 5.0f);
        if (selected)
        {
            g.setColour (juce::Colour (0xCCD8B154));
            g.drawRoundedRectangle (0.5f, y0 + 0.5f, std::max (0.0f, w - 1.0f), 53.0f, 5.0f, 1.0f);
        }

        Look::drawOverview (g, { 6.0f, y0 + 8.0f, 58.0f, 38.0f }, entry.overview, selected);

        g.setFont (Look::makeFont (12.5f, selected ? juce::Font::bold : juce::Font::plain));
        g.setColour (selected ? Look::Colours::paleGold : juce::Colour (0xD9F2F0EA));
        g.drawFittedText (entry.label, juce::Rectangle<float> (82.0f, y0 + 6.0f, textWidth, 28.0f).toNearestInt(),
                          juce::Justification::topLeft, 2, 0.9f);

        const bool present = isExistingFile (entry.file);
        g.setFont (Look::makeFont (11.0f));
        g.setColour (present ? Look::Colours::muted : Look::Colours::errorRed);
        g.drawText (present ? secondsText (entry.seconds) : juce::String ("file missing"),
                    juce::Rectangle<float> (82.0f, y0 + 35.0f, textWidth, 13.0f), juce::Justification::bottomLeft,
                    true);
    }
}

void HistoryList::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row < 0)
        return;

    if (! e.mods.isRightButtonDown())
    {
        if (onSelect)
            onSelect (row);
        return;
    }

    auto menu = makeRowMenu (entries[(size_t) row]);
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<HistoryList> self (this);
    showMenu (menu, [self, file = entries[(size_t) row].file] (int result)
              {
                  if (self != nullptr)
                      self->handleMenuResult (file, result);
              });
}

void HistoryList::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row >= 0 && onSelectAndPlay)
        onSelectAndPlay (row);
}

void HistoryList::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || e.getDistanceFromDragStart() <= 5)
        return;

    const int row = rowAt (e.getMouseDownY());
    if (row < 0 || ! isExistingFile (entries[(size_t) row].file))
        return;

    dragging = true;
    juce::Component::SafePointer<HistoryList> self (this);
    startFileDrag (entries[(size_t) row].file, [self]
                   {
                       if (self != nullptr)
                           self->dragging = false;
                   });
}

void HistoryList::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}
} // namespace tessilo
