#include "processor/TessiloProcessor.h"

namespace tessilo
{
namespace
{
constexpr int slotCount = 8;
constexpr double slotSeconds = 60.0;
const char* const acceptedExtensions = "wav;aif;aiff;flac;ogg;mp3";

/** The lowest-numbered empty slot, or -1 when all are filled. */
int firstEmptySlot (const SlotArray& slots)
{
    for (int i = 0; i < slotCount; ++i)
        if (slots[(size_t) i] == nullptr)
            return i;
    return -1;
}

/** Paths that name an existing audio file of an accepted type; everything else is skipped quietly. */
bool isLoadableAudioPath (const juce::String& path)
{
    // A relative path would resolve against the host's working folder, which names nothing the user chose.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return ! file.isDirectory() && file.existsAsFile() && file.hasFileExtension (acceptedExtensions);
}
} // namespace

int TessiloProcessor::loadFiles (const juce::StringArray& paths, int slotIndex)
{
    const bool intoFirstEmpty = slotIndex == -1;
    int target = slotIndex;
    int loaded = 0;
    edits.beginStep ("Load samples"); // one drop of many files is one undo step

    for (const auto& path : paths)
    {
        if (! isLoadableAudioPath (path))
            continue;

        int slot = target;
        if (intoFirstEmpty)
        {
            slot = firstEmptySlot (slots);
            if (slot < 0)
            {
                setStatus ("All 8 slots are full. Clear one, or drop onto a slot to replace it.", true);
                break;
            }
        }
        else if (target < 0 || target >= slotCount)
        {
            break;
        }

        if (loadIntoSlot (slot, juce::File (path)))
            ++loaded;

        // Files dropped on a row fill that slot and the ones below it, loaded or not.
        if (! intoFirstEmpty)
            ++target;
    }

    edits.endStep();
    if (loaded > 1)
        setStatus ("Loaded " + juce::String (loaded) + " samples. Key: " + keyText(), false);
    return loaded;
}

bool TessiloProcessor::loadIntoSlot (int index, const juce::File& file)
{
    if (index < 0 || index >= slotCount)
        return false;

    juce::String error;
    auto sample = loadSample (file, slotSeconds, error);
    if (sample == nullptr)
    {
        setStatus (error, true);
        return false;
    }

    edits.recordSlotEdit (index, slots[(size_t) index], sample);
    slots[(size_t) index] = sample;
    updateDetectedKey();
    setStatus ("Loaded " + sample->name + " into slot " + juce::String (index + 1)
                   + (sample->tonal ? "" : " (drum or noise: left out of key detection)"),
               false);
    return true;
}

void TessiloProcessor::clearSlot (int index)
{
    if (index < 0 || index >= slotCount)
        return;
    edits.recordSlotEdit (index, slots[(size_t) index], nullptr);
    placeSample (index, nullptr);
}

void TessiloProcessor::placeSample (int index, SamplePtr sample)
{
    if (index < 0 || index >= slotCount)
        return;
    slots[(size_t) index] = std::move (sample);
    updateDetectedKey();
    sendChangeMessage();
}

int TessiloProcessor::loadedMask() const
{
    int mask = 0;
    for (int i = 0; i < slotCount; ++i)
        if (slots[(size_t) i] != nullptr)
            mask += 1 << i;
    return mask;
}
} // namespace tessilo
