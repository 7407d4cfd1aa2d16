#pragma once
#include "pool/Overview.h"
#include <juce_core/juce_core.h>

namespace tessilo
{
/** One render in the history: its WAV, label, overview and length in seconds. */
struct HistoryEntry
{
    juce::File file;
    juce::String label;
    Overview overview;
    double seconds = 0.0;
};
} // namespace tessilo
