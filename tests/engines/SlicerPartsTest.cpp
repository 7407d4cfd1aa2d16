// The Slicer's building blocks: transient detection, grid cuts and the note writer.
#include "engines/Onsets.h"
#include "engines/SlicerSteps.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

using namespace tessilo;

TEST (SlicerOnsets, TransientsCloserThan70msToTheLastOneAreDropped)
{
    // 20 ms noise bursts over silence. Onsets land 2 ms (96 frames) before a burst's first sample.
    const double rate = 48000.0;
    struct Burst { double seconds; bool kept; };
    const Burst bursts[] = {
        { 0.20, true },
        { 0.25, false }, // 50 ms after the last onset
        { 0.40, true },
        { 0.47, true },  // exactly 70 ms after the last onset
        { 0.52, false }, // 50 ms after the last onset
    };
    juce::AudioBuffer<float> audio (2, (int) rate);
    audio.clear();
    const auto burst = testing_support::noise (960, 0.5f, 2, 9);
    std::vector<int> expected { 0 };
    for (const auto& b : bursts)
    {
        const int at = (int) std::lround (b.seconds * rate);
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, at, burst, c, 0, burst.getNumSamples());
        if (b.kept)
            expected.push_back (at - 96);
    }
    EXPECT_EQ (detectOnsets (audio, rate), expected);

    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    EXPECT_EQ (detectOnsets (silence, rate), std::vector<int> { 0 });
}

TEST (SlicerGrid, CutsStopShortOfTheLast64Frames)
{
    const double beat = 24000.0; // 1/16 grid = 6000 frames
    EXPECT_TRUE (gridCuts (64, beat, SlicerSlice::sixteenthGrid).empty());
    EXPECT_EQ (gridCuts (65, beat, SlicerSlice::sixteenthGrid), std::vector<int> { 0 });
    EXPECT_EQ (gridCuts (12064, beat, SlicerSlice::sixteenthGrid), (std::vector<int> { 0, 6000 }));
    EXPECT_EQ (gridCuts (12065, beat, SlicerSlice::sixteenthGrid), (std::vector<int> { 0, 6000, 12000 }));
    EXPECT_EQ (gridCuts (100, 100.0, SlicerSlice::thirtySecondGrid), (std::vector<int> { 0 })); // spacing never below 64 frames
}

TEST (SlicerNotes, TranspositionShortensTheNoteAndTheOutputEndCutsIt)
{
    // A 1000-frame slice written into a long step: it lasts floor(999 / ratio) frames.
    const auto source = testing_support::noise (20000, 0.5f, 2, 4);
    const Slice slice { 0, 2000, 1000 };
    SlicerTiming timing;
    timing.stepFrames = 4000.0;

    struct Case { int pitch; int outFrames; int g; int lastSounding; };
    const Case cases[] = {
        { 0, 8000, 0, 998 },
        { 12, 8000, 0, 498 },   // an octave up: at most half the slice
        { -12, 8000, 0, 1997 }, // an octave down: twice as long
        { 0, 4500, 1, 4499 },   // the note runs into the end of the output
    };
    for (const auto& c : cases)
    {
        SlicerStep step;
        step.pitch = c.pitch;
        juce::AudioBuffer<float> out (2, c.outFrames);
        out.clear();
        writeSlicerStep (out, step, c.g, timing, slice, source, 1.0f, 0.0f, 48000.0);

        int first = -1, last = -1;
        for (int i = 0; i < c.outFrames; ++i)
            if (out.getSample (0, i) != 0.0f)
            {
                first = first < 0 ? i : first;
                last = i;
            }
        EXPECT_EQ (first, c.g * 4000 + 1) << "pitch " << c.pitch;
        EXPECT_EQ (last, c.lastSounding) << "pitch " << c.pitch;
    }
}
