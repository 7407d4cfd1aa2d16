#pragma once
// The snapshot a render works from, and the record every engine returns.
#include "pool/Sample.h"
#include <map>

namespace tessilo
{
struct RenderRequest
{
    std::map<juce::String, float> params; // plain value of every parameter, by ID
    int engine = 0;                        // 0 Texture, 1 Morph, 2 Impact, 3 Slicer, 4 Arp
    double sampleRate = 48000.0;
    double bpm = 138.0;
    int keyTonic = 9;
    bool keyMinor = true;
    SlotArray slots;
    juce::uint64 seed = 0;

    /** The stored value of a parameter, or 0 when there is none. */
    float param (const juce::String& id) const;

    /** param rounded to the nearest integer, halves away from zero. */
    int choice (const juce::String& id) const;

    /** Samples of a LENGTHS choice (1 beat .. 64 bars) at the request's tempo and rate. */
    int lengthSamples (const juce::String& id) const;

    /** The filled top-dog slot index 0..7, or -1. */
    int topDogSlot() const;

    /** Slot audio at the render rate, transposed by its slot pitch; empty for an empty slot. */
    juce::AudioBuffer<float> slotAudio (int index) const;
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    juce::String label;
    juce::String error;
    bool loopable = false;
};

/** Beats of each LENGTHS item: 1 beat .. 64 bars. */
constexpr int lengthBeats[9] = { 1, 2, 4, 8, 16, 32, 64, 128, 256 };
} // namespace tessilo
