#pragma once
// One decoded, analysed audio file, immutable once made and shared between slots, renders and views.
#include "model/Limits.h"
#include "pool/Overview.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <memory>

namespace tessilo
{
struct Sample
{
    juce::File file;
    juce::String name;
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    bool tonal = true;
    int note = -1;
    Overview overview;

    /** Fills out with the pitch-class profile of the audio (sums to 1); false if the band is empty. */
    bool chroma (double out[12]) const;
};

using SamplePtr = std::shared_ptr<const Sample>;
using SlotArray = std::array<SamplePtr, slotCount>;

/** The one format manager of the plug-in, with JUCE's basic formats, made on first use. */
juce::AudioFormatManager& formatManager();

/** Decodes and analyses a file (at most maxSeconds of it); null with errorText set on failure. */
SamplePtr loadSample (const juce::File& file, double maxSeconds, juce::String& errorText);

/** loadSample, also giving the reason for a refusal in words ("7-bit samples are not supported"). */
SamplePtr loadSample (const juce::File& file, double maxSeconds, juce::String& errorText, juce::String& reason);

/** A take's audio for playback, decoded as loadSample decodes it but without the analysis; null with
    errorText set on failure. */
std::shared_ptr<const juce::AudioBuffer<float>> loadTakeAudio (const juce::File& file, double maxSeconds,
                                                               double& sampleRate, juce::String& errorText);

/** True when the energy-weighted spectral flatness between 200 Hz and 6 kHz is below 0.3. */
bool isTonal (const juce::AudioBuffer<float>& audio, double sampleRate);

/** 256 (lowest, highest) pairs over every channel of the buffer. */
Overview makeOverview (const juce::AudioBuffer<float>& audio);
} // namespace tessilo
