// Decoding limits, channel handling and the tonal / note analysis of loaded samples.
#include "support/AudioFixtures.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;
using testing_support::TempFolder;

namespace
{
// Puts the limit last with a default, so that only the test about long files has to name one.
SamplePtr load (const juce::File& file, juce::String& error, double maxSeconds = 60.0)
{
    return loadSample (file, maxSeconds, error);
}

// The assertion leaves this helper at the first bad sample, which avoids thousands of failures for
// one broken buffer. It does not end the calling test, which carries on with its next line.
void expectFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << "channel " << c << " frame " << i;
}
} // namespace

// Checks both sides of the limit: 64 frames load and 63 are refused.
TEST (SampleLoading, ShortestAcceptedLengthIs64Frames)
{
    TempFolder temp;
    const auto ok = temp.file ("blip.wav"), tooShort = temp.file ("tick.wav");
    ASSERT_TRUE (testing_support::writeWav (ok, testing_support::sine (440.0, 44100.0, 64), 44100.0));
    ASSERT_TRUE (testing_support::writeWav (tooShort, testing_support::sine (440.0, 44100.0, 63), 44100.0));

    juce::String error;
    auto sample = load (ok, error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ (sample->audio.getNumSamples(), 64);

    EXPECT_EQ (load (tooShort, error), nullptr);
    EXPECT_EQ (error, "tick.wav is too short");
}

// The limit is inclusive: a peak of exactly 1e-5 loads, and the next smaller float counts as
// silence.
TEST (SampleLoading, SilenceThresholdIsAPeakOf1e5)
{
    TempFolder temp;
    const float threshold = 1.0e-5f;
    // Quiet noise whose single loudest sample sets the peak; 32-bit float files keep it exactly.
    auto quietNoise = [threshold] (float peak)
    {
        auto audio = testing_support::noise (2000, threshold * 0.5f);
        // The peak is negative and in the right channel only, so the loader passes this test only
        // if it looks at absolute values and at both channels.
        audio.setSample (1, 700, -peak);
        return audio;
    };
    const auto quiet = temp.file ("quiet.wav"), silent = temp.file ("kick.wav");
    ASSERT_TRUE (testing_support::writeWav (quiet, quietNoise (threshold), 44100.0, 32));
    // nextafter gives the largest float below the threshold, the closest a file can come without
    // reaching it. Fewer bits than 32 would round the two peaks to the same value.
    ASSERT_TRUE (testing_support::writeWav (silent, quietNoise (std::nextafter (threshold, 0.0f)), 44100.0, 32));

    juce::String error;
    EXPECT_NE (load (quiet, error), nullptr) << error;
    EXPECT_EQ (load (silent, error), nullptr);
    EXPECT_EQ (error, "kick.wav is silent");
}

TEST (SampleLoading, MonoIsDoubledAndExtraChannelsAreDropped)
{
    TempFolder temp;
    const double rate = 22050.0;
    const int frames = 3000;

    const auto mono = temp.file ("mono.wav");
    ASSERT_TRUE (testing_support::writeWav (mono, testing_support::sine (300.0, rate, frames, 0.5f, 1), rate, 32));

    juce::AudioBuffer<float> four (4, frames);
    // Each channel has its own pitch and level, from 200 Hz at 0.1 to 800 Hz at 0.4, so a swapped
    // or mixed-in channel cannot go unnoticed. Every sine is made with one channel, hence the
    // source channel 0.
    for (int c = 0; c < 4; ++c)
        four.copyFrom (c, 0, testing_support::sine (200.0 * (c + 1), rate, frames, 0.1f * (c + 1), 1), 0, 0, frames);
    const auto quad = temp.file ("quad.wav");
    ASSERT_TRUE (testing_support::writeWav (quad, four, rate, 32));

    juce::String error;
    auto m = load (mono, error);
    ASSERT_NE (m, nullptr) << error;
    ASSERT_EQ (m->audio.getNumChannels(), 2);
    EXPECT_EQ (m->sampleRate, rate);
    // Both sides must be bit-identical, and the peak check that follows shows that the mono signal
    // keeps its full level instead of being split between them.
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ (m->audio.getSample (0, i), m->audio.getSample (1, i));
    EXPECT_NEAR (m->audio.getMagnitude (0, 0, frames), 0.5f, 1e-4f);

    auto q = load (quad, error);
    ASSERT_NE (q, nullptr) << error;
    ASSERT_EQ (q->audio.getNumChannels(), 2);
    // Exact equality works because 32-bit float files store the samples unrounded. It also rules
    // out any blending of channels three and four into the first two.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (q->audio.getSample (c, i), four.getSample (c, i)) << "channel " << c;
}

TEST (SampleLoading, ThreeChannelFlacKeepsItsFirstTwoChannels)
{
    TempFolder temp;
    const double rate = 44100.0;
    const int frames = 5000;
    // The -M option makes sox merge its inputs, so three mono files become one file with three
    // channels, in the order in which they are added to the command.
    juce::StringArray command { "sox", "-M" };
    for (int c = 0; c < 3; ++c)
    {
        const auto part = temp.file ("part" + juce::String (c) + ".wav");
        ASSERT_TRUE (testing_support::writeWav (part, testing_support::sine (220.0 * (c + 1), rate, frames, 0.2f * (c + 1), 1),
                                                rate, 16));
        command.add (part.getFullPathName());
    }
    const auto three = temp.file ("three.flac");
    command.add (three.getFullPathName());
    ASSERT_TRUE (pool_fixtures::runTool (command));

    juce::String error;
    auto s = load (three, error);
    ASSERT_NE (s, nullptr) << error;
    ASSERT_EQ (s->audio.getNumChannels(), 2);
    ASSERT_EQ (s->audio.getNumSamples(), frames);
    for (int c = 0; c < 2; ++c)
    {
        // Rebuilds the signal written to part c. The tolerance of 1e-3 leaves ample room for
        // 16-bit rounding, whose step is about 3e-5.
        const auto expected = testing_support::sine (220.0 * (c + 1), rate, frames, 0.2f * (c + 1), 1);
        for (int i = 0; i < frames; i += 7)
            ASSERT_NEAR (s->audio.getSample (c, i), expected.getSample (0, i), 1e-3f) << "channel " << c;
    }
}

// At 8000 Hz the 90 seconds are 720000 frames. A limit of 60 seconds cuts them to 480000, while a
// limit of 600 leaves all of them. The low rate keeps the file small.
TEST (SampleLoading, LongFileIsCutToTheCallersLimit)
{
    TempFolder temp;
    const double rate = 8000.0;
    const auto file = temp.file ("long.wav");
    ASSERT_TRUE (testing_support::writeWav (file, testing_support::sine (440.0, rate, (int) (90 * rate), 0.5f, 1), rate, 16));

    juce::String error;
    auto slot = load (file, error, 60.0);
    ASSERT_NE (slot, nullptr) << error;
    EXPECT_EQ (slot->audio.getNumSamples(), (int) (60 * rate));

    auto render = load (file, error, 600.0);
    ASSERT_NE (render, nullptr) << error;
    EXPECT_EQ (render->audio.getNumSamples(), (int) (90 * rate));
}

TEST (SampleLoading, NameDropsTheExtensionAndMessagesKeepIt)
{
    TempFolder temp;
    // The second dot shows that only the last extension is removed, and the capitals show that the
    // extension is matched without regard to case.
    const auto file = temp.file ("my.kick.WAV");
    ASSERT_TRUE (testing_support::writeWav (file, testing_support::noise (4000), 44100.0));
    juce::String error;
    auto s = load (file, error);
    ASSERT_NE (s, nullptr) << error;
    EXPECT_EQ (s->name, "my.kick");
    EXPECT_EQ (s->file, file);

    // This file was never created, so the path itself is what gets refused.
    EXPECT_EQ (load (temp.file ("gone.wav"), error), nullptr);
    EXPECT_EQ (error, "Couldn't read gone.wav");
}

// Puts a NaN in the left channel and an infinity in the right, so each kind and each channel is
// covered.
TEST (SampleLoading, NonFiniteFloatSamplesAreZeroed)
{
    TempFolder temp;
    auto audio = testing_support::sine (440.0, 44100.0, 9000);
    audio.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 200, std::numeric_limits<float>::infinity());
    const auto file = temp.file ("damaged.wav");
    ASSERT_TRUE (testing_support::writeWav (file, audio, 44100.0, 32));

    juce::String error;
    auto s = load (file, error);
    ASSERT_NE (s, nullptr) << error;
    expectFinite (s->audio);
    EXPECT_EQ (s->audio.getSample (0, 100), 0.0f);
    // A single NaN would spread to every bin of a transform that includes it. Finding the tone and
    // its note shows that the bad samples did not spoil the analysis.
    EXPECT_TRUE (s->tonal);
    EXPECT_EQ (s->note, 9);
}

// Tonality and note --------------------------------------------------------------------------

TEST (SampleAnalysis, SineIsTonalWithItsNoteAndNoiseIsNot)
{
    // Marks a case whose note is not checked. It cannot be -1, because that is a real result
    // meaning that no note was found.
    constexpr int anyNote = -2;
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        double rate;
        bool tonal;
        int note;
    };
    const Case cases[] = {
        { "440 Hz sine", testing_support::sine (440.0, 48000.0, 48000), 48000.0, true, 9 },
        { "262 Hz sine", testing_support::sine (261.63, 44100.0, 44100), 44100.0, true, 0 },
        { "white noise", testing_support::noise (48000), 48000.0, false, -1 },
        // Shorter than one frame of either analysis: both use a single zero-padded frame.
        { "short 440 Hz sine", testing_support::sine (440.0, 44100.0, 1000), 44100.0, true, 9 },
        { "short noise", testing_support::noise (1000), 44100.0, false, -1 },
        // Nothing between 200 and 6000 Hz counts, and the chroma band is empty: tonal, no note.
        { "no band at 100 Hz rate", testing_support::noise (500, 0.5f, 2, 3), 100.0, true, -1 },
        // Band magnitudes below the frame gate: no frame counts.
        { "whisper of noise", testing_support::noise (48000, 1.0e-12f), 48000.0, true, anyNote },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Builds the sample straight from the buffer without a file, so rates such as 100 Hz can
        // be tried and no encoder affects the result.
        auto s = pool_fixtures::sampleFromBuffer (c.audio, c.rate);
        EXPECT_EQ (s->tonal, c.tonal);
        if (c.note != anyNote)
        {
            EXPECT_EQ (s->note, c.note);
        }
    }
}

TEST (SampleAnalysis, TonalityIgnoresAPartialLastFrame)
{
    // 4096 frames of sine then 2047 of loud noise: the only full frame is the sine's.
    auto audio = testing_support::sine (440.0, 44100.0, 4096 + 2047);
    const auto loud = testing_support::noise (2047, 1.0f);
    // Overwrites the sine from frame 4096 to the end in both channels, which leaves exactly 4096
    // frames of pure tone in front.
    for (int c = 0; c < 2; ++c)
        audio.copyFrom (c, 4096, loud, c, 0, 2047);
    EXPECT_TRUE (isTonal (audio, 44100.0));

    // One more frame and the noise gets its own (full) frame and tips the balance.
    auto longer = testing_support::sine (440.0, 44100.0, 4096 + 4096);
    const auto moreNoise = testing_support::noise (4096, 1.0f);
    // Now frames 4096 to 8191 are noise throughout, so a whole frame of 4096 fits into it.
    for (int c = 0; c < 2; ++c)
        longer.copyFrom (c, 4096, moreNoise, c, 0, 4096);
    EXPECT_FALSE (isTonal (longer, 44100.0));
}

TEST (SampleAnalysis, ChromaSumsToOneOrIsEmpty)
{
    auto s = pool_fixtures::sampleFromBuffer (testing_support::sine (440.0, 44100.0, 20000), 44100.0);
    double profile[12];
    ASSERT_TRUE (s->chroma (profile));
    double sum = 0.0;
    for (double v : profile)
        sum += v;
    EXPECT_NEAR (sum, 1.0, 1e-12);
    // The distance from the start of the array is the index of the strongest pitch class, here 9
    // for A.
    EXPECT_EQ (std::max_element (profile, profile + 12) - profile, 9);
    EXPECT_GT (profile[9], 0.5);

    juce::AudioBuffer<float> zeros (2, 20000);
    zeros.clear();
    auto empty = pool_fixtures::sampleFromBuffer (zeros, 44100.0);
    // The array still holds the sine's values from above, so the zeros checked next prove that
    // chroma clears it even when it returns false.
    EXPECT_FALSE (empty->chroma (profile));
    for (double v : profile)
        EXPECT_EQ (v, 0.0);
    // Silence counts as tonal but has no note, so tonal alone does not promise a usable note.
    EXPECT_TRUE (empty->tonal);
    EXPECT_EQ (empty->note, -1);
}

TEST (SampleAnalysis, OverviewHas256BinsEnclosingZero)
{
    // The lengths cover no audio at all, fewer frames than bins, one below and exactly one frame
    // per bin, and counts that 256 does not divide.
    for (int frames : { 0, 10, 255, 256, 1000, 44100 })
    {
        SCOPED_TRACE (frames);
        juce::AudioBuffer<float> audio (2, frames);
        // The left channel rises from 0.25 to just under 0.75 and the right stays at -0.1. Each
        // bin's highest value can therefore only come from the left and its lowest only from the
        // right, so a bin that ignored one channel would fail.
        for (int i = 0; i < frames; ++i)
        {
            audio.setSample (0, i, 0.25f + 0.5f * (float) i / (float) std::max (1, frames));
            audio.setSample (1, i, -0.1f);
        }
        const auto overview = makeOverview (audio);
        ASSERT_EQ (overview.size(), 256u);
        for (size_t b = 0; b < overview.size(); ++b)
        {
            const auto [lowest, highest] = overview[b];
            if (frames == 0)
            {
                EXPECT_EQ (lowest, 0.0f);
                EXPECT_EQ (highest, 0.0f);
                continue;
            }
            // Every bin covers at least one frame, so it sees the right channel's -0.1 and a positive left value.
            EXPECT_EQ (lowest, -0.1f) << "bin " << b;
            EXPECT_GE (highest, 0.25f) << "bin " << b;
        }
        if (frames > 0)
        {
            // The ramp peaks at its very last frame, so this proves that the last bin reaches the
            // end. With 1000 frames that value is 0.25 + 0.5 * 999 / 1000 = 0.7495, and dropping
            // the remainder of 1000 / 256 would miss it.
            EXPECT_NEAR (overview.back().second, audio.getSample (0, frames - 1), 1e-6f);
        }
    }
}
