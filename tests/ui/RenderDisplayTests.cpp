// The wave view and the history list driven with simulated mouse events.
#include "support/TestHelpers.h"
#include "ui/HistoryList.h"
#include "ui/WaveView.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<int> at, juce::Point<int> downAt,
                             juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, downAt.toFloat(), now, clicks, at != downAt);
}

/** Press at `from`, move to `to` with the button down, release there. */
void pressMoveRelease (juce::Component& c, juce::Point<int> from, juce::Point<int> to)
{
    c.mouseDown (mouseEvent (c, from, from));
    if (to != from)
        c.mouseDrag (mouseEvent (c, to, from));
    c.mouseUp (mouseEvent (c, to, from));
}

struct DragRecorder
{
    FileDragStarter starter()
    {
        return [this] (const juce::File& file, std::function<void()> done)
        {
            files.add (file.getFullPathName());
            finish = std::move (done);
            return true;
        };
    }
    juce::StringArray files;
    std::function<void()> finish;
};

Overview ramp()
{
    Overview o;
    for (int i = 0; i < 256; ++i)
        o.push_back ({ -0.8f * (float) i / 255.0f, 0.8f * (float) i / 255.0f });
    return o;
}

HistoryEntry entryFor (const juce::File& file, const juce::String& label, double seconds)
{
    return { file, label, ramp(), seconds };
}
} // namespace

TEST (WaveView, ShortPressTogglesWhileASixPixelDragStartsAFileDrag)
{
    testing_support::TempFolder temp;
    const auto wav = temp.file ("take.wav");
    ASSERT_TRUE (wav.replaceWithText ("stand-in"));

    struct Case
    {
        const char* what;
        juce::Point<int> to;
        bool fileExists;
        int clicks, drags;
    };
    const Case cases[] = {
        { "release in place", { 100, 60 }, true, 1, 0 },
        { "release 5 px away", { 105, 60 }, true, 1, 0 },
        { "move 6 px", { 106, 60 }, true, 0, 1 },
        { "move 6 px, file gone", { 100, 66 }, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WaveView view;
        view.setBounds (0, 0, 696, 122);
        int clicks = 0;
        view.onClick = [&] { ++clicks; };
        DragRecorder drags;
        view.startFileDrag = drags.starter();
        view.setTake (ramp(), c.fileExists ? wav : temp.file ("missing.wav"), "Texture - pad", 3.5);

        pressMoveRelease (view, { 100, 60 }, c.to);
        EXPECT_EQ (clicks, c.clicks);
        EXPECT_EQ (drags.files.size(), c.drags);
        EXPECT_FALSE (view.isDragging()) << "a release always ends the drag";
    }
}

TEST (WaveView, DragCompletionAfterTheViewIsGoneIsHarmless)
{
    testing_support::TempFolder temp;
    const auto wav = temp.file ("take.wav");
    ASSERT_TRUE (wav.replaceWithText ("stand-in"));
    DragRecorder drags;
    {
        WaveView view;
        view.setBounds (0, 0, 696, 122);
        view.startFileDrag = drags.starter();
        view.setTake (ramp(), wav, "x", 1.0);
        view.mouseDown (mouseEvent (view, { 10, 10 }, { 10, 10 }));
        view.mouseDrag (mouseEvent (view, { 30, 10 }, { 10, 10 }));
        EXPECT_TRUE (view.isDragging());
        view.mouseDrag (mouseEvent (view, { 50, 10 }, { 10, 10 }));
        EXPECT_EQ (drags.files.size(), 1) << "one drag per gesture";
    }
    ASSERT_TRUE (drags.finish != nullptr);
    drags.finish();
}

TEST (WaveView, PlayPositionAndClearing)
{
    WaveView view;
    view.setBounds (0, 0, 696, 122);
    view.setTake (ramp(), juce::File(), "x", 2.0);
    EXPECT_TRUE (view.hasTake());

    // The play line appears at the position inside the 10, 28, 676, 72 wave box, in off-white.
    const auto blueAt = [&] (float p, int x)
    {
        view.setPlayPosition (p);
        return (int) view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (x, 40).getBlue();
    };
    const int lineX = 10 + 676 / 2;
    EXPECT_GT (blueAt (0.5f, lineX) - blueAt (-1.0f, lineX), 60);
    EXPECT_LT (std::abs (blueAt (0.5f, lineX + 20) - blueAt (-1.0f, lineX + 20)), 5);

    // Steps of a long take add up instead of being dropped one by one.
    view.setPlayPosition (0.2f);
    for (int tick = 1; tick <= 10; ++tick)
        view.setPlayPosition (0.2f + 0.0002f * (float) tick);
    EXPECT_NEAR (view.getPlayPosition(), 0.2018f, 1e-5) << "taken at every third step";

    view.clear();
    EXPECT_FALSE (view.hasTake());
    EXPECT_EQ (view.getLabel(), juce::String());
    EXPECT_EQ (view.getFile(), juce::File());
}

TEST (HistoryList, ClicksDoubleClicksAndClicksBelowTheRows)
{
    HistoryList list;
    list.setBounds (0, 0, 256, 3 * 58);
    list.setEntries ({ entryFor ({}, "a", 1), entryFor ({}, "b", 2), entryFor ({}, "c", 3) }, 0);
    std::vector<int> selected, played;
    list.onSelect = [&] (int r) { selected.push_back (r); };
    list.onSelectAndPlay = [&] (int r) { played.push_back (r); };

    pressMoveRelease (list, { 50, 58 + 10 }, { 50, 58 + 10 });
    pressMoveRelease (list, { 50, 2 * 58 + 53 }, { 50, 2 * 58 + 53 });
    pressMoveRelease (list, { 50, 3 * 58 + 2 }, { 50, 3 * 58 + 2 }); // below the last row
    list.mouseDoubleClick (mouseEvent (list, { 50, 5 }, { 50, 5 }, juce::ModifierKeys::leftButtonModifier, 2));
    list.mouseDoubleClick (mouseEvent (list, { 50, 400 }, { 50, 400 }, juce::ModifierKeys::leftButtonModifier, 2));

    EXPECT_EQ (selected, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (played, (std::vector<int> { 0 }));
}

TEST (HistoryList, RowMenuOffersTheFileManagerOnlyForExistingFilesAndRemoves)
{
    testing_support::TempFolder temp;
    const auto present = temp.file ("present.wav");
    ASSERT_TRUE (present.replaceWithText ("x"));

    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<std::tuple<int, juce::String, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isEnabled);
        return items;
    };
    using Items = std::vector<std::tuple<int, juce::String, bool>>;
    // A take without a recipe (made before takes kept one) offers only what it always did.
    EXPECT_EQ (itemsOf (HistoryList::makeRowMenu (entryFor (present, "a", 1))),
               (Items { { 3, "Restore settings", false }, { 4, "Render again at the current tempo", false },
                        { 5, "Render 4 variations", false }, { 0, "", true },
                        { 1, "Show in file manager", true }, { 2, "Remove from list (keeps the file)", true } }));
    EXPECT_EQ (itemsOf (HistoryList::makeRowMenu (entryFor (temp.file ("gone.wav"), "b", 1))),
               (Items { { 3, "Restore settings", false }, { 4, "Render again at the current tempo", false },
                        { 5, "Render 4 variations", false }, { 0, "", true },
                        { 1, "Show in file manager", false }, { 2, "Remove from list (keeps the file)", true } }));
    auto withRecipe = entryFor (temp.file ("gone.wav"), "c", 1);
    withRecipe.recipe = std::make_shared<const Recipe>();
    EXPECT_EQ (itemsOf (HistoryList::makeRowMenu (withRecipe)),
               (Items { { 3, "Restore settings", true }, { 4, "Render again at the current tempo", true },
                        { 5, "Render 4 variations", true }, { 0, "", true },
                        { 1, "Show in file manager", false }, { 2, "Remove from list (keeps the file)", true } }));

    HistoryList list;
    list.setEntries ({ entryFor (present, "a", 1), entryFor (temp.file ("gone.wav"), "b", 1) }, -1);
    juce::Array<juce::File> revealed;
    std::vector<int> removed;
    list.revealFile = [&] (const juce::File& f) { revealed.add (f); };
    list.onRemove = [&] (int r) { removed.push_back (r); };

    std::vector<std::pair<int, int>> takeActions;
    list.onRestoreSettings = [&] (int r) { takeActions.emplace_back (HistoryList::restoreSettingsItem, r); };
    list.onRenderAgain = [&] (int r) { takeActions.emplace_back (HistoryList::renderAgainItem, r); };
    list.onRenderVariations = [&] (int r) { takeActions.emplace_back (HistoryList::renderVariationsItem, r); };

    list.handleMenuResult (present, HistoryList::showInFolderItem);
    list.handleMenuResult (temp.file ("gone.wav"), HistoryList::removeItem);
    list.handleMenuResult (present, 0);                                        // dismissed
    list.handleMenuResult (temp.file ("other.wav"), HistoryList::removeItem); // no longer listed
    for (const int item : { 3, 4, 5 })
        list.handleMenuResult (temp.file ("gone.wav"), item);
    EXPECT_EQ (revealed, juce::Array<juce::File> { present });
    EXPECT_EQ (removed, (std::vector<int> { 1 }));
    EXPECT_EQ (takeActions, (std::vector<std::pair<int, int>> { { 3, 1 }, { 4, 1 }, { 5, 1 } }));
}

TEST (HistoryList, RightClickShowsTheRowMenuWhoseAnswerOutlivesTheList)
{
    auto list = std::make_unique<HistoryList>();
    list->setBounds (0, 0, 256, 2 * 58);
    const juce::File a ("/renders/a.wav"), b ("/renders/b.wav"), c ("/renders/c.wav");
    list->setEntries ({ entryFor (a, "a", 1), entryFor (b, "b", 1) }, 0);
    int selections = 0;
    std::vector<int> removed;
    list->onSelect = [&] (int) { ++selections; };
    list->onRemove = [&] (int r) { removed.push_back (r); };
    std::vector<std::function<void (int)>> answers;
    list->showMenu = [&] (juce::PopupMenu menu, std::function<void (int)> onResult)
    {
        EXPECT_EQ (menu.getNumItems(), 5);
        answers.push_back (std::move (onResult));
    };

    const auto rightClick = [&] (int y)
    { list->mouseDown (mouseEvent (*list, { 40, y }, { 40, y }, juce::ModifierKeys::rightButtonModifier)); };
    rightClick (58 + 20);
    rightClick (200); // below the rows: no menu
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (selections, 0) << "a right-click only opens the menu";
    answers[0] (HistoryList::removeItem);
    EXPECT_EQ (removed, (std::vector<int> { 1 }));

    // A new render arrives at the top while the menu is open: the same entry, now row 2, goes.
    rightClick (58 + 20);
    list->setEntries ({ entryFor (c, "c", 1), entryFor (a, "a", 1), entryFor (b, "b", 1) }, 0);
    answers[1] (HistoryList::removeItem);
    EXPECT_EQ (removed, (std::vector<int> { 1, 2 }));

    rightClick (20);
    ASSERT_EQ (answers.size(), 3u);
    list.reset();
    answers[2] (HistoryList::removeItem); // the editor closed while the menu was open
    EXPECT_EQ (removed, (std::vector<int> { 1, 2 }));
}

TEST (HistoryList, DragsOnlyRowsWhoseFileExists)
{
    testing_support::TempFolder temp;
    const auto present = temp.file ("present.wav");
    ASSERT_TRUE (present.replaceWithText ("x"));
    HistoryList list;
    list.setBounds (0, 0, 256, 2 * 58);
    list.setEntries ({ entryFor (present, "a", 1), entryFor (temp.file ("gone.wav"), "b", 1) }, 0);
    DragRecorder drags;
    list.startFileDrag = drags.starter();

    pressMoveRelease (list, { 40, 20 }, { 45, 20 });      // 5 px: not a drag
    pressMoveRelease (list, { 40, 58 + 20 }, { 60, 20 }); // from the missing row
    pressMoveRelease (list, { 40, 20 }, { 40, 58 + 30 }); // from the present row, wherever it ends
    EXPECT_EQ (drags.files, juce::StringArray { present.getFullPathName() });
    EXPECT_FALSE (list.isDragging());
}

TEST (HistoryList, MissingFilesAreMarkedInRed)
{
    testing_support::TempFolder temp;
    const auto present = temp.file ("present.wav");
    ASSERT_TRUE (present.replaceWithText ("x"));
    HistoryList list;
    list.setBounds (0, 0, 256, 2 * 58);
    list.setEntries ({ entryFor (present, "a", 16.0), entryFor (temp.file ("gone.wav"), "b", 3.5) }, -1);
    const auto image = list.createComponentSnapshot (list.getLocalBounds());

    const auto redPixelsInInfoLine = [&] (int row)
    {
        int red = 0;
        for (int y = row * 58 + 35; y < row * 58 + 48; ++y)
            for (int x = 82; x < 240; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                red += (c.getRed() > 180 && c.getGreen() < 140 && c.getBlue() < 120) ? 1 : 0;
            }
        return red;
    };
    EXPECT_EQ (redPixelsInInfoLine (0), 0);
    EXPECT_GT (redPixelsInInfoLine (1), 10);
}
