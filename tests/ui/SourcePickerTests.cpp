// The source picker's menu, mask rules, summaries and paired padlocks.
#include "UiEvents.h"
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include "ui/GoldLook.h"
#include "ui/SourcePicker.h"
#include <gtest/gtest.h>
#include <array>

using namespace tessilo;

namespace
{
struct PickerFixture
{
    explicit PickerFixture (const juce::String& sourcesId = "texSources", const juce::String& combineId = "texCombine")
        : picker (processor.parameters, sourcesId, combineId, "SOURCES", "tooltip", locks)
    {
        // Locks kept the way the processor keeps them: toggling removes every copy or appends.
        locks.isLocked = [this] (const juce::String& id) { return locked.contains (id); };
        locks.toggleLock = [this] (const juce::String& id)
        {
            if (locked.contains (id))
                locked.removeString (id);
            else
                locked.add (id);
        };
        picker.slotName = [this] (int slot) { return names[(size_t) slot]; };
        picker.onChange = [this] { ++changes; };
        picker.setBounds (0, 0, 260, 46);
    }

    void setMask (int mask)
    {
        auto* parameter = processor.parameters.getParameter (picker.getSourcesId());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mask));
        picker.updateSummary();
    }

    void setCombine (int index)
    {
        auto* parameter = processor.parameters.getParameter (ids::texCombine);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        picker.updateSummary();
    }

    /** (enabled, ticked) of one menu item. */
    std::pair<bool, bool> item (int id) const
    {
        const auto menu = picker.buildMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return { it.getItem().isEnabled, it.getItem().isTicked };
        ADD_FAILURE() << "no item " << id;
        return {};
    }

    TessiloProcessor processor;
    LockFunctions locks;
    juce::StringArray locked;
    std::array<juce::String, 8> names;
    SourcePicker picker;
    int changes = 0;
};
} // namespace

TEST (SourcePicker, UseEveryLoadedSampleTicksExactlyTheFilledSlots)
{
    PickerFixture f;
    f.names[0] = "Kick";
    f.names[2] = "Pad";
    f.names[3] = "Vox";
    EXPECT_TRUE (f.item (SourcePicker::useEveryLoadedSample).first);

    f.picker.handleMenuResult (SourcePicker::useEveryLoadedSample);
    EXPECT_EQ (f.picker.sourcesMask(), 13);
    EXPECT_EQ (f.picker.getSummary(), "3 samples, layered");
    EXPECT_EQ (f.changes, 1);
}

TEST (SourcePicker, MenuItemsAreEnabledForFilledOrTickedSlots)
{
    PickerFixture f;
    f.names[1] = "Pad";
    f.setMask (0b101); // slots 1 and 3 ticked, both empty

    EXPECT_EQ (f.item (1), std::make_pair (true, true));   // emptied but ticked: can still be unticked
    EXPECT_EQ (f.item (2), std::make_pair (true, false));  // filled
    EXPECT_EQ (f.item (4), std::make_pair (false, false)); // empty and not ticked

    f.picker.handleMenuResult (1);
    EXPECT_EQ (f.picker.sourcesMask(), 0b100);

    f.names = {};
    EXPECT_FALSE (f.item (SourcePicker::useEveryLoadedSample).first);
}

TEST (SourcePicker, TheOnlyTickedSlotCannotBeUnticked)
{
    PickerFixture f;
    f.names[1] = "Pad";
    f.setMask (0b10);
    EXPECT_EQ (f.item (2), std::make_pair (true, true));

    f.picker.handleMenuResult (2);
    EXPECT_EQ (f.picker.sourcesMask(), 0b10);

    f.picker.handleMenuResult (5); // ticking another adds it
    EXPECT_EQ (f.picker.sourcesMask(), 0b10010);
    f.picker.handleMenuResult (0); // dismissing changes nothing
    EXPECT_EQ (f.picker.sourcesMask(), 0b10010);
}

TEST (SourcePicker, SummaryNamesOneSampleOrCountsSeveralWithTheCombineWord)
{
    PickerFixture f;
    f.names[0] = "Kick";
    f.names[1] = "Snare";
    f.names[4] = "Long Pad";

    f.setMask (0b10000);
    EXPECT_EQ (f.picker.getSummary(), "5  Long Pad");
    EXPECT_EQ (f.picker.getBox().getText(), "5  Long Pad");

    f.setMask (0b11);
    for (auto [combine, expected] : { std::pair (0, "2 samples, layered"), std::pair (1, "2 samples, chained"),
                                      std::pair (2, "2 samples, woven") })
    {
        f.setCombine (combine);
        EXPECT_EQ (f.picker.getSummary(), expected);
    }

    f.setMask (0b1000);
    EXPECT_EQ (f.picker.getSummary(), "4  (empty)");

    PickerFixture slicer (ids::slcSources, "");
    slicer.setMask (0b11);
    EXPECT_EQ (slicer.picker.getSummary(), "2 samples");
    EXPECT_EQ (slicer.picker.combineIndex(), -1);
}

TEST (SourcePicker, CombineItemsSetTheCombineChoice)
{
    PickerFixture f;
    f.picker.handleMenuResult (SourcePicker::weave);
    EXPECT_EQ (juce::roundToInt (f.processor.parameters.getRawParameterValue (ids::texCombine)->load()), 2);
    EXPECT_EQ (f.item (SourcePicker::weave), std::make_pair (true, true));
    EXPECT_EQ (f.item (SourcePicker::layer), std::make_pair (true, false));

    PickerFixture slicer (ids::slcSources, "");
    const auto menu = slicer.picker.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        EXPECT_LT (it.getItem().itemID, (int) SourcePicker::layer);
}

TEST (SourcePicker, PadlockKeepsSourcesAndCombineLocksEqual)
{
    PickerFixture f;
    const auto padlock = f.picker.padlockArea().getCentre();

    ui_testing::clickAt (f.picker, padlock);
    EXPECT_TRUE (f.locked.contains (ids::texSources));
    EXPECT_TRUE (f.locked.contains (ids::texCombine));

    ui_testing::clickAt (f.picker, padlock);
    EXPECT_FALSE (f.locked.contains (ids::texSources));
    EXPECT_FALSE (f.locked.contains (ids::texCombine));

    // Out of step beforehand (combine alone locked): one click brings them together.
    f.locked.add (ids::texCombine);
    ui_testing::clickAt (f.picker, padlock);
    EXPECT_TRUE (f.locked.contains (ids::texSources));
    EXPECT_TRUE (f.locked.contains (ids::texCombine));

    // A click away from the padlock leaves the locks alone.
    ui_testing::clickAt (f.picker, { 10, 30 });
    EXPECT_TRUE (f.locked.contains (ids::texSources));
}

TEST (SourcePicker, TheReopenPostedAfterATickDoesNothingOnceThePickerIsGone)
{
    PickerFixture f;
    auto picker = std::make_unique<SourcePicker> (f.processor.parameters, ids::texSources, ids::texCombine, "SOURCES", "",
                                                  f.locks);
    picker->slotName = [] (int) { return juce::String ("Pad"); };
    picker->handleMenuResult (2);
    EXPECT_EQ (picker->sourcesMask(), 0b11);
    picker.reset();

    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&ran] { return ran; }, 2000));
}

namespace
{
/** A look that opens menus inside a component instead of as desktop windows, so tests can find them. */
template <typename Base>
struct MenusInside : Base
{
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return parent; }
    juce::Component* parent = nullptr;
};
} // namespace

TEST (SourcePicker, MenuIsDrawnWithTheEditorsLook)
{
    // The menu is a window of its own, so it only looks gold when it is handed the picker's look.
    PickerFixture f;
    juce::Component editor;
    MenusInside<Look::GoldLook> look;
    MenusInside<juce::LookAndFeel_V4> fallback;
    look.parent = fallback.parent = &editor;
    juce::LookAndFeel::setDefaultLookAndFeel (&fallback);
    editor.setLookAndFeel (&look);
    editor.setBounds (0, 0, 600, 600);
    editor.addAndMakeVisible (f.picker);

    f.picker.showMenu();
    juce::Component* menu = nullptr;
    for (auto* child : editor.getChildren())
        if (child != &f.picker)
            menu = child;
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), &look);

    juce::PopupMenu::dismissAllActiveMenus();
    testing_support::runMessageLoopUntil ([&editor] { return editor.getNumChildComponents() == 1; }, 2000);
    editor.removeChildComponent (&f.picker);
    editor.setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
