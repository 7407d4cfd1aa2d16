#pragma once
// The eight sample slots: which file sits where, and how dropped files find their slots.
#include "pool/Sample.h"
#include <vector>

namespace tessilo
{
/** What became of one file handed to the pool. */
struct SlotLoad
{
    enum class Outcome
    {
        loaded,      // in slot, as sample
        unreadable,  // the loader refused it; error says why
        noEmptySlot, // every slot was filled before its turn
        noSuchSlot   // the slot it was meant for does not exist (a drop ran out of rows below it)
    };

    juce::File file;
    Outcome outcome = Outcome::unreadable;
    int slot = -1;      // the slot it went into (or was meant for), -1 when none
    SamplePtr sample;   // set when loaded
    juce::String error; // set when unreadable
};

/** Every file a load was given, in order; paths naming no accepted audio file are left out unreported. */
struct LoadReport
{
    std::vector<SlotLoad> files;

    /** How many files went into a slot. */
    int loadedCount() const;
    /** True when files were left over because every slot was filled. */
    bool ranOutOfSlots() const;
};

class SlotPool
{
public:
    /** Places files from slotIndex on (one slot each, loaded or not), or for -1 into the lowest empty slots. */
    LoadReport loadFiles (const juce::StringArray& paths, int slotIndex);

    /** Reads one file into slot index, replacing what is there; the slot is unchanged on failure. */
    SlotLoad loadIntoSlot (int index, const juce::File& file);

    /** Puts an already loaded sample (or none) into slot index; false for an index outside 0..7. */
    bool place (int index, SamplePtr sample);

    /** Empties slot index; false for an index outside 0..7. */
    bool clear (int index);

    /** Empties every slot. */
    void clearAll();

    /** The slots; empty pointers for empty slots. */
    const SlotArray& slots() const { return contents; }

    /** Bit i set for every filled slot i. */
    int loadedMask() const;

    /** The lowest-numbered empty slot, or -1 when all are filled. */
    int firstEmptySlot() const;

private:
    SlotArray contents;
};
} // namespace tessilo
