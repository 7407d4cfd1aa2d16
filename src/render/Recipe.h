#pragma once
// Everything a take was made from, so it can be restored, made again or varied later.
#include "engines/RenderRequest.h"
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessilo
{
/** One slot a take took audio from, and which audio that was. */
struct RecipeSource
{
    int slot = 0;       // 0..7
    juce::String name;  // the file name as the slot showed it
    juce::String path;  // full path when it was loaded
    juce::String hash;  // contentHash of the decoded audio the engine read
};

struct Recipe
{
    int engine = 0;
    juce::uint64 seed = 0;
    double bpm = 138.0;
    double sampleRate = 48000.0;
    int keyTonic = 9;
    bool keyMinor = true;
    std::map<juce::String, float> params; // plain values of every parameter the engine reads
    std::vector<RecipeSource> sources;    // ascending slot order
    juce::StringArray locks;              // what Mutate left alone when the take was made
};

using RecipePtr = std::shared_ptr<const Recipe>;

/** The filled slots a request's engine takes audio from, ascending. */
std::vector<int> usedSlots (const RenderRequest& request);

/** The IDs of an engine's recipe: its own, the shared ones it reads, and the slot settings of these slots. */
juce::StringArray recipeParameterIds (int engine, const std::vector<int>& slots);

/** The recipe of a request, hashing the audio of the slots it uses. */
Recipe makeRecipe (const RenderRequest& request, const juce::StringArray& locks = {});

/** A request that renders exactly what the recipe made, with these slots standing for its sources. */
RenderRequest makeRequest (const Recipe& recipe, const SlotArray& slots);

/** The recipe as an XML element, floats written so that they read back exactly. */
std::unique_ptr<juce::XmlElement> recipeToXml (const Recipe& recipe);

/** A recipe read from hostile XML: unknown parts are ignored, values kept in their ranges; none when unusable. */
std::optional<Recipe> recipeFromXml (const juce::XmlElement& element);
} // namespace tessilo
