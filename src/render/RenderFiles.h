#pragma once
// Where renders are written and how.
#include "engines/RenderRequest.h"

namespace tessilo
{
/** Documents/Vantorel (home folder when no Documents folder is known); not created here. */
juce::File rendersFolder();

/** Tests and tools: renders go into folder instead of Documents/Vantorel; an empty File restores it. */
void setRendersFolderOverride (const juce::File& folder);

/** A file that does not exist yet in today's folder, named from the label and the tempo. */
juce::File makeRenderFile (const juce::String& label, double bpm);

/** What writing does when the name is already taken. */
enum class ExistingFile
{
    keep,   // refuse, atomically: a file another process has just made is never replaced
    replace // replace a regular file (never a folder, device, FIFO or link)
};

/** Writes the result's audio as 24-bit PCM WAV, then any extra RIFF chunks; empty on success, else the error text. */
juce::String writeRenderWav (const RenderResult& result, double sampleRate, const juce::File& file,
                             ExistingFile existing = ExistingFile::keep, const juce::MemoryBlock& extraChunks = {});

/** Writes the result under a fresh name from makeRenderFile, taking the next number whenever another
    process claims the name first; file receives the name written, or an empty File on failure. */
juce::String writeNewRenderWav (const RenderResult& result, double sampleRate, double bpm, juce::File& file,
                                const juce::MemoryBlock& extraChunks = {});
} // namespace tessilo
