#pragma once
// The Slicer's cut of its sources into slices, and the weights and orders it draws them by.
#include "model/ParameterKinds.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace tessilo
{
/** One cut of one source's prepared audio. */
struct Slice
{
    int source = 0; // index into the list of filled source slots, not the slot number
    int start = 0;  // first frame in that source's prepared audio
    int length = 0; // frames: 64 .. 2 s at the render rate
    int lead = 0;   // frames before the hit: played ahead of the step, so the hit lands on it
};

/** Every slice of a render with the lists its steps are drawn from. */
struct SliceSet
{
    std::vector<Slice> slices;       // all sources in slot order, each in time order
    std::vector<float> sliceWeights; // one per slice; 0 for a silent slice
    std::vector<int> topDogSlices;   // the sounding slices of the top-dog slot
    std::vector<int> orderList;      // the slices played in order
    int soundingSlices = 0;          // slices that are not silent, whatever their weight
};

/** Grid cut points of a slice grid over audio of the given length. */
std::vector<int> gridCuts (int length, double beatFrames, SlicerSlice grid);

/** Appends one source's slices between its cuts, weighted so that its sounding slices share slotWeight;
    every slice but one starting at 0 leads its hit by lead frames. */
void addSourceSlices (SliceSet& set, const juce::AudioBuffer<float>& audio, int source, const std::vector<int>& cuts,
                      double sampleRate, float slotWeight, bool isTopDog, int lead = 0);

/** Fills orderList: the slices of sources with a weight above 0, or every slice when there are none. */
void buildOrderList (SliceSet& set, const std::vector<float>& sourceWeights);
} // namespace tessilo
