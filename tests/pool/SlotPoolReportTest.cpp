// The slot pool on its own: where each dropped file went, and for those that went nowhere, why.
#include "support/AudioFixtures.h"
#include "pool/SlotPool.h"
#include <gtest/gtest.h>

namespace
{
using tessilo::SlotLoad;
using tessilo::SlotPool;

/** One line per reported file: "a1 -> 3" when it went into slot 3, else "a1: <why>". */
std::vector<juce::String> describe (const tessilo::LoadReport& report)
{
    // Lines keep the order of the report, and the comparison with the expected lists depends on
    // that order.
    std::vector<juce::String> lines;
    for (const auto& load : report.files)
    {
        const auto name = load.file.getFileNameWithoutExtension();
        switch (load.outcome)
        {
            // Slots count from 0 in the pool and from 1 in these lines, so load.slot 1 prints as
            // "a1 -> 2".
            case SlotLoad::Outcome::loaded:      lines.push_back (name + " -> " + juce::String (load.slot + 1)); break;
            case SlotLoad::Outcome::unreadable:  lines.push_back (name + ": " + load.error); break;
            case SlotLoad::Outcome::noEmptySlot: lines.push_back (name + ": no empty slot"); break;
            case SlotLoad::Outcome::noSuchSlot:  lines.push_back (name + ": no such slot"); break;
        }
    }
    return lines;
}

TEST (SlotPoolReport, SaysWhereEachFileWentOrWhyNot)
{
    testing_support::TempFolder temp;
    const auto tone = testing_support::sine (440.0, 44100.0, 4410);
    for (const char* name : { "a1", "a2", "a3", "a4", "old" })
        ASSERT_TRUE (testing_support::writeWav (temp.file (juce::String (name) + ".wav"), tone, 44100.0));
    // Both files hold plain text, but only this one has an audio extension. It is therefore
    // reported as unreadable, whereas notes.txt is passed over without a line.
    temp.file ("bad.wav").replaceWithText ("not audio at all");
    temp.file ("notes.txt").replaceWithText ("not audio either");

    const struct Case
    {
        const char* what;
        // Slots counted from 0 that hold old.wav before the drop.
        std::vector<int> prefilled;
        std::vector<const char*> dropped;
        // The slot for the first dropped file, with later files taking the slots after it, or -1
        // to use the lowest empty ones.
        int slotIndex;
        std::vector<juce::String> report;
        // Bit n stands for slot n counted from 0. In the first case slots 0 and 2 are prefilled
        // and the files land in 1 and 3, which gives 0b1111. In the third case bit 7 stays set
        // although bad.wav could not be read.
        int mask;
    } cases[] = {
        { "lowest empty slots", { 0, 2 }, { "a1.wav", "a2.wav" }, -1, { "a1 -> 2", "a2 -> 4" }, 0b1111 },
        { "the pool fills halfway: the rest are left over", { 0, 1, 2, 3, 4, 5 }, { "a1.wav", "a2.wav", "a3.wav", "a4.wav" }, -1,
          { "a1 -> 7", "a2 -> 8", "a3: no empty slot", "a4: no empty slot" }, 0xff },
        { "a row takes its slot even for a bad file", { 7 }, { "bad.wav", "a1.wav" }, 7,
          { "bad: Couldn't read bad.wav", "a1: no such slot" }, 0b10000000 },
        { "other things are not reported at all", {}, { "notes.txt", "missing.wav", "", "a1.wav" }, -1, { "a1 -> 1" }, 0b1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SlotPool pool;
        for (int slot : c.prefilled)
            ASSERT_EQ (pool.loadIntoSlot (slot, temp.file ("old.wav")).outcome, SlotLoad::Outcome::loaded);

        juce::StringArray paths;
        // An empty name has to reach the pool as an empty path; passing it through temp.file would
        // turn it into a path in the temp folder.
        for (const char* name : c.dropped)
            paths.add (juce::String (name).isEmpty() ? juce::String() : temp.file (name).getFullPathName());
        const auto report = pool.loadFiles (paths, c.slotIndex);

        EXPECT_EQ (describe (report), c.report);
        EXPECT_EQ (pool.loadedMask(), c.mask);
        for (const auto& load : report.files)
        {
            if (load.outcome == SlotLoad::Outcome::loaded)
            {
                // Compares pointers: the report and the pool must refer to the same sample object.
                EXPECT_EQ (pool.slots()[(size_t) load.slot], load.sample);
            }
        }
    }
}

TEST (SlotPoolReport, PlacingAndClearingStayInsideTheEightSlots)
{
    SlotPool pool;
    const auto sample = pool_fixtures::sampleFromBuffer (testing_support::sine (440.0, 44100.0, 4410), 44100.0);
    // The nearest indices outside the valid range of 0 to 7.
    for (int index : { -1, 8 })
    {
        EXPECT_FALSE (pool.place (index, sample));
        EXPECT_FALSE (pool.clear (index));
        // The file is empty as well, so this outcome shows that a bad index is reported ahead of
        // an unreadable file.
        EXPECT_EQ (pool.loadIntoSlot (index, juce::File()).outcome, SlotLoad::Outcome::noSuchSlot);
    }
    EXPECT_EQ (pool.loadedMask(), 0);

    EXPECT_TRUE (pool.place (7, sample));
    EXPECT_TRUE (pool.place (0, sample));
    // Slots 7 and 0 are taken, so the search from the bottom stops at 1 even though the top slot
    // was filled first.
    EXPECT_EQ (pool.firstEmptySlot(), 1);
    EXPECT_TRUE (pool.clear (0));
    EXPECT_EQ (pool.loadedMask(), 0b10000000);
    pool.clearAll();
    EXPECT_EQ (pool.loadedMask(), 0);
}
} // namespace
