#include "pool/SlotPool.h"

namespace tessilo
{
namespace
{
const char* const acceptedExtensions = "wav;aif;aiff;flac;ogg;mp3";

bool isSlotIndex (int index) { return index >= 0 && index < slotCount; }

/** Paths that name an existing audio file of an accepted type; everything else is skipped quietly. */
bool isLoadableAudioPath (const juce::String& path)
{
    // A relative path would resolve against the host's working folder, which names nothing the user chose.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return ! file.isDirectory() && file.existsAsFile() && file.hasFileExtension (acceptedExtensions);
}

SlotLoad unplaced (const juce::String& path, SlotLoad::Outcome why)
{
    SlotLoad load;
    load.file = juce::File (path);
    load.outcome = why;
    return load;
}
} // namespace

int LoadReport::loadedCount() const
{
    int count = 0;
    for (const auto& load : files)
        count += load.outcome == SlotLoad::Outcome::loaded ? 1 : 0;
    return count;
}

bool LoadReport::ranOutOfSlots() const
{
    for (const auto& load : files)
        if (load.outcome == SlotLoad::Outcome::noEmptySlot)
            return true;
    return false;
}

LoadReport SlotPool::loadFiles (const juce::StringArray& paths, int slotIndex)
{
    const bool intoFirstEmpty = slotIndex == -1;
    int target = slotIndex;
    LoadReport report;

    for (const auto& path : paths)
    {
        if (! isLoadableAudioPath (path))
            continue;

        // Once a file finds no slot, none after it will: the rest are reported unplaced, unread.
        if (! report.files.empty())
        {
            const auto last = report.files.back().outcome;
            if (last == SlotLoad::Outcome::noEmptySlot || last == SlotLoad::Outcome::noSuchSlot)
            {
                report.files.push_back (unplaced (path, last));
                continue;
            }
        }

        const int slot = intoFirstEmpty ? firstEmptySlot() : target;
        if (intoFirstEmpty && slot < 0)
            report.files.push_back (unplaced (path, SlotLoad::Outcome::noEmptySlot));
        else if (! isSlotIndex (slot))
            report.files.push_back (unplaced (path, SlotLoad::Outcome::noSuchSlot));
        else
            report.files.push_back (loadIntoSlot (slot, juce::File (path)));

        // Files dropped on a row fill that slot and the ones below it, loaded or not.
        if (! intoFirstEmpty)
            ++target;
    }
    return report;
}

SlotLoad SlotPool::loadIntoSlot (int index, const juce::File& file)
{
    SlotLoad load;
    load.file = file;
    load.slot = index;
    if (! isSlotIndex (index))
    {
        load.outcome = SlotLoad::Outcome::noSuchSlot;
        load.slot = -1;
        return load;
    }

    load.sample = loadSample (file, slotSecondsLimit, load.error);
    if (load.sample == nullptr)
    {
        load.outcome = SlotLoad::Outcome::unreadable;
        return load;
    }

    load.outcome = SlotLoad::Outcome::loaded;
    contents[(size_t) index] = load.sample;
    return load;
}

bool SlotPool::place (int index, SamplePtr sample)
{
    if (! isSlotIndex (index))
        return false;
    contents[(size_t) index] = std::move (sample);
    return true;
}

bool SlotPool::clear (int index) { return place (index, nullptr); }

void SlotPool::clearAll()
{
    for (auto& slot : contents)
        slot.reset();
}

int SlotPool::loadedMask() const
{
    int mask = 0;
    for (int i = 0; i < slotCount; ++i)
        if (contents[(size_t) i] != nullptr)
            mask += 1 << i;
    return mask;
}

int SlotPool::firstEmptySlot() const
{
    for (int i = 0; i < slotCount; ++i)
        if (contents[(size_t) i] == nullptr)
            return i;
    return -1;
}
} // namespace tessilo
