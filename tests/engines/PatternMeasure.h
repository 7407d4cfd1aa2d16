#pragma once
// Measurements on rendered patterns: where notes start, how loud and at what pitch they sound.
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace pattern_measure
{
/** First sounding frame of every note that follows at least minSilence silent frames (channel 0). */
std::vector<int> noteOnsets (const juce::AudioBuffer<float>& audio, int minSilence = 64);

/** Frequency in Hz from the rising zero crossings of channel over [start, start + count). */
double frequency (const juce::AudioBuffer<float>& audio, int channel, int start, int count, double sampleRate);

/** Semitones of frequency above reference. */
double semitonesAbove (double frequency, double reference);
} // namespace pattern_measure
