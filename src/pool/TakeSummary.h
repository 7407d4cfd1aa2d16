#pragma once
// What the history shows of a take (its length and overview), found without holding its audio.
#include "pool/Overview.h"
#include <juce_core/juce_core.h>

namespace tessilo
{
/** The take's length in seconds as loadSample would decode it (at most maxSeconds), from its header
    alone; false when the file is refused. */
bool takeSeconds (const juce::File& file, double maxSeconds, double& seconds);

/** The take's length and the overview makeOverview would give of its decoded audio, read in blocks
    so that memory stays small however long the take; false when it is refused, too short or silent. */
bool summariseTake (const juce::File& file, double maxSeconds, Overview& overview, double& seconds);

/** The overview as text for a saved state: 256 pairs of little-endian floats in base 64. */
juce::String overviewToText (const Overview& overview);

/** The overview read back from overviewToText; false unless it is 256 pairs of finite values. */
bool overviewFromText (const juce::String& text, Overview& overview);
} // namespace tessilo
