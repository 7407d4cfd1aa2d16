#pragma once
// Transient detection for the Slicer's "Transients" mode.
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace tessilo
{
/** How far ahead of its attack every cut but the first is placed, so the attack is kept whole. */
constexpr double onsetLeadSeconds = 0.002;

/** onsetLeadSeconds in frames at a rate. */
inline int onsetLeadFrames (double sampleRate) { return (int) (onsetLeadSeconds * sampleRate); }

/** Ascending frame positions of the transients in the buffer, always starting with 0, each later one
    onsetLeadFrames before the first sample of its attack; onsets closer than 70 ms to the previous
    one are dropped. */
std::vector<int> detectOnsets (const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace tessilo
