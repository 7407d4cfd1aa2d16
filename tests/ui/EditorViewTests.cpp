// The editor window and its main view, driven through their components against a real processor.
#include "support/TestHelpers.h"
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "ui/TessiloEditor.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace tessilo;

namespace
{
/** A short decaying tone, so renders are quick and never silent. */
RenderResult quickEngine (const RenderRequest& request)
{
    RenderResult result;
    // Half a second at the requested rate: 24000 samples at 48 kHz, with a peak of at most 0.5.
    result.audio = testing_support::sine (330.0, request.sampleRate, (int) request.sampleRate / 2, 0.5f);
    result.label = "Quick take";
    return result;
}

// A processor with a quick engine and an open editor for each test. Tests call the view's timer
// and the audio callback by hand, so they decide when each side sees a change.
struct EditorFixture : ::testing::Test
{
    EditorFixture()
    {
        // The folder is redirected before anything can render, and the editor is made last because
        // it works on the prepared processor.
        setRendersFolderOverride (renders.folder);
        processor.prepareToPlay (48000.0, 512);
        processor.setEngineOverride (quickEngine);
        editor = std::make_unique<TessiloEditor> (processor);
    }

    ~EditorFixture() override
    {
        // The editor is closed while the processor still exists and the folder override still
        // holds.
        editor.reset();
        setRendersFolderOverride ({});
    }

    TessiloView& view() { return editor->getView(); }

    // Finds direct children of the view only. It has to return a reference, so a missing id
    // records a failure and falls back to the editor.
    juce::Component& child (const juce::String& id)
    {
        auto* c = view().findChildWithID (id);
        EXPECT_NE (c, nullptr) << id;
        return c != nullptr ? *c : *editor;
    }

    // A cast to a reference throws if the child is of another type, so a wrong id ends the test
    // here and never yields a null button.
    juce::TextButton& button (const juce::String& id) { return dynamic_cast<juce::TextButton&> (child (id)); }

    /** Renders one take and lets the view see it. */
    void renderOnce()
    {
        processor.startRender();
        ASSERT_TRUE (processor.waitForRender (20000));
        settle();
    }

    /** Delivers pending change messages and runs one timer tick. */
    void settle()
    {
        // The condition is never true, so the message loop runs for the full 30 ms. The tick is
        // then called directly, so the result doesn't depend on when the real timer fires.
        testing_support::runMessageLoopUntil ([] { return false; }, 30);
        view().timerCallback();
    }

    /** One audio block, so the audio thread acts on a pending Play or Stop. */
    void processOneBlock()
    {
        // Same channel count and block size as a normal host callback: 512 frames, as promised in
        // prepareToPlay.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void click (juce::TextButton& b)
    {
        // triggerClick only posts a message, so the button's action runs while the loop below is
        // turning.
        b.triggerClick();
        testing_support::runMessageLoopUntil ([] { return false; }, 30);
    }

    // Members are destroyed in reverse order, so the folder outlasts the processor that writes
    // into it.
    testing_support::TempFolder renders;
    TessiloProcessor processor;
    std::unique_ptr<TessiloEditor> editor;
};

// Walks the whole component tree. A component that took the focus on a click would keep key
// presses, such as the host's transport keys, from reaching the host.
void expectNoComponentTakesFocus (juce::Component& c)
{
    EXPECT_FALSE (c.getWantsKeyboardFocus()) << c.getComponentID();
    EXPECT_FALSE (c.getMouseClickGrabsKeyboardFocus()) << c.getComponentID();
    for (auto* child : c.getChildren())
        expectNoComponentTakesFocus (*child);
}
} // namespace

TEST (ScaledHolder, ScalesUniformlyCentredAndLetterBoxed)
{
    juce::Component canvas;
    ScaledHolder holder (canvas, 1400, 820);

    // The scale is the smaller of 700/1400 and 820/820, so 0.5. The canvas becomes 410 high,
    // leaving bars of (820 - 410) / 2 = 205 above and below, and its bottom edge lands at 205 +
    // 410 = 615.
    holder.setSize (700, 820);
    const auto t = canvas.getTransform();
    float x = 0, y = 0;
    t.transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 0.0f);
    EXPECT_FLOAT_EQ (y, 205.0f);
    float right = 1400, bottom = 820;
    t.transformPoint (right, bottom);
    EXPECT_FLOAT_EQ (right, 700.0f);
    EXPECT_FLOAT_EQ (bottom, 615.0f);
    EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1400, 820)) << "scaled by transform, not resized";

    // Now height decides: 1000/820 is about 1.22, which makes the canvas about 1707 wide and each
    // side bar about 546.
    holder.setSize (2800, 1000); // wider than the ratio: bars left and right
    float left = 0, top = 0;
    canvas.getTransform().transformPoint (left, top);
    EXPECT_NEAR (left, (2800 - 1400 * (1000.0f / 820.0f)) / 2.0f, 1e-3);
    EXPECT_FLOAT_EQ (top, 0.0f);
}

TEST_F (EditorFixture, OpensAtDefaultSizeWithinFixedRatioLimits)
{
    // The default is 0.85 of the 1400 by 820 canvas. The limits below are 0.6 and 2 times its
    // size.
    EXPECT_EQ (editor->getWidth(), 1190);
    EXPECT_EQ (editor->getHeight(), 697);
    EXPECT_EQ (editor->getHolder().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (view().getBounds(), juce::Rectangle<int> (0, 0, 1400, 820));

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1400.0 / 820.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 840);
    EXPECT_EQ (constrainer->getMinimumHeight(), 492);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1640);

    // Both requests break the limits in both directions, so each has to end exactly on the minimum
    // or maximum size, which also keeps the ratio.
    editor->setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (editor->getBounds().getWidth(), 840);
    EXPECT_EQ (editor->getBounds().getHeight(), 492);
    editor->setBoundsConstrained ({ 0, 0, 5000, 3000 });
    EXPECT_EQ (editor->getBounds().getWidth(), 2800);
    EXPECT_EQ (editor->getBounds().getHeight(), 1640);

    expectNoComponentTakesFocus (*editor);
}

TEST_F (EditorFixture, ComponentsSitWhereTheLayoutPutsThem)
{
    // Bounds are in the view's own 1400 by 820 coordinates. They hold at any window size because
    // the holder scales by transform.
    const std::pair<const char*, juce::Rectangle<int>> table[] = {
        { "add", { 252, 84, 80, 26 } },           { "key", { 26, 624, 150, 28 } },
        { "spaceTail", { 852, 592, 212, 24 } },           { "sampleSettings", { 900, 154, 160, 26 } },
        { "wave", { 368, 620, 696, 122 } },       { "render", { 368, 754, 250, 42 } },
        { "mutate", { 628, 754, 200, 42 } },      { "play", { 838, 754, 226, 42 } },
        { "history", { 1104, 116, 266, 632 } },   { "openRenders", { 1100, 762, 274, 34 } },
    };
    for (const auto& [id, bounds] : table)
        EXPECT_EQ (child (id).getBounds(), bounds) << id;

    EXPECT_EQ (view().getHistoryList().getWidth(), 256);
    EXPECT_EQ (view().getHistoryViewport().getScrollBarThickness(), 8);
    EXPECT_FALSE (view().getHistoryViewport().isHorizontalScrollBarShown());
    EXPECT_TRUE ((bool) button ("render").getProperties()["primary"]);
}

TEST_F (EditorFixture, KeyAndReverbTailCombosFollowTheirParameters)
{
    auto& key = dynamic_cast<juce::ComboBox&> (child (ids::key));
    auto& tail = dynamic_cast<juce::ComboBox&> (child (ids::spaceTail));
    // Auto plus 24 keys, a major and a minor on each of the twelve roots.
    EXPECT_EQ (key.getNumItems(), 25);
    EXPECT_EQ (key.getText(), "Auto");
    EXPECT_EQ (tail.getItemText (1), "Reverb rings out");

    // Combo ids start at 1 while parameter values start at 0, so id 2 stores 1. The synchronous
    // notification puts the value in place before the next line reads it.
    key.setSelectedId (2, juce::sendNotificationSync); // "C minor"
    tail.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (juce::roundToInt (processor.parameters.getRawParameterValue (ids::key)->load()), 1);
    EXPECT_EQ (juce::roundToInt (processor.parameters.getRawParameterValue (ids::spaceTail)->load()), 1);
    EXPECT_EQ (processor.effectiveKey().tonic, 0);
}

TEST_F (EditorFixture, HostAutomationOfTheEngineShowsWithinOneTick)
{
    view().timerCallback();
    EXPECT_EQ (view().getShownEngine(), 0);
    // The settings page stays open through the automation below, so its button has to follow the
    // engine by changing the name it leads back to.
    view().toggleSampleSettings();
    EXPECT_EQ (button ("sampleSettings").getButtonText(), "Back to Texture");
    EXPECT_TRUE (button ("sampleSettings").getToggleState());

    auto* engine = processor.parameters.getParameter (ids::engine);
    // Parameters take normalised values, so engine index 3 is converted to the 0 to 1 range first,
    // as a host would send it.
    engine->setValueNotifyingHost (engine->convertTo0to1 (3.0f));
    view().timerCallback();
    EXPECT_EQ (view().getShownEngine(), 3);
    EXPECT_EQ (button ("sampleSettings").getButtonText(), "Back to Slicer");

    // Unlike automation, choosing an engine in the view also leaves the settings page, besides
    // writing the parameter.
    view().selectEngine (1); // a tile click: back to the engine page on Morph
    EXPECT_FALSE (view().isShowingSampleSettings());
    EXPECT_EQ (juce::roundToInt (processor.parameters.getRawParameterValue (ids::engine)->load()), 1);
    EXPECT_EQ (button ("sampleSettings").getButtonText(), "Sample settings");
}

TEST_F (EditorFixture, PlayTogglesAndNeedsATake)
{
    auto& play = button ("play");
    // Without a take there is nothing to play, so the first tick has to leave the button disabled.
    view().timerCallback();
    EXPECT_FALSE (play.isEnabled());
    EXPECT_EQ (play.getButtonText(), "Play");

    renderOnce();
    ASSERT_EQ (processor.getCurrentTake(), 0);
    EXPECT_TRUE (play.isEnabled());
    EXPECT_TRUE (view().getWaveView().hasTake());

    // The click only requests playback. The next audio block starts it, and the tick after that
    // reads the position and changes the label, so the order of these three calls matters.
    click (play);
    processOneBlock();
    view().timerCallback();
    EXPECT_EQ (play.getButtonText(), "Stop");
    EXPECT_GE (view().getWaveView().getPlayPosition(), 0.0f);

    // Stopping lets the voice fade out; the label turns back once the position has gone negative.
    click (play);
    // The limit stops a voice that never ends from hanging the test. 100 blocks of 512 are 51200
    // samples, over a second at 48 kHz and longer than the half-second take.
    for (int block = 0; block < 100 && processor.getPlayPosition() >= 0.0f; ++block)
        processOneBlock();
    view().timerCallback();
    EXPECT_EQ (play.getButtonText(), "Play");

    // A click on the waveform does the same as Play.
    auto& wave = view().getWaveView();
    const auto now = juce::Time::getCurrentTime();
    // Press and release share one position and the event is marked as not dragged, so the view
    // takes it as a click and not as the start of a drag to the host.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 300.0f, 60.0f },
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &wave, &wave, now,
                                  { 300.0f, 60.0f }, now, 1, false);
    wave.mouseDown (press);
    wave.mouseUp (press);
    processOneBlock();
    view().timerCallback();
    EXPECT_EQ (play.getButtonText(), "Stop");
}

TEST_F (EditorFixture, RenderAndMutateWaitWhileRendering)
{
    // Holds the engine inside a render so the busy state can be checked without racing it. The
    // engine captures this flag by reference, so the render has to end before the test returns.
    std::atomic<bool> release { false };
    processor.setEngineOverride ([&release] (const RenderRequest& r)
                                 {
                                     while (! release.load())
                                         juce::Thread::sleep (2);
                                     return quickEngine (r);
                                 });
    auto& render = button ("render");
    auto& mutate = button ("mutate");

    click (render);
    view().timerCallback();
    EXPECT_TRUE (processor.isRendering());
    EXPECT_FALSE (render.isEnabled());
    EXPECT_FALSE (mutate.isEnabled());
    EXPECT_EQ (render.getButtonText(), "Rendering...");
    // No messages run between the two ticks, so the real timer can't add a step and the phase
    // moves by exactly one, 0.08.
    const float phase = view().getBusyPhase();
    view().timerCallback();
    EXPECT_NEAR (view().getBusyPhase() - phase, 0.08f, 1e-6) << "the busy bar moves while rendering";

    // Releasing comes before waiting; the other way round the wait would run into its timeout.
    release = true;
    ASSERT_TRUE (processor.waitForRender (20000));
    settle();
    EXPECT_TRUE (render.isEnabled());
    EXPECT_TRUE (mutate.isEnabled());
    EXPECT_EQ (render.getButtonText(), "Render");
    EXPECT_EQ (view().getHistoryList().getEntries().size(), 1u);
}

TEST_F (EditorFixture, RemovingTheOnlyTakeClearsTheWaveView)
{
    renderOnce();
    ASSERT_TRUE (view().getWaveView().hasTake());
    // One history row is 58 px high, so two takes give 116. An empty list keeps a height of 1.
    EXPECT_EQ (view().getHistoryList().getHeight(), 58);
    // The path is copied now because the history entry is gone after the removal.
    const auto file = processor.getHistory().front().file;

    auto& list = view().getHistoryList();
    // Replaces the popup with an immediate answer, so no menu window opens and the choice is made
    // inside mouseDown.
    list.showMenu = [] (juce::PopupMenu, std::function<void (int)> answer) { answer (HistoryList::removeItem); };
    const auto now = juce::Time::getCurrentTime();
    // A right click at y 20, inside the first 58 px row.
    list.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, 20.0f },
                                      juce::ModifierKeys::rightButtonModifier, 1.0f, 0, 0, 0, 0, &list, &list, now,
                                      { 40.0f, 20.0f }, now, 1, false));
    settle();
    EXPECT_TRUE (processor.getHistory().empty());
    EXPECT_FALSE (view().getWaveView().hasTake());
    EXPECT_EQ (view().getHistoryList().getHeight(), 1);
    EXPECT_FALSE (button ("play").isEnabled());
    EXPECT_TRUE (file.existsAsFile()) << "the WAV stays on disk";
}

TEST_F (EditorFixture, OpeningTheRendersFolderWithoutAnOpenerSaysSo)
{
    // An empty folder as the whole PATH makes sure that no xdg-open is found, whatever is
    // installed on the machine.
    testing_support::TempFolder emptyBin;
    const char* oldPath = std::getenv ("PATH");
    // Copied into a String because setenv may invalidate the pointer that getenv returned.
    const juce::String savedPath = oldPath != nullptr ? oldPath : "";
    setenv ("PATH", emptyBin.folder.getFullPathName().toRawUTF8(), 1);
    // click() also runs the message loop, so the button's action happens while PATH is still
    // narrowed. PATH is put back before any check can fail.
    click (button ("openRenders"));
    setenv ("PATH", savedPath.toRawUTF8(), 1);

    EXPECT_TRUE (processor.getStatusIsError());
    EXPECT_EQ (processor.getStatusMessage(),
               "Couldn't open " + rendersFolder().getFullPathName() + ": no xdg-open to open it with (install xdg-utils)");
}

TEST_F (EditorFixture, FileDropsGoToTheRowUnderThePointerOrTheEmptySlots)
{
    testing_support::TempFolder samples;
    juce::StringArray paths;
    for (int i = 0; i < 3; ++i)
    {
        const auto f = samples.file ("tone" + juce::String (i) + ".wav");
        // One-second tones at 220, 440 and 660 Hz, so the three files differ.
        ASSERT_TRUE (testing_support::writeWav (f, testing_support::sine (220.0 * (i + 1), 44100.0, 44100), 44100.0));
        paths.add (f.getFullPathName());
    }
    const auto replacement = samples.file ("replacement.wav");
    ASSERT_TRUE (testing_support::writeWav (replacement, testing_support::sine (500.0, 44100.0, 44100), 44100.0));
    ASSERT_TRUE (samples.file ("notes.txt").replaceWithText ("x"));

    // One audio file is enough to accept a drag, even beside a text file. A folder or a text file
    // alone is refused.
    EXPECT_TRUE (view().isInterestedInFileDrag (paths));
    EXPECT_FALSE (view().isInterestedInFileDrag ({ samples.folder.getFullPathName() }));
    EXPECT_FALSE (view().isInterestedInFileDrag ({ samples.file ("notes.txt").getFullPathName() }));
    EXPECT_TRUE (view().isInterestedInFileDrag ({ samples.file ("notes.txt").getFullPathName(), paths[0] }));

    // Rows start at y 116 in 60 px steps; row index 3 is slot 4.
    const juce::Point<int> overRow4 { 100, 116 + 3 * 60 + 20 }, outside { 700, 300 };
    // The pointer is at y 116 + 180 + 20 = 316, inside row index 3, which spans 296 to 356.
    view().fileDragMove (paths, overRow4.x, overRow4.y);
    EXPECT_EQ (view().getDropHoverRow(), 3);
    // Eight rows end at 116 + 480 = 596, so y 598 is just below the last one.
    view().fileDragMove (paths, 100, 116 + 8 * 60 + 2);
    EXPECT_EQ (view().getDropHoverRow(), -1) << "below the eighth row";
    view().fileDragMove (paths, overRow4.x, overRow4.y);
    view().fileDragExit (paths);
    EXPECT_EQ (view().getDropHoverRow(), -1);

    // Dropped away from the rows, the files fill the empty slots from the first one on, and the
    // fourth stays empty.
    view().filesDropped (paths, outside.x, outside.y);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE (processor.getSlots()[(size_t) i], nullptr) << "slot " << i + 1;
    EXPECT_EQ (processor.getSlots()[3], nullptr);

    view().fileDragMove ({ replacement.getFullPathName() }, overRow4.x, overRow4.y);
    view().filesDropped ({ replacement.getFullPathName() }, overRow4.x, overRow4.y);
    // A drop ends the drag without fileDragExit, so it has to clear the highlighted row itself.
    EXPECT_EQ (view().getDropHoverRow(), -1);
    ASSERT_NE (processor.getSlots()[3], nullptr);
    EXPECT_EQ (processor.getSlots()[3]->file, replacement);
}

TEST_F (EditorFixture, ReopenedEditorShowsTheSameHistory)
{
    renderOnce();
    renderOnce();
    // The new editor is built before the assignment destroys the old one, so for a moment both are
    // attached to the processor.
    editor = std::make_unique<TessiloEditor> (processor);
    EXPECT_EQ (view().getHistoryList().getEntries().size(), 2u);
    EXPECT_EQ (view().getHistoryList().getHeight(), 116);
    EXPECT_EQ (view().getHistoryList().getSelectedRow(), 0);
    EXPECT_TRUE (view().getWaveView().hasTake());
}

// Opens and closes editors on the message thread while another thread keeps calling processBlock.
// The take is rendered beforehand, so there is something to play from the start.
TEST (EditorLifetime, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    testing_support::TempFolder renders;
    setRendersFolderOverride (renders.folder);
    TessiloProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setEngineOverride (quickEngine);
    processor.startRender();
    ASSERT_TRUE (processor.waitForRender (20000));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           while (running.load())
                           {
                               juce::MidiBuffer midi;
                               // Every twentieth block, about every 20 ms or a little more, a note
                               // 60 starts the take again, so voices keep starting while editors
                               // come and go.
                               if (blocks.load() % 20 == 0)
                                   midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
                               processor.processBlock (buffer, midi);
                               ++blocks;
                               std::this_thread::sleep_for (std::chrono::milliseconds (1));
                           }
                       });

    for (int round = 0; round < 5; ++round)
    {
        auto editor = std::make_unique<TessiloEditor> (processor);
        // Calls the list's callback directly, as a click on the first row would, so playback is
        // also requested from the editor's side.
        editor->getView().getHistoryList().onSelectAndPlay (0);
        testing_support::runMessageLoopUntil ([] { return false; }, 80); // a few 33 ms ticks
        EXPECT_EQ (editor->getView().getHistoryList().getEntries().size(), 1u);
        editor.reset();
        // Setting a status after the close checks that the processor doesn't reach a deleted view
        // when the message loop delivers the change.
        processor.setStatus ("after close", false); // a change message with no view listening
        testing_support::runMessageLoopUntil ([] { return false; }, 10);
    }

    // The thread uses the processor and both counters by reference, so it has to be joined before
    // any of them goes out of scope.
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    setRendersFolderOverride ({});
}
