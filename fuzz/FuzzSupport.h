#pragma once
// What every fuzz target shares: JUCE started once, a loud failure, fixture samples and folders.
#include "processor/TessiloProcessor.h"
#include "engines/RenderRequest.h"
#include <cstddef>
#include <cstdint>
#include <vector>

// libFuzzer's entry points, defined by each target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz_support
{
/** Starts JUCE's message manager once for the whole fuzzing process. */
void initialiseJuce();

/** Reports a broken property with the offending detail and aborts, so libFuzzer keeps the input. */
[[noreturn]] void fail (const char* property, const juce::String& detail);

/** A folder of this process's own (created on first use, emptied at exit). */
juce::File scratchFolder();

/** Writes a buffer as a 16-bit WAV; aborts if that fails. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Tiny in-memory samples of different kinds, rates and lengths (tone, noise, clicks, 64 frames, ...). */
const std::vector<tessilo::SamplePtr>& fixtureSamples();

/** Every ranged parameter of the plug-in, in the host's order. */
const std::vector<juce::RangedAudioParameter*>& parameterList();

/** Largest absolute sample and its frame index (over every channel). */
std::pair<float, int> peakAndIndex (const juce::AudioBuffer<float>& audio);

/** True when every sample is finite. */
bool allFinite (const juce::AudioBuffer<float>& audio);
} // namespace fuzz_support
