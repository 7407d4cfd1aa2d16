#pragma once
// The snapshot a render works from, and the record every engine returns.
#include "model/ParameterDescriptor.h"
#include "dsp/ParallelFor.h"
#include "pool/Sample.h"
#include <atomic>
#include <map>
#include <memory>

namespace tessilo
{
struct RenderRequest
{
    std::map<juce::String, float> params; // plain value of every parameter, by ID
    int engine = 0;                        // an Engine index: 0 Texture .. 4 Arp
    double sampleRate = 48000.0;
    double bpm = 138.0;
    int keyTonic = 9;
    bool keyMinor = true;
    SlotArray slots;
    juce::uint64 seed = 0;
    Parallelism parallelism;               // threads the render may use; the take is the same for any count
    std::shared_ptr<std::atomic<float>> progress; // the fraction done, for whoever watches; may be null

    /** The stored value of a parameter; one missing from the snapshot reads as its default. */
    float param (ParamId id) const;

    /** param rounded to the nearest integer, halves away from zero. */
    int choice (ParamId id) const;

    /** A choice parameter as its enum, clamped into the enum's range. */
    template <typename Enum>
    Enum choice (ParamId id) const { return clampedChoice<Enum> (choice (id)); }

    /** Samples of a LENGTHS choice (1 beat .. 64 bars) at the request's tempo and rate. */
    int lengthSamples (ParamId id) const;

    /** Raises the fraction done (0..1) that progress shows; never lowers it, does nothing unwatched. */
    void reportProgress (float fraction) const;

    /** The filled top-dog slot index 0..7, or -1. */
    int topDogSlot() const;

    /** Slot audio at the render rate, transposed by its slot pitch; empty for an empty slot. */
    juce::AudioBuffer<float> slotAudio (int index) const;

    /** The slot's own audio when it is already at the render rate and untransposed (no copy made),
        else nullptr: slotAudio then makes it. */
    const juce::AudioBuffer<float>* slotAudioAsLoaded (int index) const;
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    juce::String label;
    juce::String error;
    bool loopable = false;
};
} // namespace tessilo
