#pragma once
// Transient detection for the Slicer's "Transients" mode.
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace tessilo
{
/** Ascending frame positions of the transients in the buffer, always starting with 0;
    onsets closer than 70 ms to the previous one are dropped. */
std::vector<int> detectOnsets (const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace tessilo
