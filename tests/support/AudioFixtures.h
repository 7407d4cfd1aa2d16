#pragma once
// Audio files for the pool tests: WAV written in code, the other formats made by the standard
// command-line encoders so that the decoders meet real files.
#include "support/TestHelpers.h"
#include "pool/Sample.h"

namespace pool_fixtures
{
/** Runs a command-line tool; on failure (including a missing tool) adds a test failure and returns false. */
bool runTool (const juce::StringArray& command);

/** Encodes a WAV file into the format of target's extension (aiff, flac, ogg, mp3, or wav: a copy). */
bool encode (const juce::File& wav, const juce::File& target);

/** A 2 s stereo 440 Hz sine at 0.5 (44.1 kHz), encoded into the given extension; none on failure. */
juce::File encodedSine (const testing_support::TempFolder& temp, const juce::String& name, const juce::String& ext);

/** A buffer holding a chord progression of sines, each chord `chordSeconds` long. */
juce::AudioBuffer<float> progression (const std::vector<std::vector<int>>& chordsMidi, double sampleRate,
                                      double chordSeconds, int channels = 2);

/** A Sample made in memory (no file), analysed as loadSample would. */
tessilo::SamplePtr sampleFromBuffer (const juce::AudioBuffer<float>& audio, double sampleRate,
                                     const juce::String& name = "memory");

/** Overwrites count bytes from offset with seeded noise; false when the file could not be changed. */
bool corruptBytes (const juce::File& file, juce::int64 offset, int count, juce::int64 seed);

/** Keeps only the first bytes of the file. */
bool truncateTo (const juce::File& file, juce::int64 bytes);
} // namespace pool_fixtures
