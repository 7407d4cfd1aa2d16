// Placing files into the eight slots, the status line it leaves, and the key the processor keeps.
#include "support/AudioFixtures.h"
#include "processor/TessiloProcessor.h"
#include <gtest/gtest.h>

using namespace tessilo;
using testing_support::TempFolder;

namespace
{
// The text for the A minor fallback, used when no loaded slot yields a key and none is chosen by
// hand.
const char* const nothingTonal = "A minor (nothing tonal loaded yet)";

/** Tonal A-note files a1..a9 and old, a noise loop, an undecodable file, a capitalised extension, a folder. */
struct PoolFiles
{
    // The tests compare sample names, and a sample is named after its file without the extension.
    // The tone files share the same half second of 440 Hz, so only the names tell them apart.
    PoolFiles()
    {
        const auto tone = testing_support::sine (440.0, 44100.0, 22050);
        for (int i = 1; i <= 9; ++i)
            testing_support::writeWav (path ("a" + juce::String (i) + ".wav"), tone, 44100.0);
        testing_support::writeWav (path ("old.wav"), tone, 44100.0);
        testing_support::writeWav (path ("A5.WAV"), tone, 44100.0);
        testing_support::writeWav (path ("noise.wav"), testing_support::noise (22050), 44100.0);
        path ("bad.wav").replaceWithText ("not audio at all");
        path ("notes.txt").replaceWithText ("not audio either");
        path ("folder").createDirectory();
        // A readable file inside the folder shows that a dropped folder is skipped whole and not
        // searched.
        testing_support::writeWav (path ("folder").getChildFile ("inside.wav"), tone, 44100.0);
    }

    juce::File path (const juce::String& name) const { return temp.file (name); }

    // An empty name is passed on as an empty path. Resolved like the others, it would name the
    // temp folder itself.
    juce::StringArray paths (std::initializer_list<const char*> names) const
    {
        juce::StringArray result;
        for (const char* name : names)
            result.add (juce::String (name).isEmpty() ? juce::String() : path (name).getFullPathName());
        return result;
    }

    TempFolder temp;
};

// Empty slots become "-", so the whole pool can be compared as one list and a file in the wrong
// slot shows up at once.
std::vector<juce::String> slotNames (const TessiloProcessor& processor)
{
    std::vector<juce::String> names;
    for (const auto& s : processor.getSlots())
        names.push_back (s == nullptr ? juce::String ("-") : s->name);
    return names;
}

// setValueNotifyingHost takes a value from 0 to 1, so the index is converted by the parameter's
// own range first.
void setChoice (TessiloProcessor& processor, ParamId id, int index)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

/** Lets the processor's 50 ms timer run a few times. */
void letTimerRun()
{
    // 160 ms leaves room for three ticks of 50 ms. The message loop has to run meanwhile, because
    // JUCE timers call back on the message thread and a plain sleep would hold them up.
    const auto end = juce::Time::getMillisecondCounter() + 160;
    testing_support::runMessageLoopUntil ([end] { return juce::Time::getMillisecondCounter() > end; }, 1000);
}
} // namespace

// A new processor is made for each case, while the files are written once and shared.
TEST (SlotPool, PlacesFilesAndReportsTheOutcome)
{
    PoolFiles files;
    const struct Case
    {
        const char* what;
        std::vector<int> prefilled; // slots holding "old" before the drop
        std::initializer_list<const char*> dropped;
        // -1 asks for the first empty slots. Any other value is the zero-based slot where a row of
        // files begins.
        int slotIndex;
        // The number of files that loadFiles must report as placed, not the number that was
        // dropped.
        int loaded;
        std::vector<juce::String> slots;
        juce::String status;
        bool error;
    } cases[] = {
        { "first empty slots, searched from slot 1 each time", { 0, 2 }, { "a1.wav", "a2.wav", "a3.wav" }, -1, 3,
          { "old", "a1", "old", "a2", "a3", "-", "-", "-" }, "Loaded 3 samples. Key: A minor (detected)", false },
        { "row of slot 8: the second file is dropped silently", {}, { "a1.wav", "a2.wav" }, 7, 1,
          { "-", "-", "-", "-", "-", "-", "-", "a1" }, "Loaded a1 into slot 8", false },
        { "bad file then a good one on row 3", { 2 }, { "bad.wav", "a1.wav" }, 2, 1,
          { "-", "-", "old", "a1", "-", "-", "-", "-" }, "Loaded a1 into slot 4", false },
        { "a row replaces what it covers", { 3, 4 }, { "a1.wav", "a2.wav" }, 3, 2,
          { "-", "-", "-", "a1", "a2", "-", "-", "-" }, "Loaded 2 samples. Key: A minor (detected)", false },
        { "full pool met halfway: the summary wins", { 0, 1, 2, 3, 4, 5 }, { "a1.wav", "a2.wav", "a3.wav", "a4.wav" }, -1, 2,
          { "old", "old", "old", "old", "old", "old", "a1", "a2" }, "Loaded 2 samples. Key: A minor (detected)", false },
        { "full pool", { 0, 1, 2, 3, 4, 5, 6, 7 }, { "a1.wav" }, -1, 0,
          { "old", "old", "old", "old", "old", "old", "old", "old" },
          "All 8 slots are full. Clear one, or drop onto a slot to replace it.", true },
        { "folders, missing files, other types and empty paths are skipped; capitals accepted", {},
          { "folder", "missing.wav", "notes.txt", "", "A5.WAV" }, -1, 1,
          { "A5", "-", "-", "-", "-", "-", "-", "-" }, "Loaded A5 into slot 1", false },
        { "drum or noise is named as such", {}, { "noise.wav" }, 1, 1,
          { "-", "noise", "-", "-", "-", "-", "-", "-" }, "Loaded noise into slot 2 (drum or noise: left out of key detection)", false },
        { "a good file then a bad one: the last file has the last word", {}, { "a1.wav", "bad.wav" }, -1, 1,
          { "a1", "-", "-", "-", "-", "-", "-", "-" }, "Couldn't read bad.wav", true },
        { "a bad file alone reports and keeps the slot", { 0 }, { "bad.wav" }, 0, 0,
          { "old", "-", "-", "-", "-", "-", "-", "-" }, "Couldn't read bad.wav", true },
        { "only drums loaded: the summary says nothing tonal", {}, { "noise.wav", "noise.wav" }, -1, 2,
          { "noise", "noise", "-", "-", "-", "-", "-", "-" }, juce::String ("Loaded 2 samples. Key: ") + nothingTonal, false },
        { "a row beyond slot 8 loads nothing", {}, { "a1.wav" }, 8, 0,
          { "-", "-", "-", "-", "-", "-", "-", "-" }, "Drop audio from your track on the left to begin.", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TessiloProcessor processor;
        for (int slot : c.prefilled)
            ASSERT_TRUE (processor.loadIntoSlot (slot, files.path ("old.wav")));
        // Prefilling leaves its own "Loaded old" message. The welcome line is put back so that a
        // case starts from the same status whether it prefills or not.
        if (! c.prefilled.empty())
            processor.setStatus ("Drop audio from your track on the left to begin.", false);

        // Without a start slot, files fill the gaps: with slots 1 and 3 taken, three files go to
        // 2, 4 and 5. In a row, a file that can't be read still uses up its place: bad.wav and
        // a1.wav dropped on slot 3 leave slot 3 alone and put a1 into slot 4.
        EXPECT_EQ (processor.loadFiles (files.paths (c.dropped), c.slotIndex), c.loaded);
        EXPECT_EQ (slotNames (processor), c.slots);
        // With two or more files loaded, the summary replaces whatever the single files reported,
        // even that the pool was full. With one or none, the last message written stays.
        EXPECT_EQ (processor.getStatusMessage(), c.status);
        EXPECT_EQ (processor.getStatusIsError(), c.error);

        // Bit i stands for slot i, counted from 0. The expected mask is built from the expected
        // names: five filled slots from the first give 31, and the last slot alone gives 128.
        int mask = 0;
        for (int i = 0; i < 8; ++i)
            mask |= c.slots[(size_t) i] == "-" ? 0 : 1 << i;
        EXPECT_EQ (processor.loadedMask(), mask);
    }
}

TEST (SlotPool, SlotIndexOutsideTheRangeDoesNothing)
{
    PoolFiles files;
    TessiloProcessor processor;
    // -1 means "first empty slot" to loadFiles, but here it is just out of range. 8 is one past
    // the last slot.
    for (int index : { -1, 8, 100 })
        EXPECT_FALSE (processor.loadIntoSlot (index, files.path ("a1.wav")));
    processor.clearSlot (-1);
    processor.clearSlot (8);
    EXPECT_EQ (processor.loadedMask(), 0);
    // The welcome line is still there, so these calls are ignored silently instead of being
    // reported as errors.
    EXPECT_EQ (processor.getStatusMessage(), "Drop audio from your track on the left to begin.");
}

TEST (SlotPool, ClearingKeepsTheStatusAndTheSlotsOwnSettings)
{
    PoolFiles files;
    TessiloProcessor processor;
    ASSERT_TRUE (processor.loadIntoSlot (2, files.path ("a1.wav")));
    // topDog and slotPitch count slots from 1, while loadIntoSlot and clearSlot count from 0. The
    // value 3 here and index 2 above mean the same slot.
    setChoice (processor, ids::topDog, 3);
    auto* pitch = processor.parameters.getParameter (ids::slotPitch (3));
    pitch->setValueNotifyingHost (pitch->convertTo0to1 (7.0f));
    // Taken before the slot is cleared, this is a second owner of the sample, as a running render
    // would be.
    const auto held = processor.getSlots()[2];

    processor.clearSlot (2);
    EXPECT_EQ (processor.getSlots()[2], nullptr);
    EXPECT_EQ (processor.getStatusMessage(), "Loaded a1 into slot 3");
    EXPECT_EQ (processor.parameters.getRawParameterValue (ids::slotPitch (3))->load(), 7.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue (ids::topDog)->load(), 3.0f);
    // The cleared slot held the only tonal sample, so the key text falls back at once, without
    // waiting for the timer.
    EXPECT_EQ (processor.keyText(), nothingTonal);
    // Whoever still holds the sample (a running render) keeps it intact.
    EXPECT_EQ (held->name, "a1");
    EXPECT_EQ (held->audio.getNumSamples(), 22050);
}

// Key in use ----------------------------------------------------------------------------------

namespace
{
/** Files holding a cadence in C major, F# minor, and a noise loop. */
struct KeyFiles
{
    KeyFiles()
    {
        // Builds four chords, on the first, fourth, fifth and again the first degree, so the key
        // is clearly stated. The third t is 4 semitones in major and 3 in minor, but the
        // fifth-degree chord is major in both. C major gives 60 64 67, 65 69 72, 67 71 74 and 60
        // 64 67. F# minor starts from 66 with 66 69 73.
        const auto chords = [] (int tonic, bool minor)
        {
            const int b = 60 + tonic, t = minor ? 3 : 4;
            return std::vector<std::vector<int>> { { b, b + t, b + 7 }, { b + 5, b + 5 + t, b + 12 },
                                                   { b + 7, b + 11, b + 14 }, { b, b + t, b + 7 } };
        };
        testing_support::writeWav (cMajor, pool_fixtures::progression (chords (0, false), 44100.0, 0.5), 44100.0);
        testing_support::writeWav (fSharpMinor, pool_fixtures::progression (chords (6, true), 44100.0, 0.5), 44100.0);
        testing_support::writeWav (drums, testing_support::noise (44100), 44100.0);
    }
    // Must stay above the files: members are initialised in the order of declaration, and their
    // initialisers call temp.file.
    TempFolder temp;
    juce::File cMajor = temp.file ("c-major.wav"), fSharpMinor = temp.file ("f-sharp-minor.wav"),
               drums = temp.file ("drums.wav");
};

// Reads the detected key, not the effective one, so a key chosen by hand would not show here. A
// tonic below 0 means that nothing was detected.
juce::String keyOf (const TessiloProcessor& p)
{
    const auto key = p.getDetectedKey();
    return key.tonic < 0 ? juce::String ("none") : noteName (key.tonic) + (key.minor ? " minor" : " major");
}
} // namespace

TEST (ProcessorKey, KeyTextFollowsTheChoiceAndTheDetection)
{
    KeyFiles files;
    TessiloProcessor processor;
    // Shows that timer ticks with empty slots leave the fallback key in place.
    letTimerRun();
    EXPECT_EQ (processor.keyText(), nothingTonal);
    EXPECT_EQ (processor.effectiveKey().tonic, 9);
    EXPECT_TRUE (processor.effectiveKey().minor);

    ASSERT_TRUE (processor.loadIntoSlot (0, files.drums));
    EXPECT_EQ (processor.keyText(), nothingTonal);

    // The noise loop stays loaded in slot 1, so this also shows that it does not disturb the
    // detection.
    ASSERT_TRUE (processor.loadIntoSlot (1, files.fSharpMinor));
    EXPECT_EQ (processor.keyText(), "F# minor (detected)");

    // Choices 1 to 12 are the minor keys from C to B and 13 to 24 the major keys, so the tonic is
    // (choice - 1) % 12: choice 3 gives 2, D minor, and choice 24 gives 11, B major. The first and
    // last of both groups are covered.
    const struct
    {
        int choice;
        int tonic;
        bool minor;
        const char* text;
    } chosen[] = { { 3, 2, true, "D minor" }, { 1, 0, true, "C minor" }, { 12, 11, true, "B minor" },
                   { 13, 0, false, "C major" }, { 24, 11, false, "B major" } };
    for (const auto& c : chosen)
    {
        SCOPED_TRACE (c.text);
        // The effective key is read straight after the change, so it must follow the parameter
        // itself and not wait for the timer.
        setChoice (processor, ids::key, c.choice);
        EXPECT_EQ (processor.effectiveKey().tonic, c.tonic);
        EXPECT_EQ (processor.effectiveKey().minor, c.minor);
        EXPECT_EQ (processor.keyText(), c.text);
    }

    // Choice 0 returns to detection. With F# minor cleared, only the noise loop is left, so
    // nothing tonal remains.
    setChoice (processor, ids::key, 0);
    processor.clearSlot (1);
    EXPECT_EQ (processor.keyText(), nothingTonal);
}

TEST (ProcessorKey, TonalTopDogSetsTheKeyAloneAndTheTimerFollowsItsChanges)
{
    KeyFiles files;
    TessiloProcessor processor;
    ASSERT_TRUE (processor.loadIntoSlot (0, files.cMajor));
    ASSERT_TRUE (processor.loadIntoSlot (1, files.fSharpMinor));
    ASSERT_TRUE (processor.loadIntoSlot (2, files.drums));
    ASSERT_TRUE (processor.loadIntoSlot (3, files.cMajor));
    // The key of all slots together is recorded here, not written as a fixed name, since it comes
    // from a mix of two keys.
    const auto together = keyOf (processor);

    // topDog counts slots from 1, and 0 means None. Slots 1 and 4 hold C major, slot 2 F# minor,
    // slot 3 the noise loop, and slot 6 is empty.
    const struct
    {
        int topDog;
        juce::String key;
    } steps[] = {
        { 2, "F# minor" },  // tonal top dog decides alone, against two C major slots
        { 1, "C major" },
        { 3, together },    // drum top dog: all slots
        { 6, together },    // empty top-dog slot counts as None
        { 2, "F# minor" },
        { 0, together },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.topDog);
        setChoice (processor, ids::topDog, step.topDog);
        // Only the timer reacts to the parameter.
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return keyOf (processor) == step.key; }, 2000))
            << keyOf (processor);
    }
    // Guards the steps above: if all slots together also gave F# minor, they could not show that
    // the top dog decides alone.
    EXPECT_NE (together, "F# minor");

    // Clearing the top-dog slot falls back to all slots; topDog keeps its value.
    setChoice (processor, ids::topDog, 2);
    // Waits until the timer has acted on topDog, so that the clearing below really starts from a
    // key set by the top dog.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return keyOf (processor) == "F# minor"; }, 2000));
    processor.clearSlot (1);
    // Checked without running the message loop: clearSlot detects the key again itself. What
    // remains is C major twice and the noise loop.
    EXPECT_EQ (keyOf (processor), "C major");
    // The choice still names slot 2 although it is empty now, and an empty top-dog slot counts as
    // None.
    EXPECT_EQ (processor.parameters.getRawParameterValue (ids::topDog)->load(), 2.0f);
}

TEST (ProcessorKey, TimerLeavesTheKeyAloneWhileTopDogIsUnchanged)
{
    KeyFiles files;
    TessiloProcessor processor;
    ASSERT_TRUE (processor.loadIntoSlot (0, files.cMajor));
    // Loading sends change messages of its own. They are delivered here, before the counter is
    // attached, so that it does not count them.
    letTimerRun();
    ASSERT_EQ (keyOf (processor), "C major");

    // Setting the value already in force must not re-detect: count the change messages.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    processor.addChangeListener (&counter);
    setChoice (processor, ids::topDog, 0);
    letTimerRun();
    EXPECT_EQ (counter.count, 0);

    setChoice (processor, ids::topDog, 1);
    letTimerRun();
    // Exactly one message although the timer ticks several times, so a topDog change is handled
    // once and not on every tick. The key itself is C major before and after.
    EXPECT_EQ (counter.count, 1);
    // The counter is declared after the processor and is destroyed first, so it has to be removed
    // here.
    processor.removeChangeListener (&counter);
}

TEST (SlotPool, FailedLoadLeavesTheSlotAsItWas)
{
    TempFolder temp;
    const auto good = pool_fixtures::encodedSine (temp, "keep", "flac");
    auto bad = pool_fixtures::encodedSine (temp, "broken", "ogg");
    ASSERT_TRUE (good.existsAsFile() && bad.existsAsFile());
    // Cut to 40 bytes, the file keeps an accepted extension but can no longer be decoded, so the
    // load fails in the reader and not at the check of the file type.
    ASSERT_TRUE (pool_fixtures::truncateTo (bad, 40));

    TessiloProcessor processor;
    ASSERT_TRUE (processor.loadIntoSlot (4, good));
    // Holding the old sample makes the pointer comparison below reliable: its address can't be
    // reused by a newly loaded one, so equal pointers mean the slot was not touched.
    const auto before = processor.getSlots()[4];

    EXPECT_FALSE (processor.loadIntoSlot (4, bad));
    EXPECT_EQ (processor.getSlots()[4], before);
    EXPECT_EQ (processor.getStatusMessage(), "Couldn't read broken.ogg");
    EXPECT_TRUE (processor.getStatusIsError());
    // Slot index 4 is bit 4, so the mask is 16: the failed load did not clear the slot's bit.
    EXPECT_EQ (processor.loadedMask(), 1 << 4);
}
