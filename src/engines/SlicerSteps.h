#pragma once
// The Slicer's pattern: how many steps, how long its repeating cycle is, and what each step does.
#include "engines/SlicerSlices.h"
#include "model/ParameterKinds.h"
#include <juce_core/juce_core.h>

namespace tessilo
{
/** The decision for one step. */
struct SlicerStep
{
    bool play = true;
    int slice = 0;     // index into the slice list
    bool reverse = false;
    int repeats = 1;   // stutter count: the step splits into this many equal sub-steps
    int pitch = 0;     // semitones
    float pan = 0.0f;  // -1 left .. +1 right
    float gain = 1.0f; // accent gain
};

/** The chances and ranges a step is drawn with. */
struct StepChances
{
    double stepBeats = 0.25;
    float density = 1.0f;
    float shuffle = 0.0f;
    float reverse = 0.0f;
    float stutter = 0.0f;
    float pitch = 0.0f;
    float width = 0.0f;
    bool minor = true;
};

/** Step count and cycle length of a pattern. */
struct SlicerTiming
{
    double stepFrames = 0.0;
    int steps = 1;
    int cycle = 1; // steps after which the pattern repeats (== steps when it never does)
};

/** Beats per step of a rate. */
double stepBeatsOfRate (StepRate rate);

/** Steps to fill total frames, and the cycle of a repeat choice. */
SlicerTiming slicerTiming (double stepBeats, double beatFrames, int totalFrames, SlicerRepeat repeat);

/** Writes step g (its stutter sub-steps, swing and gate) from a slice of its source into the output. */
void writeSlicerStep (juce::AudioBuffer<float>& out, const SlicerStep& step, int g, const SlicerTiming& timing,
                      const Slice& slice, const juce::AudioBuffer<float>& source, float gate, float swing,
                      double sampleRate);

/** Decides step a, drawing from random in a fixed order: play, slice, reverse, stutter, pitch, pan, accent. */
SlicerStep decideStep (int a, const StepChances& chances, const SliceSet& slices, juce::Random& random);
} // namespace tessilo
