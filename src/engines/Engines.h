#pragma once
// The five engines: each reads the request only and returns a result.
#include "engines/RenderRequest.h"

namespace tessilo
{
/** The error of a render that stopped early because its thread was asked to exit (nobody collects it). */
inline juce::String renderStoppedMessage() { return "The render was stopped."; }

/** Grains, Freeze or Stretch pads from the Texture sources. */
RenderResult renderTexture (const RenderRequest& request);
/** Source A shaped by source B: Imprint, Blend, Gate or Smear. */
RenderResult renderMorph (const RenderRequest& request);
/** Risers, booms, sweeps and drops from one source. */
RenderResult renderImpact (const RenderRequest& request);
/** Chopped patterns from transients or grid slices. */
RenderResult renderSlicer (const RenderRequest& request);
/** Arpeggios over the key's chord progression. */
RenderResult renderArp (const RenderRequest& request);
} // namespace tessilo
