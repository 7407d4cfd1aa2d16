// The Slicer measured on its output: where steps start, which slice they play and how loud.
#include "PatternMeasure.h"
#include "support/AudioMeasures.h"
#include "engines/Engines.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <set>

using namespace tessilo;
using namespace testing_support;
using pattern_measure::noteOnsets;

namespace
{
constexpr double rate = 48000.0;
// Fewer slices than the 32 steps of a two-bar render, so playing them in order has to wrap: step 7
// plays slice 7 % 5 = 2.
constexpr int segments = 5;

/** Noise in equal segments of segmentFrames, each twice as loud as the one before. */
juce::AudioBuffer<float> steppedNoise (int segmentFrames)
{
    auto audio = noise (segments * segmentFrames, 1.0f, 2, 7);
    // Gains run 0.04, 0.08, 0.16, 0.32, 0.64, so the log2 of a level against the first segment
    // gives the segment's index, and the peak stays below 1.
    for (int k = 0; k < segments; ++k)
        for (int c = 0; c < 2; ++c)
            audio.applyGain (c, k * segmentFrames, segmentFrames, 0.04f * (float) (1 << k));
    return audio;
}

/** A request that plays the slices of slot 1 in order, on a 1/16 grid, dry and centred. */
RenderRequest plainSlicer (double bpm, const juce::AudioBuffer<float>& audio)
{
    auto r = defaultRequest (rate, bpm);
    putInSlot (r, 0, makeSample (audio, rate, "Noise"));
    // A bit mask of slots: 1 selects slot 1, which putInSlot fills as index 0.
    r.params[ids::slcSources] = 1;
    r.params[ids::slcSlice] = 2;
    r.params[ids::slcRate] = 2;
    r.params[ids::slcRepeat] = 0;
    r.params[ids::slcLength] = 3;
    r.params[ids::topDog] = 0;
    // The tests read onsets and levels straight off the output, so settings that could move, split
    // or recolour a step are zeroed here; a test then sets the ones it measures.
    for (ParamId id : { ids::slcShuffle, ids::slcReverse, ids::slcStutter, ids::slcPitch, ids::slcWidth, ids::slcSpace, ids::slcTone,
                     ids::slcDrive, ids::slcVariation, ids::slcSwing })
        r.params[id] = 0.0f;
    r.params[ids::slcDensity] = 1.0f;
    // Leaves a silent gap after each step, which noteOnsets needs to tell one step from the next.
    r.params[ids::slcGate] = 0.5f;
    return r;
}

// Length of a 1/16 in whole frames: 6000 at 120 bpm, 5217 (from 5217.39) at 138 bpm.
int gridFrames (double bpm) { return (int) std::lround (0.25 * 60.0 / bpm * rate); }

// Left unrounded, because at 138 bpm the lost 0.39 frames would add up to about 12 by step 31, far
// outside the one-frame tolerance.
double stepFrames (const RenderRequest& r, double stepBeats) { return stepBeats * 60.0 / r.bpm * r.sampleRate; }
} // namespace

TEST (SlicerEngine, StepsFollowTheGridAndPlaySlicesInOrderWrapping)
{
    struct Case { double bpm; float swing; };
    for (const auto c : { Case { 138.0, 0.0f }, Case { 138.0, 1.0f }, Case { 120.0, 0.5f } })
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, swing " + juce::String (c.swing));
        // Segments are as long as the slicing grid, so each slice holds one level; at 138 bpm
        // rounding shifts the cuts by no more than 2 frames.
        auto r = plainSlicer (c.bpm, steppedNoise (gridFrames (c.bpm)));
        r.params[ids::slcSwing] = c.swing;
        const auto result = renderSlicer (r);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        ASSERT_EQ (result.audio.getNumSamples(), r.lengthSamples (ids::slcLength));

        const double step = stepFrames (r, 0.25);
        const auto onsets = noteOnsets (result.audio);
        ASSERT_EQ (onsets.size(), 32u); // 2 bars of 1/16 steps, every one playing

        // Step 0 plays the quietest slice, which makes it the unit for all other levels. The
        // window starts 300 frames in to keep the start of the attack ramp out of the measurement.
        const double reference = windowRms (result.audio, 0, onsets[0] + 300, 1500);
        for (int g = 0; g < 32; ++g)
        {
            // The attack ramp starts at 0, so the first sounding frame is one after the note start.
            const double swingShift = g % 2 == 1 ? c.swing * 0.33 * step : 0.0;
            // At 120 bpm and swing 0.5, step 1 is due at 6000 + 0.5 * 0.33 * 6000 = 6990 and first
            // sounds at 6991.
            EXPECT_NEAR (onsets[(size_t) g], std::lround (g * step + swingShift) + 1, 1) << "step " << g;

            // Segments double in level, so the level tells which slice a step played.
            const double level = windowRms (result.audio, 0, onsets[(size_t) g] + 300, 1500);
            // Rounding the log2 absorbs the uneven loudness of noise: a slice is still recognised
            // when its level is off by nearly a factor of 1.4.
            EXPECT_EQ ((int) std::lround (std::log2 (level / reference)), g % segments) << "step " << g;
        }
    }
}

TEST (SlicerEngine, WithoutDensityOnlyTheFirstPatternStepPlays)
{
    // Every bar repeats the pattern; a repeat drawn afresh never plays at density 0.
    struct Case { float variation; std::vector<int> playingSteps; };
    for (const auto& c : { Case { 0.0f, { 0, 16 } }, Case { 1.0f, { 0 } } })
    {
        auto r = plainSlicer (120.0, steppedNoise (gridFrames (120.0)));
        r.params[ids::slcDensity] = 0.0f;
        // Makes the pattern 16 steps long, so the two-bar render holds the pattern and one repeat
        // of it.
        r.params[ids::slcRepeat] = 2;
        r.params[ids::slcVariation] = c.variation;
        const auto onsets = noteOnsets (renderSlicer (r).audio);
        // A fatal check, because the loop below indexes both lists with the same counter.
        ASSERT_EQ (onsets.size(), c.playingSteps.size()) << "variation " << c.variation;
        // Without swing the onsets are exact: step 16 starts at 96000 and first sounds at 96001.
        for (size_t i = 0; i < onsets.size(); ++i)
            EXPECT_EQ (onsets[i], c.playingSteps[i] * 6000 + 1);
    }
}

TEST (SlicerEngine, RepeatCycleLengthFollowsRateAndRepeat)
{
    // The cycle is counted in steps: 16 steps of 6000 frames make one bar, 3 triplet steps of 8000
    // make one beat.
    struct Case { int rateIndex; int repeat; double stepBeats; int cycle; };
    for (const auto c : { Case { 2, 2, 0.25, 16 }, Case { 4, 1, 1.0 / 3.0, 3 } })
    {
        SCOPED_TRACE ("rate " + juce::String (c.rateIndex) + ", repeat " + juce::String (c.repeat));
        auto r = defaultRequest (rate, 120.0); // 1/16 = 6000 frames, 1/8 triplet = 8000
        putInSlot (r, 0, makeSample (noise (96000, 0.5f, 2, 3), rate, "Noise"));
        r.params[ids::slcSources] = 1;
        r.params[ids::slcRate] = (float) c.rateIndex;
        r.params[ids::slcRepeat] = (float) c.repeat;
        r.params[ids::slcShuffle] = 1.0f; // random slices, so a wrong period cannot match by chance
        r.params[ids::slcVariation] = 0.0f;
        r.params[ids::slcSpace] = 0.0f;
        const auto result = renderSlicer (r);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;

        const int step = (int) std::lround (stepFrames (r, c.stepBeats));
        // Largest sample difference between the first cycle and the stretch that starts shift
        // frames later. It reads up to cycle * step + shift, so the render must hold two full
        // cycles, which is 192000 frames in the first case.
        auto differenceAtShift = [&] (int shift)
        {
            float most = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.cycle * step; ++i)
                    most = std::max (most, std::abs (result.audio.getSample (ch, i) - result.audio.getSample (ch, i + shift)));
            return most;
        };
        // Without variation a repeat is an exact copy, so no tolerance is needed.
        EXPECT_EQ (differenceAtShift (c.cycle * step), 0.0f);
        // Guards the check above, which a silent render or one with identical steps would also
        // pass.
        EXPECT_GT (differenceAtShift ((c.cycle - 1) * step), 0.01f);
    }
}

TEST (SlicerEngine, StutterSplitsStepsEquallyWithFallingGains)
{
    auto r = plainSlicer (120.0, steppedNoise (gridFrames (120.0)));
    r.params[ids::slcStutter] = 1.0f;
    const auto result = renderSlicer (r);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;

    // Sub-steps leave shorter gaps than whole steps, so fewer silent frames are asked for.
    const auto onsets = noteOnsets (result.audio, 32);
    std::set<int> counts;
    // Carried over from step to step, so each onset is handed out once; this relies on the onsets
    // being in ascending order.
    size_t next = 0;
    for (int g = 0; g < 32; ++g)
    {
        std::vector<int> inStep;
        // The next step first sounds one frame after (g + 1) * 6000, so its onset is not taken
        // into this step.
        while (next < onsets.size() && onsets[next] < (g + 1) * 6000)
            inStep.push_back (onsets[next++]);
        const int k = (int) inStep.size();
        // Fatal, because the code below divides by k and reads the first onset.
        ASSERT_TRUE (k >= 2 && k <= 4) << "step " << g << " has " << k << " sub-steps";
        counts.insert (k);

        // Four sub-steps are 1500 frames apart and measured over 748, just under half their
        // spacing, to stay within the sounding part at gate 0.5.
        const double sub = 6000.0 / k;
        const double first = windowRms (result.audio, 0, inStep[0], (int) (sub / 2) - 2);
        for (int i = 0; i < k; ++i)
        {
            EXPECT_NEAR (inStep[(size_t) i], std::lround (g * 6000 + i * sub) + 1, 1) << "step " << g;
            // Each sub-step replays the same slice start, so only the gain differs.
            const double level = windowRms (result.audio, 0, inStep[(size_t) i], (int) (sub / 2) - 2);
            // The gains fall 1, 0.88, 0.76, 0.64. The tolerance can be this tight because the same
            // material is measured over the same window.
            EXPECT_NEAR (level / first, 1.0 - 0.12 * i, 1.0e-4) << "step " << g << " sub-step " << i;
        }
    }
    // A fixed number of sub-steps would pass every check above, so at least two different counts
    // must turn up.
    EXPECT_GT (counts.size(), 1u);
}

TEST (SlicerEngine, ShortSlotsAndSilenceAreRefusedWithTheirMessages)
{
    const juce::String silent = "The Slicer couldn't find anything to slice: the samples are silent";
    // An empty error means the render must succeed. The mask has one bit per slot, so 4 is slot 3
    // and 18 = 2 + 16 is slots 2 and 5; only slot 1 is filled, so both ask for missing samples.
    struct Case { int frames; int sliceMode; float amplitude; float volume; int mask; juce::String error; };
    const Case cases[] = {
        { 64, 2, 0.5f, 0.0f, 1, silent },    // no grid cut below length - 64
        { 65, 2, 0.5f, 0.0f, 1, {} },        // one grid slice of 65 frames
        { 64, 0, 0.5f, 0.0f, 1, {} },        // the onset at 0 gives a 64-frame slice
        { 63, 0, 0.5f, 0.0f, 1, silent },    // too short for any slice
        { 48000, 2, 0.0f, 0.0f, 1, silent }, // digital silence
        { 48000, 2, 0.5f, -30.0f, 1, silent }, // volume at the bottom of its range
        { 48000, 2, 0.5f, 0.0f, 4, "Slicer needs a sample in slot 3" },
        { 48000, 2, 0.5f, 0.0f, 18, "Slicer needs a sample in slots 2, 5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames, mode " + juce::String (c.sliceMode) + ", mask "
                      + juce::String (c.mask));
        auto r = defaultRequest (rate, 138.0);
        putInSlot (r, 0, makeSample (noise (c.frames, c.amplitude, 2, 5), rate, "Noise"));
        r.params[ids::slcSources] = (float) c.mask;
        r.params[ids::slcSlice] = (float) c.sliceMode;
        r.params[ids::slotVolume (1)] = c.volume;
        const auto result = renderSlicer (r);
        EXPECT_EQ (result.error, c.error);
        if (c.error.isEmpty())
        {
            EXPECT_GT (result.audio.getMagnitude (0, result.audio.getNumSamples()), 0.01f);
        }
    }
}

TEST (SlicerEngine, SameSeedSameAudioAndLabel)
{
    auto r = defaultRequest (rate, 138.0);
    putInSlot (r, 0, makeSample (noise (96000, 0.5f, 2, 3), rate, "Kick"));
    putInSlot (r, 2, makeSample (sine (330.0, rate, 72000), rate, "Pad"));
    // Bits 1 + 4 select slots 1 and 3, the two filled above.
    r.params[ids::slcSources] = 5;
    r.params[ids::topDog] = 3;
    r.params[ids::slcPitch] = 0.5f;
    r.params[ids::spaceTail] = 1;
    r.seed = 42;

    const auto first = renderSlicer (r);
    const auto again = renderSlicer (r);
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    // The names keep slot order although slot 3 is the top dog.
    EXPECT_EQ (first.label, "Slicer 1/16 grid - Kick + Pad - 2 bars");
    ASSERT_EQ (first.audio.getNumSamples(), again.audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < first.audio.getNumSamples(); ++i)
            ASSERT_EQ (first.audio.getSample (c, i), again.audio.getSample (c, i));

    r.seed = 43;
    const auto other = renderSlicer (r);
    float difference = 0.0f;
    // Nothing above checks that the two seeds give equal lengths, so the shorter one bounds the
    // loop.
    for (int i = 0; i < std::min (first.audio.getNumSamples(), other.audio.getNumSamples()); ++i)
        difference = std::max (difference, std::abs (first.audio.getSample (0, i) - other.audio.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);
}

TEST (SlicerEngine, TopDogTakesMostBeatsAndAWeightlessSlotNoOthers)
{
    // Slot 2 is the top dog, 12 dB quieter than slot 1 and of weight 0: its level tells its steps apart.
    const int grid = gridFrames (120.0);
    auto r = plainSlicer (120.0, noise (8 * grid, 0.5f, 2, 11));
    putInSlot (r, 1, makeSample (noise (8 * grid, 0.5f, 2, 12), rate, "Quiet"));
    r.params[ids::slcSources] = 3;
    r.params[ids::topDog] = 2;
    r.params[ids::slotVolume (2)] = -12.0f;
    // With weight 0, only the top dog's claim on a beat can bring slot 2 in.
    r.params[ids::slotWeight (2)] = 0.0f;
    r.params[ids::slcLength] = 5; // 8 bars: 32 beats
    const auto result = renderSlicer (r);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;

    const auto onsets = noteOnsets (result.audio);
    ASSERT_EQ (onsets.size(), 128u);
    // Off-beat steps can come only from slot 1, so this one gives the loud level. Slot 2 sits near
    // a quarter of it, and the threshold of half separates the two.
    const double loud = windowRms (result.audio, 0, onsets[1] + 300, 1500); // an off-beat step
    int beatsFromTopDog = 0;
    for (int g = 0; g < 128; ++g)
    {
        const bool fromTopDog = windowRms (result.audio, 0, onsets[(size_t) g] + 300, 1500) < 0.5 * loud;
        if (g % 4 != 0)
            EXPECT_FALSE (fromTopDog) << "off-beat step " << g;
        else if (fromTopDog)
            ++beatsFromTopDog;
    }
    // The choice is random, so the lower bound leaves room below 27, while the upper bound shows
    // that the top dog doesn't take every beat.
    EXPECT_GE (beatsFromTopDog, 22); // 85 % of 32 beats is 27
    EXPECT_LT (beatsFromTopDog, 32);
}

TEST (SlicerEngine, PitchedStepsMoveByScaleStepsOfTheKeysMode)
{
    // At pitch 1 every step is moved by -7..7 degrees; the pitches heard must be that mode's steps.
    for (const bool minor : { true, false })
    {
        SCOPED_TRACE (minor ? "minor" : "major");
        std::set<int> scale;
        const int table[2][7] = { { 0, 2, 4, 5, 7, 9, 11 }, { 0, 2, 3, 5, 7, 8, 10 } };
        // Seven degrees are one octave, so moves of -7 to 7 span -12 to 12 semitones, and these
        // three octaves cover them.
        for (int octave = -1; octave <= 1; ++octave)
            for (int d : table[minor ? 1 : 0])
                scale.insert (d + 12 * octave);

        auto r = plainSlicer (120.0, sine (440.0, rate, 2 * (int) rate, 0.5f));
        r.keyMinor = minor;
        r.params[ids::slcSlice] = 1;  // 1/8 grid: slices of 12000 frames
        r.params[ids::slcRate] = 0;   // 1/4 steps of 24000 frames
        r.params[ids::slcLength] = 5; // 8 bars: 32 steps
        r.params[ids::slcPitch] = 1.0f;
        const auto result = renderSlicer (r);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;

        std::set<int> heard;
        for (int g = 0; g < 32; ++g)
        {
            // An octave up, a 12000-frame slice lasts only about 6000 frames, so the window from
            // 500 to 4500 still lies inside the shortest note.
            const double semitones = pattern_measure::semitonesAbove (
                pattern_measure::frequency (result.audio, 0, g * 24000 + 500, 4000, rate), 440.0);
            const int nearest = (int) std::lround (semitones);
            EXPECT_NEAR (semitones, nearest, 0.1) << "step " << g;
            EXPECT_EQ (scale.count (nearest), 1u) << "step " << g << " at " << nearest << " semitones";
            heard.insert (nearest);
        }
        // An unmoved step is in the scale too, so a render that ignored pitch would pass the
        // checks above; several different pitches rule that out.
        EXPECT_GE (heard.size(), 6u);
    }
}
