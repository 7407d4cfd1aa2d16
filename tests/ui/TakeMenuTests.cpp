// The history row's take actions, the undo keys and a take dropped on the engine panel, driven
// through the editor against a real processor.
#include "support/TestHelpers.h"
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "ui/Dial.h"
#include "ui/TessiloEditor.h"
#include "ui/ViewLayout.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
/** A short tone whose pitch follows Texture Spread, so different settings sound different. */
RenderResult toneOfSpread (const RenderRequest& request)
{
    RenderResult result;
    result.audio = testing_support::sine (200.0 + 400.0 * request.param (ids::texSpread), request.sampleRate,
                                          (int) request.sampleRate / 4, 0.5f);
    result.label = "Tone";
    return result;
}

struct TakeMenu : ::testing::Test
{
    TakeMenu()
    {
        setRendersFolderOverride (renders.folder);
        processor.prepareToPlay (48000.0, 512);
        processor.setEngineOverride (toneOfSpread);
        editor = std::make_unique<TessiloEditor> (processor);
    }

    ~TakeMenu() override
    {
        editor.reset();
        setRendersFolderOverride ({});
    }

    TessiloView& view() { return editor->getView(); }

    void settle()
    {
        testing_support::runMessageLoopUntil ([] { return false; }, 30);
        view().timerCallback();
    }

    void renderAll()
    {
        ASSERT_TRUE (processor.waitForAllRenders (20000));
        settle();
    }

    /** Right-clicks history row `row` and picks `item` from its menu. */
    void choose (int row, int item)
    {
        auto& list = view().getHistoryList();
        list.showMenu = [item] (juce::PopupMenu, std::function<void (int)> answer) { answer (item); };
        const juce::Point<float> at { 40.0f, (float) (HistoryList::rowPitch * row + 20) };
        const auto now = juce::Time::getCurrentTime();
        list.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                          juce::ModifierKeys::rightButtonModifier, 1.0f, 0, 0, 0, 0, &list, &list, now,
                                          at, now, 1, false));
        settle();
    }

    float spread() { return processor.parameters.getRawParameterValue ("texSpread")->load(); }

    void setSpread (float value)
    {
        auto* parameter = processor.parameters.getParameter ("texSpread");
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    testing_support::TempFolder renders;
    TessiloProcessor processor;
    std::unique_ptr<TessiloEditor> editor;
};

TEST_F (TakeMenu, RestoreSettingsFromTheRowMenuAndTheUndoKeysOfTheWindow)
{
    setSpread (0.2f);
    processor.startRender();
    renderAll();
    setSpread (0.8f);
    processor.startRender();
    renderAll();
    ASSERT_EQ (view().getHistoryList().getEntries().size(), 2u);

    choose (1, HistoryList::restoreSettingsItem);
    EXPECT_FLOAT_EQ (spread(), 0.2f);

    // Nothing of ours takes focus, so with no focused component a host's window gets the keys:
    // the keys are heard there, wherever the editor is put.
    juce::Component window;
    window.addAndMakeVisible (*editor);
    EXPECT_TRUE (editor->getUndoKeys().isListeningTo (window));
    EXPECT_TRUE (editor->getUndoKeys().isListeningTo (*editor));
    const auto press = [this, &window] (juce::juce_wchar key, juce::ModifierKeys mods)
    { return editor->getUndoKeys().keyPressed (juce::KeyPress ((int) key, mods, key), &window); };
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    EXPECT_TRUE (press ('z', command));
    EXPECT_FLOAT_EQ (spread(), 0.8f);
    EXPECT_TRUE (press ('Z', juce::ModifierKeys (command | shift)));
    EXPECT_FLOAT_EQ (spread(), 0.2f);
    EXPECT_TRUE (press ('z', command));
    EXPECT_TRUE (press ('y', command));
    EXPECT_FLOAT_EQ (spread(), 0.2f);
    EXPECT_EQ (processor.getStatusMessage(), "Redone: Restore settings");

    // Anything else is the host's.
    EXPECT_FALSE (press ('z', {}));
    EXPECT_FALSE (press (' ', {}));
    EXPECT_FALSE (press ('y', juce::ModifierKeys (command | shift)));
    EXPECT_FALSE (press ('z', juce::ModifierKeys (command | juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (press ('s', command));

    window.removeChildComponent (editor.get());
    EXPECT_FALSE (editor->getUndoKeys().isListeningTo (window));
}

TEST_F (TakeMenu, RenderAgainAndVariationsEachAddTakesAndKeepTheOldOne)
{
    processor.startRender();
    renderAll();
    choose (0, HistoryList::renderAgainItem);
    renderAll();
    ASSERT_EQ (processor.getHistory().size(), 2u);
    EXPECT_EQ (processor.getHistory()[0].recipe->seed, processor.getHistory()[1].recipe->seed);

    choose (1, HistoryList::renderVariationsItem);
    renderAll();
    EXPECT_EQ (processor.getHistory().size(), 6u);
    EXPECT_EQ (view().getHistoryList().getEntries().size(), 6u);
}

TEST_F (TakeMenu, ATakeDroppedOnTheEnginePanelRestoresItsRecipeAndElsewhereIsASample)
{
    setSpread (0.35f);
    processor.startRender();
    renderAll();
    const auto take = processor.getHistory()[0].file;
    setSpread (0.9f);

    const auto panel = ViewLayout::sectionTwo.getCentre();
    view().filesDropped ({ take.getFullPathName() }, panel.x, panel.y);
    EXPECT_FLOAT_EQ (spread(), 0.35f);
    EXPECT_EQ (processor.loadedMask(), 0);
    EXPECT_EQ (processor.getStatusMessage(), "Restored the settings of " + take.getFileNameWithoutExtension() + ".");

    const auto slotRow = ViewLayout::slotList.getPosition() + juce::Point<int> (20, 10);
    view().filesDropped ({ take.getFullPathName() }, slotRow.x, slotRow.y);
    EXPECT_EQ (processor.loadedMask(), 1);
    EXPECT_FLOAT_EQ (spread(), 0.35f);

    // A plain WAV on the panel is a sample, as before.
    const auto plain = renders.file ("plain.wav");
    ASSERT_TRUE (testing_support::writeWav (plain, testing_support::sine (300.0, 48000.0, 4800), 48000.0));
    view().filesDropped ({ plain.getFullPathName() }, panel.x, panel.y);
    EXPECT_EQ (processor.loadedMask(), 3);
}
TEST_F (TakeMenu, ADialDragAndAChoiceAreOneUndoStepEach)
{
    Dial* dial = nullptr;
    for (auto& d : view().getEnginePanel (0).getDials())
        if (d->getParameterId() == "texSpread")
            dial = d.get();
    ASSERT_NE (dial, nullptr);
    dial->setBounds (0, 0, 80, 100);
    auto& slider = dial->getSlider();
    const float before = spread();

    const auto event = [&slider] (juce::Point<float> at, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0, 0, 0, 0, &slider, &slider, now, down, now, 1, false);
    };
    const juce::Point<float> start { 40.0f, 40.0f };
    slider.mouseDown (event (start, start));
    for (int step = 1; step <= 6; ++step)
        slider.mouseDrag (event (start.translated (0.0f, -10.0f * (float) step), start));
    slider.mouseUp (event (start.translated (0.0f, -60.0f), start));
    const float dragged = spread();
    ASSERT_NE (dragged, before) << "the drag moved the dial";

    auto& mode = view().getEnginePanel (0).getChoices().front()->getComboBox();
    const int modeBefore = mode.getSelectedItemIndex();
    mode.setSelectedItemIndex ((modeBefore + 1) % mode.getNumItems(), juce::sendNotificationSync);
    ASSERT_NE (mode.getSelectedItemIndex(), modeBefore);

    processor.undoEdit();
    EXPECT_EQ (mode.getSelectedItemIndex(), modeBefore);
    EXPECT_FLOAT_EQ (spread(), dragged);
    processor.undoEdit();
    EXPECT_FLOAT_EQ (spread(), before) << "six moves of one drag are one step";
    EXPECT_FALSE (processor.getEditHistory().canUndo());
}
} // namespace
