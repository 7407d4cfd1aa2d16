// Engine pages: layout, enable rules and help texts, driven through the real parameter state.
#include "UiEvents.h"
#include "processor/TessiloProcessor.h"
#include "ui/EngineControls.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
// One engine page on a real processor. The panel is declared last, so it is built after the
// parameters and locks it is given and destroyed before them.
struct PanelFixture
{
    explicit PanelFixture (int engine) : panel (makeEnginePanel (engine, processor.parameters, locks))
    {
        panel->setBounds (0, 0, 720, 430);
        // As the main view does: any choice change re-runs the panel's update.
        for (auto& choice : panel->getChoices())
            choice->getComboBox().onChange = [this] { panel->update(); };
    }

    // Takes a zero-based choice index and adds 1 for the combo id. The synchronous notification
    // runs onChange, and so the panel's update, before this returns.
    void choose (const juce::String& id, int index)
    {
        auto* choice = panel->findChoice (id);
        ASSERT_NE (choice, nullptr) << id;
        choice->getComboBox().setSelectedId (index + 1, juce::sendNotificationSync);
    }

    TessiloProcessor processor;
    LockFunctions locks;
    std::unique_ptr<EnginePanel> panel;
};

/** The left edge of each dial row's first dial, and how many dials each row holds. */
std::vector<std::pair<int, int>> dialRows (const EnginePanel& panel)
{
    // Starts a new row whenever y changes, so it relies on the dials being listed row by row.
    // Texture's seven dials from x 18 and six from x 67 give { 18, 7 }, { 67, 6 }.
    std::vector<std::pair<int, int>> rows;
    int lastY = -1;
    for (auto& dial : panel.getDials())
    {
        EXPECT_EQ (dial->getWidth(), 96);
        EXPECT_EQ (dial->getHeight(), 112);
        if (dial->getY() != lastY)
            rows.push_back ({ dial->getX(), 0 });
        lastY = dial->getY();
        ++rows.back().second;
    }
    return rows;
}
} // namespace

TEST (EnginePanel, TopRowWidthsAndDialRowsOfAllFivePages)
{
    struct Case
    {
        int engine;
        const char* title;
        std::vector<int> topRowWidths;
        std::vector<std::pair<int, int>> rows; // (first x, dials)
    };
    // The choices share the 688 px between the margins, less 12 px per gap, rounded down; a wide
    // first one counts double. For Texture that is (688 - 36) / 5 = 130, and 260 for the first.
    // Dial rows are centred with 2 px gaps: five dials take 5 * 96 + 4 * 2 = 488 px, so they start
    // at (720 - 488) / 2 = 116.
    const std::vector<Case> cases {
        { 0, "2   TEXTURE", { 260, 130, 130, 130 }, { { 18, 7 }, { 67, 6 } } },
        { 1, "2   MORPH", { 104, 104, 104, 104, 104, 104 }, { { 18, 7 } } },
        { 2, "2   IMPACT", { 163, 163, 163, 163 }, { { 116, 5 }, { 116, 5 } } },
        { 3, "2   SLICER", { 212, 106, 106, 106, 106 }, { { 67, 6 }, { 67, 6 } } },
        { 4, "2   ARP", { 104, 104, 104, 104, 104, 104 }, { { 67, 6 }, { 67, 6 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        PanelFixture f (c.engine);
        EXPECT_EQ (f.panel->getTitle(), c.title);

        std::vector<int> widths;
        // Follows the expected left edge: each choice has to start 12 px after the previous one
        // ends.
        int x = 16;
        for (auto* component : f.panel->getTopRow())
        {
            EXPECT_EQ (component->getX(), x);
            EXPECT_EQ (component->getY(), 40);
            EXPECT_EQ (component->getHeight(), 46);
            widths.push_back (component->getWidth());
            x += component->getWidth() + 12;
        }
        EXPECT_EQ (widths, c.topRowWidths);
        EXPECT_EQ (dialRows (*f.panel), c.rows);
    }
}

TEST (EnginePanel, HelpBoxFillsTheRoomUnderOneOrTwoDialRows)
{
    // Both boxes end at 414, 16 px above the panel's bottom edge. The second dial row moves the
    // top down by 112 + 12 = 124, from 226 to 350.
    PanelFixture morph (1), texture (0);
    EXPECT_EQ (morph.panel->getHelpBox(), juce::Rectangle<int> (16, 226, 688, 188));
    EXPECT_EQ (texture.panel->getHelpBox(), juce::Rectangle<int> (16, 350, 688, 64));
}

TEST (EnginePanel, ModeChoicesGreyTheDialsTheyDoNotUseAndChangeTheHelpAtOnce)
{
    // A mode choice with the dials it should disable, some that should stay usable, and the start
    // of its help text.
    struct Case
    {
        int engine;
        ParamId choiceId;
        int index;
        std::vector<ParamId> greyed, enabled;
        const char* helpStart;
    };
    const std::vector<Case> cases {
        { 2, ids::impType, 6, { ids::impPitch, ids::impSub, ids::impTail },
          { ids::impResonance, ids::impNoise, ids::impCurve }, "FILTER UP:" },
        { 2, ids::impType, 0, { ids::impResonance }, { ids::impPitch, ids::impSub, ids::impTail }, "DOWNLIFTER:" },
        { 2, ids::impType, 3, { ids::impSub }, { ids::impResonance, ids::impPitch, ids::impTail }, "WHOOSH UP:" },
        { 2, ids::impType, 1, { ids::impPitch, ids::impSub, ids::impResonance }, { ids::impTail }, "REVERSE SWELL" },
        { 0, ids::texMode, 1, { ids::texReverse }, { ids::texDensity }, "FREEZE" },
        { 0, ids::texMode, 2, {}, { ids::texReverse }, "STRETCH" },
        { 1, ids::morMode, 1, { ids::morDetail }, { ids::morAmount }, "BLEND" },
        { 1, ids::morMode, 2, {}, { ids::morDetail }, "GATE" },
        { 3, ids::slcRepeat, 0, { ids::slcVariation }, { ids::slcShuffle }, "SLICER cuts the samples on a grid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.choiceId) + " = " + juce::String (c.index));
        // A new panel for each case, so no greyed dial is left over from the case before.
        PanelFixture f (c.engine);
        f.choose (c.choiceId, c.index);

        for (auto id : c.greyed)
        {
            ASSERT_NE (f.panel->findDial (id), nullptr) << id;
            EXPECT_FALSE (f.panel->findDial (id)->isEnabled()) << id;
            // Greyed dials stay visible, so the rows keep their places when the mode changes.
            EXPECT_TRUE (f.panel->findDial (id)->isVisible()) << id;
        }
        for (auto id : c.enabled)
            EXPECT_TRUE (f.panel->findDial (id)->isEnabled()) << id;
        // No timer has run since the choice was made: the help is already new because update ran
        // inside the combo's callback.
        EXPECT_TRUE (f.panel->currentHelpText().startsWith (c.helpStart)) << f.panel->currentHelpText();
    }
}

TEST (EnginePanel, GreyedDialsComeBackWhenTheModeChangesAgain)
{
    PanelFixture f (2);
    // Type 6 greys pitch, sub and tail. Going on to type 2 has to enable them again and leave only
    // resonance greyed.
    f.choose (ids::impType, 6);
    f.choose (ids::impType, 2);
    for (auto& dial : f.panel->getDials())
        EXPECT_EQ (dial->isEnabled(), dial->getParameterId() != "impResonance") << dial->getParameterId();
    EXPECT_TRUE (f.panel->currentHelpText().startsWith ("BOOM:"));
}

TEST (EnginePanel, SlicerHelpJoinsTheCutDescriptionToTheCommonEnding)
{
    PanelFixture f (3);
    // Only the description of the cut depends on this choice; the text from "then plays the
    // slices" on is shared by the cuts.
    f.choose (ids::slcSlice, 0);
    EXPECT_EQ (f.panel->currentHelpText(),
               "SLICER cuts the samples where each hit starts, then plays the slices as a pattern at Rate. Shuffle 0 "
               "plays them in order; turn it up to mix them up. Stutter repeats a step, Pitch moves steps up or down "
               "the scale. Repeat loops the pattern; Variation changes each repeat.");
}

TEST (EnginePanel, SlotChoicesShowTheSampleNamesAndKeepTheParameter)
{
    PanelFixture f (1);
    // Index 2 is the third slot, shown as "3" because labels count from 1. Changing the names must
    // refresh the selected text without writing the parameter.
    f.choose (ids::morSourceB, 2);
    f.panel->updateSlotChoiceNames ([] (int slot) { return slot == 2 ? juce::String ("Pad") : juce::String(); });

    auto& combo = f.panel->findChoice (ids::morSourceB)->getComboBox();
    EXPECT_EQ (combo.getText(), "3   Pad");
    EXPECT_EQ (combo.getItemText (0), "1   (empty)");
    EXPECT_EQ (juce::roundToInt (f.processor.parameters.getRawParameterValue (ids::morSourceB)->load()), 2);
}

TEST (EnginePanel, PadlocksOfDialsAndChoicesToggleTheirOwnParameter)
{
    PanelFixture f (0);
    juce::StringArray locked;
    // The lock functions are filled in after the panel was built, so the panel has to look them up
    // at each click and can't rely on a copy taken earlier.
    f.locks.isLocked = [&locked] (const juce::String& id) { return locked.contains (id); };
    f.locks.toggleLock = [&locked] (const juce::String& id)
    {
        if (locked.contains (id))
            locked.removeString (id);
        else
            locked.add (id);
    };

    auto* dial = f.panel->findDial (ids::texSpread);
    auto* choice = f.panel->findChoice (ids::texHarmony);
    // The padlock sits in the top right corner: on a 96 px dial the click lands at x 87. The
    // choice's own is 8 px from its right edge.
    ui_testing::clickAt (*dial, { dial->getWidth() - 9, 8 });
    ui_testing::clickAt (*choice, { choice->getWidth() - 8, 6 });
    // The list keeps the order of the clicks, so this also shows that each padlock passed its own
    // id.
    EXPECT_EQ (locked, juce::StringArray ({ "texSpread", "texHarmony" }));

    // The labels beside the padlocks do nothing; a second click on a padlock unlocks.
    ui_testing::clickAt (*dial, { 20, 8 });
    ui_testing::clickAt (*choice, { 10, 6 });
    // The label clicks changed nothing, so this second click on the dial's padlock removes
    // texSpread and leaves only the choice locked.
    ui_testing::clickAt (*dial, { dial->getWidth() - 9, 8 });
    EXPECT_EQ (locked, juce::StringArray ({ "texHarmony" }));
}
