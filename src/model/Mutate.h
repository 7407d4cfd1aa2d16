#pragma once
// Mutate: a fresh random set of the selected engine's unlocked controls.
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>

namespace tessilo
{
/** The 14 IDs locked in a new instance, in order. */
const juce::StringArray& defaultLockedParameters();

/** The IDs Mutate visits for an engine (any value other than 1..4 is Texture). */
const juce::StringArray& engineParameterIds (int engine);

/** Draws new values for the engine's unlocked parameters and sets them through the host. */
void randomiseEngine (juce::AudioProcessorValueTreeState& parameters, int engine,
                      const juce::StringArray& lockedIds, juce::Random& random, int loadedMask);
/** randomiseEngine on plain values, by ID: the draws of a Mutate without touching any processor. */
void randomiseValues (std::map<juce::String, float>& values, int engine, const juce::StringArray& lockedIds,
                      juce::Random& random, int loadedMask);
} // namespace tessilo
