// The Arp measured on its output: the pitch, timing and level of each note.
#include "PatternMeasure.h"
#include "support/AudioMeasures.h"
#include "engines/Engines.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;
using namespace testing_support;
using pattern_measure::frequency;
using pattern_measure::noteOnsets;

namespace
{
constexpr double rate = 48000.0;
constexpr double bpm = 120.0; // a beat is 24000 frames, a 1/16 step 6000

double noteFrequency (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

/** A dry, centred, unaccented Arp over slot 1 holding a sine with the given own note (-1 = none). */
RenderRequest plainArp (double sineHz, int note)
{
    auto r = defaultRequest (rate, bpm);
    putInSlot (r, 0, makeSample (sine (sineHz, rate, 4 * (int) rate, 0.5f), rate, "Sine", note >= 0, note));
    r.params[ids::arpSources] = 1;
    r.params[ids::arpPattern] = 0;
    r.params[ids::arpNotes] = 0;
    r.params[ids::arpOctaves] = 1;
    r.params[ids::arpChords] = 0;
    r.params[ids::arpRate] = 0; // 1/4: long notes to measure
    r.params[ids::arpLength] = 3;
    r.params[ids::arpDecay] = 1.0f;
    r.params[ids::topDog] = 0;
    for (ParamId id : { ids::arpEcho, ids::arpSpace, ids::arpTone, ids::arpWidth, ids::arpSwing, ids::arpAccent })
        r.params[id] = 0.0f;
    r.params[ids::arpDensity] = 1.0f;
    return r;
}

/** Semitones above reference of the note that starts at step i. */
double stepPitch (const juce::AudioBuffer<float>& audio, int i, int stepFrames, double reference)
{
    const int length = (int) (0.5 * stepFrames);
    return pattern_measure::semitonesAbove (frequency (audio, 0, i * stepFrames + 200, length, rate), reference);
}
} // namespace

TEST (ArpEngine, NotesAreTunedToTheKeyAndFollowTheChords)
{
    // Up over the triad (degrees 0, 2, 4, 7), one bar of quarter notes per chord.
    struct Case { const char* what; int note; int tonic; bool minor; int chords; std::vector<double> semitones; };
    const Case cases[] = {
        { "C sample in A minor, Hold", 0, 9, true, 0, { -3, 0, 4, 9, -3, 0, 4, 9 } },
        { "C sample in A minor, i VI III VII", 0, 9, true, 1, { -3, 0, 4, 9, -7, -3, 0, 5 } },
        { "D# sample in A minor: a tritone away", 3, 9, true, 0, { -6, -3, 1, 6, -6, -3, 1, 6 } },
        { "no own note: not retuned, still chords", -1, 9, true, 1, { 0, 3, 7, 12, -4, 0, 3, 8 } },
        { "A sample in C major", 9, 0, false, 0, { 3, 7, 10, 15, 3, 7, 10, 15 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double sourceHz = noteFrequency (60 + std::max (0, c.note));
        auto r = plainArp (sourceHz, c.note);
        r.keyTonic = c.tonic;
        r.keyMinor = c.minor;
        r.params[ids::arpChords] = (float) c.chords;
        const auto result = renderArp (r);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (stepPitch (result.audio, i, 24000, sourceHz), c.semitones[(size_t) i], 0.05) << "step " << i;
    }
}

TEST (ArpEngine, BarsStartOnTimeAndRestartThePattern)
{
    // A three-octave scale is longer than a bar; the pattern starts again at each bar line.
    struct Case { int rateIndex; int stepFrames; int perBar; double lastInBar; };
    for (const auto c : { Case { 2, 6000, 16, 26.0 }, Case { 4, 8000, 12, 19.0 } })
    {
        SCOPED_TRACE ("rate " + juce::String (c.rateIndex));
        auto r = plainArp (220.0, -1);
        r.params[ids::arpRate] = (float) c.rateIndex;
        r.params[ids::arpNotes] = 4;
        r.params[ids::arpOctaves] = 3;
        r.params[ids::arpDecay] = 0.0f;
        r.params[ids::arpLength] = 4; // 4 bars
        const auto full = renderArp (r);
        EXPECT_NEAR (stepPitch (full.audio, 0, c.stepFrames, 220.0), 0.0, 0.05);
        EXPECT_NEAR (stepPitch (full.audio, c.perBar - 1, c.stepFrames, 220.0), c.lastInBar, 0.05);
        EXPECT_NEAR (stepPitch (full.audio, c.perBar, c.stepFrames, 220.0), 0.0, 0.05);

        // At density 0 only the first step of every bar plays.
        r.params[ids::arpDensity] = 0.0f;
        EXPECT_EQ (noteOnsets (renderArp (r).audio), (std::vector<int> { 1, 96001, 192001, 288001 }));
    }
}

TEST (ArpEngine, AccentSetsTheGainsOfBeatAndOffBeatNotes)
{
    auto r = plainArp (220.0, -1);
    r.params[ids::arpRate] = 2;
    r.params[ids::arpDecay] = 0.0f;
    const auto plain = renderArp (r);
    r.params[ids::arpAccent] = 1.0f;
    const auto accented = renderArp (r); // same seed, same draws: only the gains differ

    const double first = windowRms (plain.audio, 0, 200, 3000);
    for (int i = 0; i < 32; ++i)
    {
        const double level = windowRms (plain.audio, 0, i * 6000 + 200, 3000);
        EXPECT_NEAR (level / first, 1.0, 0.03) << "step " << i;
        const double gain = windowRms (accented.audio, 0, i * 6000 + 200, 3000) / level;
        if (i % 4 == 0)
        {
            EXPECT_GE (gain, 0.85 - 1e-4) << "beat " << i;
            EXPECT_LE (gain, 1.0 + 1e-4) << "beat " << i;
        }
        else
        {
            EXPECT_GE (gain, 0.55 * 0.85 - 1e-4) << "off-beat " << i;
            EXPECT_LE (gain, 0.55 + 1e-4) << "off-beat " << i;
        }
    }
}

TEST (ArpEngine, TopDogPlaysTheBeatsAndWeightsPickTheRest)
{
    // Slot 1 at 220 Hz with weight 1, slot 2 at 330 Hz with weight 0 as top dog; octaves only.
    auto r = plainArp (220.0, -1);
    putInSlot (r, 1, makeSample (sine (330.0, rate, 4 * (int) rate, 0.5f), rate, "High", false, -1));
    r.params[ids::arpSources] = 3;
    r.params[ids::arpRate] = 2;
    r.params[ids::arpNotes] = 6;
    r.params[ids::topDog] = 2;
    r.params[ids::slotWeight (1)] = 1.0f;
    r.params[ids::slotWeight (2)] = 0.0f;
    const auto result = renderArp (r);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    for (int i = 0; i < 32; ++i)
    {
        const double expected = (i % 4 == 0 ? 330.0 : 220.0) * (i % 2 == 1 ? 2.0 : 1.0);
        EXPECT_NEAR (stepPitch (result.audio, i, 6000, expected), 0.0, 0.05) << "step " << i;
    }
}

TEST (ArpEngine, EchoRingingOutAddsSixDelays)
{
    struct Case { int tail; float echo; int extra; };
    const int delay = 18000; // a dotted eighth at 120 bpm
    for (const auto c : { Case { 0, 0.3f, 0 }, Case { 1, 0.3f, 6 * delay }, Case { 1, 0.005f, 0 },
                          Case { 1, 0.006f, 6 * delay } })
    {
        auto r = plainArp (220.0, -1);
        r.params[ids::spaceTail] = (float) c.tail;
        r.params[ids::arpEcho] = c.echo;
        const auto result = renderArp (r);
        EXPECT_EQ (result.audio.getNumSamples(), r.lengthSamples (ids::arpLength) + c.extra)
            << "tail " << c.tail << ", echo " << c.echo;
    }
}

TEST (ArpEngine, SameSeedSameAudioAndMessages)
{
    auto r = defaultRequest (rate, 138.0);
    putInSlot (r, 0, makeSample (sine (261.63, rate, 96000), rate, "Sine", true, 0));
    putInSlot (r, 3, makeSample (noise (48000, 0.5f, 2, 2), rate, "Hat", false, -1));
    r.params[ids::arpSources] = 9;
    r.params[ids::arpPattern] = 3;
    r.params[ids::arpDensity] = 0.7f;
    r.params[ids::topDog] = 4;
    r.seed = 99;
    const auto first = renderArp (r);
    const auto again = renderArp (r);
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    EXPECT_EQ (first.label, "Arp Random - Sine + Hat - i VI III VII - 4 bars");
    ASSERT_EQ (first.audio.getNumSamples(), again.audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < first.audio.getNumSamples(); ++i)
            ASSERT_EQ (first.audio.getSample (c, i), again.audio.getSample (c, i));

    r.seed = 100;
    const auto other = renderArp (r);
    float difference = 0.0f;
    for (int i = 0; i < first.audio.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (first.audio.getSample (0, i) - other.audio.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);

    r.params[ids::arpSources] = 4;
    EXPECT_EQ (renderArp (r).error, "Arp needs a sample in slot 3");
    r.params[ids::arpSources] = 6;
    EXPECT_EQ (renderArp (r).error, "Arp needs a sample in slots 2, 3");
}

TEST (ArpEngine, OddStepsSwingLateAndLeanRight)
{
    struct Case { float swing; float width; };
    for (const auto c : { Case { 1.0f, 1.0f }, Case { 0.5f, 0.0f } })
    {
        SCOPED_TRACE ("swing " + juce::String (c.swing) + ", width " + juce::String (c.width));
        auto r = plainArp (220.0, -1);
        r.params[ids::arpRate] = 2; // 1/16 steps of 6000 frames
        r.params[ids::arpGate] = 0.5f;
        r.params[ids::arpSwing] = c.swing;
        r.params[ids::arpWidth] = c.width;
        const auto result = renderArp (r);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;

        const auto onsets = noteOnsets (result.audio);
        ASSERT_EQ (onsets.size(), 32u);
        for (int i = 0; i < 32; ++i)
        {
            const bool odd = i % 2 == 1;
            EXPECT_NEAR (onsets[(size_t) i], std::lround (i * 6000.0 + (odd ? c.swing * 0.33 * 6000.0 : 0.0)) + 1, 1)
                << "step " << i;

            // pan = +-0.6 width plus up to +-0.15 width at random: odd steps lean right, even left.
            const double left = windowRms (result.audio, 0, onsets[(size_t) i] + 200, 2000);
            const double right = windowRms (result.audio, 1, onsets[(size_t) i] + 200, 2000);
            const double pan = std::atan2 (right, left) * 4.0 / juce::MathConstants<double>::pi - 1.0;
            const double lean = (odd ? 0.6 : -0.6) * c.width;
            EXPECT_NEAR (pan, lean, 0.15 * c.width + 0.01) << "step " << i;
        }
    }
}
