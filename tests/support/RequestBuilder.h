#pragma once
// Render requests and samples made in code, so engine tests need no processor and no files.
#include "engines/RenderRequest.h"

namespace testing_support
{
/** A request holding every parameter at its default plain value, with empty slots and seed 1. */
tessilo::RenderRequest defaultRequest (double sampleRate = 48000.0, double bpm = 138.0);

/** An immutable sample of the given audio (a mono buffer is doubled to two channels). */
tessilo::SamplePtr makeSample (const juce::AudioBuffer<float>& audio, double sampleRate,
                               const juce::String& name = "Sample", bool tonal = true, int note = -1);

/** Puts a sample into slot index 0..7 of the request. */
void putInSlot (tessilo::RenderRequest& request, int index, tessilo::SamplePtr sample);
} // namespace testing_support

