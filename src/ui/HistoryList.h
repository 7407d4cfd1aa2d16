#pragma once
// Every render kept by the processor, one row each: click selects, double-click plays,
// right-click offers a menu, and a drag hands the row's WAV file to the host.
#include "render/HistoryEntry.h"
#include "ui/FileDrag.h"
#include "ui/FolderOpener.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace tessilo
{
class HistoryList : public juce::Component
{
public:
    static constexpr int rowPitch = 58;
    static constexpr int rowHeight = 54;
    enum MenuItem
    {
        showInFolderItem = 1,
        removeItem = 2,
        restoreSettingsItem = 3,
        renderAgainItem = 4,
        renderVariationsItem = 5
    };

    HistoryList();

    /** Replaces the rows with a copy of the history and marks the selected one; repaints. */
    void setEntries (const std::vector<HistoryEntry>& newEntries, int newSelectedRow);
    const std::vector<HistoryEntry>& getEntries() const { return entries; }
    int getSelectedRow() const { return selectedRow; }
    bool isDragging() const { return dragging; }

    /** The row at a y position in the list, or -1 outside the rows. */
    int rowAt (int y) const;
    /** The menu item that shows a take's file, in words that fit whichever file manager runs. */
    static juce::String revealItemText();
    /** The right-click menu of one entry. */
    static juce::PopupMenu makeRowMenu (const HistoryEntry& entry);
    /** Acts on a menu result (0 = dismissed) for the entry of this file, wherever it is now. */
    void handleMenuResult (const juce::File& entryFile, int result);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (int)> onSelect;
    std::function<void (int)> onSelectAndPlay;
    std::function<void (int)> onRemove;
    std::function<void (int)> onRestoreSettings;
    std::function<void (int)> onRenderAgain;
    std::function<void (int)> onRenderVariations;
    /** Starts the drag-out; replaceable so that tests can watch it. */
    FileDragStarter startFileDrag = platformFileDrag();
    /** Shows a row's menu asynchronously at the mouse; replaceable so that tests can answer it. */
    std::function<void (juce::PopupMenu, std::function<void (int)>)> showMenu =
        [] (juce::PopupMenu menu, std::function<void (int)> onResult)
    { menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), std::move (onResult)); };
    /** Shows the file in the file manager; replaceable so that tests can watch it and the view report failures. */
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& f) { showInFileManager (f); };

private:
    std::vector<HistoryEntry> entries;
    int selectedRow = -1;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryList)
};
} // namespace tessilo
