// The processor's side of the sample pool: loads and clears, and the status texts their reports become.
#include "processor/TessiloProcessor.h"

namespace tessilo
{
namespace
{
juce::String loadedText (const SlotLoad& load)
{
    return "Loaded " + load.sample->name + " into slot " + juce::String (load.slot + 1)
           + (load.sample->tonal ? "" : " (drum or noise: left out of key detection)");
}
} // namespace

// Turns one load report into at most one message. More than one loaded file gives the count and
// key, even if others found no slot; a full pool comes next, so it also wins over the name of a
// single loaded file.
void TessiloProcessor::showLoadStatus (const LoadReport& report)
{
    const int loaded = report.loadedCount();
    if (loaded > 1)
    {
        // keyText() reads the stored detection, so callers must run updateDetectedKey() before
        // they get here.
        setStatus ("Loaded " + juce::String (loaded) + " samples. Key: " + keyText(), false);
        return;
    }
    if (report.ranOutOfSlots())
    {
        setStatus ("All 8 slots are full. Clear one, or drop onto a slot to replace it.", true);
        return;
    }

    // One file read (or refused) says so; a file with no slot to go to says nothing.
    for (auto it = report.files.rbegin(); it != report.files.rend(); ++it)
    {
        if (it->outcome == SlotLoad::Outcome::loaded)
        {
            setStatus (loadedText (*it), false);
            return;
        }
        if (it->outcome == SlotLoad::Outcome::unreadable)
        {
            setStatus (it->error, true);
            return;
        }
    }
}

int TessiloProcessor::loadFiles (const juce::StringArray& paths, int slotIndex)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    // A copy, taken before the pool changes, because the undo records below need what each slot
    // held earlier.
    const auto before = slotPool.slots();
    const auto report = slotPool.loadFiles (paths, slotIndex);
    // One drop of many files is one undo step.
    juce::StringArray names;
    for (const auto& load : report.files)
        if (load.outcome == SlotLoad::Outcome::loaded)
            names.add (load.sample->name);
    edits.beginStep (names.size() == 1 ? "Load " + names[0] : juce::String ("Load samples"));
    for (const auto& load : report.files)
        if (load.outcome == SlotLoad::Outcome::loaded)
            edits.recordSlotEdit (load.slot, before[(size_t) load.slot], load.sample);
    edits.endStep();
    // The key depends only on what the slots hold, so a drop that loaded nothing skips detection.
    if (report.loadedCount() > 0)
        updateDetectedKey();
    showLoadStatus (report);
    return report.loadedCount();
}

bool TessiloProcessor::loadIntoSlot (int index, const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    // The index is checked here before it is used as a subscript; the pool judges it again and
    // answers noSuchSlot, which ends the call without a status.
    const auto before = index >= 0 && index < slotCount ? slotPool.slots()[(size_t) index] : nullptr;
    const auto load = slotPool.loadIntoSlot (index, file);
    if (load.outcome == SlotLoad::Outcome::noSuchSlot)
        return false;

    const bool loaded = load.outcome == SlotLoad::Outcome::loaded;
    if (loaded)
    {
        edits.recordSlotEdit (index, before, load.sample);
        updateDetectedKey();
    }
    // Wrapped as a report of one file, so single loads and drops share the same wording.
    showLoadStatus ({ { load } });
    return loaded;
}

void TessiloProcessor::clearSlot (int index)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    const auto before = index >= 0 && index < slotCount ? slotPool.slots()[(size_t) index] : nullptr;
    // When the pool reports nothing cleared, no undo step is recorded and no listener is told.
    if (! slotPool.clear (index))
        return;
    edits.recordSlotEdit (index, before, nullptr);
    updateDetectedKey();
    sendChangeMessage();
}

// Puts a sample straight into a slot. Unlike loadIntoSlot() and clearSlot() it records no undo
// step and sets no status.
void TessiloProcessor::placeSample (int index, SamplePtr sample)
{
    if (! slotPool.place (index, std::move (sample)))
        return;
    updateDetectedKey();
    sendChangeMessage();
}
} // namespace tessilo
