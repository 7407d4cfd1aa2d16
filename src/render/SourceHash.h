#pragma once
// A content hash of decoded audio, so a recipe can tell whether a slot still holds what a take used.
#include "pool/Sample.h"

namespace tessilo
{
/** 16 hex digits over the rate, the shape and every sample's bits. */
juce::String contentHash (const juce::AudioBuffer<float>& audio, double sampleRate);

/** contentHash of a sample's audio, worked out once per sample while it lives; empty for none. */
juce::String sampleHash (const SamplePtr& sample);
} // namespace tessilo
