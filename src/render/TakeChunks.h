#pragma once
// What a take's WAV carries beyond its audio: its recipe in a private chunk, and a sampler loop.
#include "render/Recipe.h"

namespace tessilo
{
/** The chunks written after a take's audio: the recipe, then a whole-take smpl loop when loopable. */
juce::MemoryBlock takeChunks (const Recipe& recipe, bool loopable, int frames, double sampleRate);

/** Appends whole RIFF chunks to a closed WAV and corrects its RIFF size; false when it could not. */
bool appendRiffChunks (const juce::File& wav, const juce::MemoryBlock& chunks);

/** The recipe a take's WAV carries; none for other files and for damaged or hostile chunks. */
std::optional<Recipe> readTakeRecipe (const juce::File& file);
} // namespace tessilo
