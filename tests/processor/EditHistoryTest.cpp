// Undo and redo of the user's edits: drags as one step, Mutate, slot loads and clears, in any
// mix; what the host does is never recorded; the history is long and its memory bounded.
#include "ProcessorDriving.h"
#include "render/RenderFiles.h"
#include <gtest/gtest.h>

namespace
{
using namespace processor_driving;
using tessilo::TessiloProcessor;

// Makes edits through parameter gestures and processor calls, then walks the history back and
// forth and checks what each undo and redo leaves behind. A drag sets parameters as the editor
// would, between a begin and an end of gesture, while a snapshot gathers parameter values and slot
// files so that two moments can be compared whole. The fixture sends renders to a temporary folder
// for the length of each test, which matters because Mutate starts a render.
float plain (TessiloProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

/** A drag in the editor: one gesture through several values. */
void drag (TessiloProcessor& p, const juce::String& id, std::initializer_list<float> values)
{
    // The values come in the parameter's own units and are converted to 0..1 for the host call.
    // Everything between begin and end counts as one edit, so three values still undo in one step.
    auto* parameter = p.parameters.getParameter (id);
    parameter->beginChangeGesture();
    for (const float v : values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    parameter->endChangeGesture();
}

class Edits : public ::testing::Test
{
protected:
    void SetUp() override { tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders")); }
    // The override is set through a free function and outlives the fixture, so it is reset here or
    // later tests in the process would inherit this folder.
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    struct Snapshot
    {
        std::vector<float> values;
        std::array<juce::File, 8> files;
        // Floats are compared exactly, so an undo has to bring back the very same normalised
        // values, not merely close ones.
        bool operator== (const Snapshot& o) const { return values == o.values && files == o.files; }
    };

    Snapshot snapshot()
    {
        Snapshot s;
        for (auto* parameter : p.getParameters())
            s.values.push_back (parameter->getValue());
        // An empty slot is stored as a default File, so clearing a slot shows up as a difference
        // just as a load does.
        for (int i = 0; i < 8; ++i)
            s.files[(size_t) i] = p.getSlots()[(size_t) i] != nullptr ? p.getSlots()[(size_t) i]->file : juce::File();
        return s;
    }

    // Members are destroyed in reverse order, so the folder must stay declared before the
    // processor to outlive it.
    testing_support::TempFolder temp;
    TessiloProcessor p;
};

TEST_F (Edits, AMixedSequenceUndoesAndRedoesStepByStep)
{
    const auto pad = writeTone (temp.folder, "pad", 220.0), lead = writeTone (temp.folder, "lead", 440.0);
    // Holds one entry more than names: states[i] is what the edit names[i - 1] produced, and
    // states[0] is the untouched start.
    std::vector<Snapshot> states { snapshot() };
    std::vector<juce::String> names;
    const auto step = [&] (const juce::String& name, const std::function<void()>& edit)
    {
        edit();
        states.push_back (snapshot());
        names.push_back (name);
    };

    step ("Change Texture Spread", [&] { drag (p, "texSpread", { 0.3f, 0.4f, 0.55f }); });
    step ("Load pad", [&] { ASSERT_TRUE (p.loadIntoSlot (0, pad)); });
    step ("Load samples", [&] { p.loadFiles ({ lead.getFullPathName(), pad.getFullPathName() }, -1); });
    // Mutate renders in the background, so the step waits for it to finish before the snapshot and
    // the next edit.
    step ("Mutate", [&] { p.mutate(); ASSERT_TRUE (p.waitForAllRenders (60000)); });
    step ("Change Engine", [&] { drag (p, "engine", { 3.0f }); });
    // Slot index 1 is called slot 2 in the history. The two-file load above must have filled it,
    // or the check below reports that this step changed nothing.
    step ("Clear slot 2", [&] { p.clearSlot (1); });
    step ("Load lead", [&] { ASSERT_TRUE (p.loadIntoSlot (0, lead)); });

    // Two equal neighbours would let an undo that does nothing pass the comparisons below.
    for (size_t i = 1; i < states.size(); ++i)
        ASSERT_FALSE (states[i] == states[i - 1]) << names[i - 1] << " changed nothing";

    // Seven edits give eight states: i runs from 7 to 1, and the last undo must reach states[0].
    for (size_t i = states.size() - 1; i > 0; --i)
    {
        SCOPED_TRACE (names[i - 1]);
        EXPECT_EQ (p.getEditHistory().getUndoDescription(), names[i - 1]);
        p.undoEdit();
        EXPECT_TRUE (snapshot() == states[i - 1]);
    }
    EXPECT_FALSE (p.getEditHistory().canUndo());
    p.undoEdit();
    EXPECT_EQ (p.getStatusMessage(), "Nothing to undo.");

    for (size_t i = 1; i < states.size(); ++i)
    {
        SCOPED_TRACE (names[i - 1]);
        p.redoEdit();
        EXPECT_TRUE (snapshot() == states[i]);
    }
    EXPECT_EQ (p.getStatusMessage(), "Redone: Load lead");

    // A new edit after an undo drops what could have been redone.
    p.undoEdit();
    drag (p, "texTone", { 0.5f });
    EXPECT_FALSE (p.getEditHistory().canRedo());
}

TEST_F (Edits, TheHostsChangesAndRestoresAreNeverRecorded)
{
    auto* spread = p.parameters.getParameter ("texSpread");
    spread->setValueNotifyingHost (0.9f); // automation: no gesture of ours
    EXPECT_FALSE (p.getEditHistory().canUndo());

    drag (p, "texSpread", { 0.2f });
    spread->setValueNotifyingHost (0.7f);
    // The host moved the value to 0.9, the drag to 0.2 and the host again to 0.7; undo returns to
    // 0.9.
    p.undoEdit(); // back to where the drag started, whatever the host did since
    EXPECT_FLOAT_EQ (plain (p, "texSpread"), 0.9f);

    drag (p, "texSize", { 0.1f });
    juce::MemoryBlock state;
    TessiloProcessor().getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (p.getEditHistory().canUndo()) << "a restored state starts a new history";
    EXPECT_FALSE (p.getEditHistory().canRedo());
}

TEST_F (Edits, AtLeastAHundredStepsAndSlotAudioKeptWithinItsBudget)
{
    // The targets run from 0.005 to 0.995 and start over, so neighbouring drags always differ and
    // each one is a real change.
    for (int i = 0; i < 300; ++i)
        drag (p, "texDensity", { (float) (i % 100) / 100.0f + 0.005f });
    int undone = 0;
    while (p.getEditHistory().undo())
        ++undone;
    EXPECT_GE (undone, tessilo::EditHistory::stepsKept);
    ASSERT_LT (undone, 300) << "the oldest steps go once there are many";
    // After undone steps the last drag still in force is number 299 - undone. With 100 undone that
    // is drag 199, which set 0.995. The assertion above keeps this number from going negative.
    EXPECT_FLOAT_EQ (plain (p, "texDensity"), (float) ((300 - undone - 1) % 100) / 100.0f + 0.005f);

    // Five seconds of stereo float is 1.9 MB: seventy loads pass the budget, and the oldest are
    // then read from their files again when undone.
    const auto a = temp.folder.getChildFile ("a.wav"), b = temp.folder.getChildFile ("b.wav");
    ASSERT_TRUE (testing_support::writeWav (a, testing_support::sine (220.0, 48000.0, 240000), 48000.0));
    ASSERT_TRUE (testing_support::writeWav (b, testing_support::noise (240000), 48000.0));
    p.getEditHistory().clear();
    // A slot comes round every third load, and three steps flip odd and even, so each reload of a
    // slot brings the other file.
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE (p.loadIntoSlot (i % 3, i % 2 == 0 ? a : b));
    EXPECT_LE (p.getEditHistory().getKeptAudioBytes(), tessilo::EditHistory::keptAudioBytes);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE (p.getEditHistory().undo()) << i;
    EXPECT_EQ (p.loadedMask(), 0);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE (p.getEditHistory().redo()) << i;
    for (int slot = 0; slot < 3; ++slot)
    {
        // Finds the last load that went into this slot: 69 for slot 0, 67 for slot 1 and 68 for
        // slot 2, so the files are b, b and a.
        const int last = 69 - (69 - slot) % 3;
        EXPECT_EQ (p.getSlots()[(size_t) slot]->file, last % 2 == 0 ? a : b) << slot;
    }
}
} // namespace
