#pragma once
// The eight sample slots in section 1: where samples arrive and are cleared.
#include "pool/Overview.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

namespace tessilo
{
/** What one row shows of its slot. */
struct SlotRow
{
    bool filled = false;
    juce::String name;
    double seconds = 0.0;
    bool tonal = false;
    Overview overview;
};

class SlotList : public juce::Component
{
public:
    SlotList();

    /** Replaces the rows and repaints. */
    void setRows (std::vector<SlotRow> newRows);
    /** The rows, one per slot. */
    const std::vector<SlotRow>& getRows() const { return rows; }

    /** The row under a file drag, or -1; repaints when it changes. */
    void setDropHoverRow (int row);
    /** The row under a file drag, or -1. */
    int getDropHoverRow() const { return dropHoverRow; }

    /** The row at a point of the list, or -1 outside the rows. */
    int rowAt (juce::Point<int> point) const;
    /** The clear box of a row. */
    juce::Rectangle<int> clearBoxBounds (int row) const;
    /** Whether a row's well is drawn highlighted (drop target, or a filled row under the mouse). */
    bool isRowHighlighted (int row) const;
    /** The text an empty row shows; empty for a filled row. */
    juce::String emptyRowText (int row) const;

    /** A row's length and kind, e.g. "3.50 s  tonal" or "10.0 s  drums / noise". */
    static juce::String infoText (const SlotRow& row);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

    /** Runs with the slot index when a row's clear box is clicked. */
    std::function<void (int)> onClear;
    /** Runs with the slot index when a row is clicked anywhere else (choose a file for it). */
    std::function<void (int)> onClick;

private:
    std::vector<SlotRow> rows;
    int dropHoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotList)
};
} // namespace tessilo
