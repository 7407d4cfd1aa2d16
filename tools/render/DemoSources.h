#pragma once
// Source sounds the demo makes itself, so it needs nothing from outside.
#include <juce_audio_basics/juce_audio_basics.h>

namespace tessilo::cli
{
/** An A minor pad chord (A3, C4, E4, A4) with slow swells, about 6 s. */
juce::AudioBuffer<float> makePadChord (double sampleRate);

/** Two bars of kick, snare and hats at the tempo. */
juce::AudioBuffer<float> makeDrumLoop (double sampleRate, double bpm);

/** A plucked phrase in A minor (plucked-string synthesis), eighth notes at the tempo. */
juce::AudioBuffer<float> makePluckPhrase (double sampleRate, double bpm);
} // namespace tessilo::cli
