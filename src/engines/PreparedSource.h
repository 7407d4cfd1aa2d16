#pragma once
// Source audio as the pattern engines (Slicer, Arp) use it: each slot on its own,
// brought to a 0.7 peak and then to its slot volume.
#include "engines/RenderRequest.h"

namespace tessilo
{
/** The slot's audio at the render rate, scaled to a 0.7 peak times its slot volume (unscaled if near silent). */
juce::AudioBuffer<float> preparedSource (const RenderRequest& request, int slot);

/** A draw for the pattern engines: juce::Random::nextFloat limited to at most 0.9999999. */
float drawUnit (juce::Random& random);
} // namespace tessilo
