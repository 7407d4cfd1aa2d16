#pragma once
// The front door for audio files: what a file must be before any decoder sees it. Only regular
// files are opened (without blocking), the format is recognised from the content and must be the
// one the extension names, every header is checked against sane limits, and WAV and AIFF decoders
// see a view of the file that holds the format and audio chunks only, so metadata the loader does
// not use (XML, markers, loops, labels, comments) is never parsed.
#include "pool/RegularFile.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace tessilo
{
/** The limits every accepted file lies within. */
struct AudioFileLimits
{
    static constexpr int maxChannels = 64;
    static constexpr double lowestRate = 1000.0;
    static constexpr double highestRate = 768000.0;
};

/** A decoder for a checked file, and the most frames the file can really hold. */
struct CheckedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 framesHeld = 0;
};

/** Opens a decoder for the file if it passes every check; otherwise null reader and why, in words. */
CheckedReader openCheckedReader (const juce::File& file, juce::String& reason);

/** The frames to decode: what the file holds, cut to maxSeconds at its checked rate. */
int framesToRead (const CheckedReader& checked, double maxSeconds);

/** Reads frames in blocks; a block the reader cannot deliver ends the read (the rest stays silent). */
void readInBlocks (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio, juce::int64 startFrame = 0);

} // namespace tessilo
