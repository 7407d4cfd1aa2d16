#pragma once
#include "pool/Overview.h"
#include "render/Recipe.h"
#include <juce_core/juce_core.h>

namespace tessilo
{
/** One render in the history: its WAV, label, overview, length in seconds and, when known, its recipe. */
struct HistoryEntry
{
    juce::File file;
    juce::String label;
    Overview overview;
    double seconds = 0.0;
    RecipePtr recipe = nullptr;
};
} // namespace tessilo
