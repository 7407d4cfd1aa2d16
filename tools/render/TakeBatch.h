#pragma once
// The renderer's takes from recipes: a take's own file as the starting point, and variations
// rendered side by side on several threads.
#include "processor/TessiloProcessor.h"
#include <functional>
#include <iosfwd>
#include <set>

namespace tessilo::cli
{
/** count seeds derived from one, each a Mutate's seed: with --seed S --mutate, variation i renders alone. */
std::vector<juce::uint64> variationSeeds (juce::uint64 seed, int count);

/** The machine's cores, at least 1. */
int defaultJobs();

/** Runs work (0 .. count-1) on up to jobs threads, each index once. */
void forEachOnThreads (int count, int jobs, const std::function<void (int)>& work);

/** Loads the recipe's sources into their slots (except those given on the command line) and sets
    its engine, parameters and locks; the error text, or empty. Changed sources are reported on err. */
juce::String applyRecipe (TessiloProcessor& p, const Recipe& recipe, const std::set<int>& givenSlots, std::ostream& err);

/** Puts the recipe's exact plain values back into a request for every parameter that still holds
    what the processor held before (unchanged since the recipe was applied), so a re-render is bit for bit. */
void keepExactValues (RenderRequest& request, const RenderRequest& applied, const std::map<juce::String, float>& exact);
} // namespace tessilo::cli
