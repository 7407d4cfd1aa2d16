// Section 2 and the slot list inside the real view: which page shows, and what follows the slots.
#include "UiEvents.h"
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include "ui/TessiloEditor.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
struct ViewFixture : ::testing::Test
{
    ViewFixture() { editor = std::make_unique<TessiloEditor> (processor); }

    TessiloView& view() { return editor->getView(); }

    /** Delivers pending change messages and runs one timer tick. */
    void settle()
    {
        testing_support::runMessageLoopUntil ([] { return false; }, 30);
        view().timerCallback();
    }

    juce::File tone (const juce::String& name, double frequency)
    {
        const auto file = temp.file (name + ".wav");
        testing_support::writeWav (file, testing_support::sine (frequency, 44100.0, 44100), 44100.0);
        return file;
    }

    void expectPage (int engine)
    {
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (view().getEngineTile (i).isSelected(), i == engine) << i;
            EXPECT_EQ (view().getEnginePanel (i).isVisible(), i == engine && ! view().isShowingSampleSettings()) << i;
        }
        EXPECT_EQ (view().getSamplesPanel().isVisible(), view().isShowingSampleSettings());
    }

    testing_support::TempFolder temp;
    TessiloProcessor processor;
    std::unique_ptr<TessiloEditor> editor;
};
} // namespace

TEST_F (ViewFixture, TilesPickThePageAndSampleSettingsReplacesIt)
{
    settle();
    expectPage (0);
    EXPECT_EQ (view().getEngineTile (3).getTitle(), "SLICER");

    ui_testing::clickAt (view().getEngineTile (2), { 60, 30 });
    expectPage (2);
    EXPECT_EQ (view().getEnginePanel (2).getBounds(), juce::Rectangle<int> (356, 146, 720, 430));

    view().toggleSampleSettings();
    expectPage (2);
    EXPECT_TRUE (view().getSamplesPanel().isVisible());

    ui_testing::clickAt (view().getEngineTile (4), { 60, 30 });
    expectPage (4);
}

TEST_F (ViewFixture, ChangingAModeInTheViewGreysDialsAndRewritesTheHelp)
{
    view().selectEngine (2);
    auto& panel = view().getEnginePanel (2);
    panel.findChoice (ids::impType)->getComboBox().setSelectedId (7, juce::sendNotificationSync); // Filter up

    for (ParamId id : { ids::impPitch, ids::impSub, ids::impTail })
        EXPECT_FALSE (panel.findDial (id)->isEnabled()) << id;
    EXPECT_TRUE (panel.findDial (ids::impResonance)->isEnabled());
    EXPECT_TRUE (panel.currentHelpText().startsWith ("FILTER UP:"));
}

TEST_F (ViewFixture, LoadedSamplesReachTheSlotListTheChoicesThePickersAndTheSliders)
{
    processor.loadIntoSlot (0, tone ("Warm pad", 220.0));
    processor.loadIntoSlot (2, tone ("Pluck", 440.0));
    settle();

    const auto& rows = view().getSlotList().getRows();
    ASSERT_EQ (rows.size(), 8u);
    EXPECT_TRUE (rows[0].filled);
    EXPECT_EQ (rows[2].name, "Pluck");
    EXPECT_NEAR (rows[2].seconds, 1.0, 1e-9);
    EXPECT_FALSE (rows[1].filled);

    EXPECT_EQ (view().getEnginePanel (1).findChoice (ids::morSourceA)->getComboBox().getText(), "1   Warm pad");
    EXPECT_EQ (view().getEnginePanel (1).findChoice (ids::morSourceB)->getComboBox().getText(), "2   (empty)");
    EXPECT_EQ (view().getEnginePanel (0).getPickers()[0]->getSummary(), "1  Warm pad");

    auto& samples = view().getSamplesPanel();
    EXPECT_TRUE (samples.weightSlider (2).isEnabled());
    EXPECT_FALSE (samples.weightSlider (1).isEnabled());
}

TEST_F (ViewFixture, TheClearBoxEmptiesTheSlotAndTheRowFollows)
{
    processor.loadIntoSlot (2, tone ("Pluck", 440.0));
    settle();
    auto& list = view().getSlotList();
    ASSERT_TRUE (list.getRows()[2].filled);

    ui_testing::clickAt (list, list.clearBoxBounds (2).getCentre());
    settle();
    EXPECT_EQ (processor.getSlots()[2], nullptr);
    EXPECT_FALSE (list.getRows()[2].filled);
    EXPECT_FALSE (view().getSamplesPanel().volumeSlider (2).isEnabled());
}

TEST_F (ViewFixture, AFileDragOverARowInvitesTheDropThere)
{
    const juce::StringArray files { tone ("Pad", 220.0).getFullPathName() };
    auto& list = view().getSlotList();
    const auto rowFive = list.getBounds().getPosition() + juce::Point<int> (100, 4 * 60 + 20);

    view().fileDragMove (files, rowFive.x, rowFive.y);
    EXPECT_EQ (list.getDropHoverRow(), 4);
    EXPECT_EQ (list.emptyRowText (4), "Drop to load here");

    view().fileDragExit (files);
    EXPECT_EQ (list.getDropHoverRow(), -1);
    EXPECT_EQ (list.emptyRowText (4), "Empty: drop audio or click");
}
