#pragma once
// How engines get their source audio out of a request.
#include "engines/RenderRequest.h"
#include <vector>

namespace tessilo
{
/** Ascending indices of filled slots whose bit is set in mask. */
std::vector<int> filledSlots (const RenderRequest& request, int mask);

/** The slot's audio at the render rate, transposed by its slot pitch (empty if the slot is). */
juce::AudioBuffer<float> slotAudio (const RenderRequest& request, int index);

/** The filled top-dog slot, or -1. */
int topDogSlot (const RenderRequest& request);

/** Names of the filled slots in the mask, in slot order, joined with " + ". */
juce::String sourceNames (const RenderRequest& request, int mask);

/** One stereo source from the slots of the mask, layered, chained or woven. */
juce::AudioBuffer<float> combineSources (const RenderRequest& request, int mask, TextureCombine mode);

/** mixToMono of combineSources, bit for bit; one source that plays as loaded is read straight from its
    sample, without a stereo copy. */
juce::AudioBuffer<float> combineSourcesInMono (const RenderRequest& request, int mask, TextureCombine mode);

/** "<engine> needs a sample in slot(s) <list>" for a set of slots. */
juce::String missingSourcesMessage (const juce::String& engineName, int mask);
} // namespace tessilo
