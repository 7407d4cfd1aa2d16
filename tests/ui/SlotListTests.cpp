// The slot list: row texts, hit areas and what a click does.
#include "UiEvents.h"
#include "ui/SlotList.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
struct SlotListFixture
{
    SlotListFixture()
    {
        list.setBounds (26, 116, 306, 480);
        std::vector<SlotRow> rows (8);
        rows[2] = { true, "Pad", 9.995, true, {} };
        rows[4] = { true, "Loop", 10.0, false, {} };
        list.setRows (rows);
        list.onClear = [this] (int slot) { cleared.push_back (slot); };
        list.onClick = [this] (int slot) { clicked.push_back (slot); };
    }

    SlotList list;
    std::vector<int> cleared, clicked;
};
} // namespace

TEST (SlotList, LengthHasTwoDecimalsBelowTenSecondsAndOneFromTen)
{
    const auto below = SlotList::infoText ({ true, "a", 9.995, true, {} });
    ASSERT_TRUE (below.endsWith (" s  tonal")) << below;
    EXPECT_EQ (below.upToFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (".", false, false).length(), 2)
        << below;
    EXPECT_EQ (SlotList::infoText ({ true, "a", 10.0, false, {} }), "10.0 s  drums / noise");
    EXPECT_EQ (SlotList::infoText ({ true, "a", 3.5, true, {} }), "3.50 s  tonal");
}

TEST (SlotList, RowsAreSixtyPixelsApartAndOutsidePointsHaveNoRow)
{
    SlotListFixture f;
    for (auto [point, row] : { std::pair (juce::Point<int> (10, 0), 0), std::pair (juce::Point<int> (10, 59), 0),
                               std::pair (juce::Point<int> (10, 60), 1), std::pair (juce::Point<int> (305, 479), 7),
                               std::pair (juce::Point<int> (-1, 10), -1), std::pair (juce::Point<int> (306, 10), -1),
                               std::pair (juce::Point<int> (10, 480), -1) })
        EXPECT_EQ (f.list.rowAt (point), row) << point.toString();

    EXPECT_EQ (f.list.clearBoxBounds (2), juce::Rectangle<int> (282, 137, 20, 20));
}

TEST (SlotList, TheClearBoxClearsAFilledSlotAndAnyOtherClickChoosesAFile)
{
    SlotListFixture f;
    ui_testing::clickAt (f.list, f.list.clearBoxBounds (2).getCentre());
    EXPECT_EQ (f.cleared, std::vector<int> { 2 });
    EXPECT_TRUE (f.clicked.empty());

    ui_testing::clickAt (f.list, { 60, 130 }); // the name of slot 3
    ui_testing::clickAt (f.list, f.list.clearBoxBounds (0).getCentre()); // empty row: no clear box
    ui_testing::clickAt (f.list, { 60, 56 }); // the gap under row 1 still belongs to it
    EXPECT_EQ (f.clicked, (std::vector<int> { 2, 0, 0 }));
    EXPECT_EQ (f.cleared, std::vector<int> { 2 });
}

TEST (SlotList, DropHoverInvitesADropOnlyOnAnEmptyRow)
{
    SlotListFixture f;
    EXPECT_EQ (f.list.emptyRowText (3), "Empty: drop audio or click");

    f.list.setDropHoverRow (3);
    EXPECT_EQ (f.list.emptyRowText (3), "Drop to load here");
    EXPECT_TRUE (f.list.isRowHighlighted (3));
    EXPECT_EQ (f.list.emptyRowText (5), "Empty: drop audio or click");
    EXPECT_FALSE (f.list.isRowHighlighted (5));

    f.list.setDropHoverRow (4); // filled: highlighted, no invitation
    EXPECT_TRUE (f.list.isRowHighlighted (4));
    EXPECT_EQ (f.list.emptyRowText (4), "");
    EXPECT_EQ (f.list.emptyRowText (3), "Empty: drop audio or click");
}
