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

/** Writes the result's audio as 24-bit PCM WAV, then any extra RIFF chunks; empty on success, else the error text. */
juce::String writeRenderWav (const RenderResult& result, double sampleRate, const juce::File& file,
                             const juce::MemoryBlock& extraChunks = {});
} // namespace tessilo
