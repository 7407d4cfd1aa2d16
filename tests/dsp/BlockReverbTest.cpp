// The block reverb must stay within a hair of juce::Reverb's samples for any rate, setting, chunking and
// input, and give the same samples on any number of threads.
#include "dsp/BlockReverb.h"
#include "support/AudioMeasures.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
juce::AudioBuffer<float> noiseBurstsThenSilence (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    juce::Random random (3);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length / 3; ++i)
            b.setSample (c, i, (i / 500) % 2 == 0 ? 2.0f * random.nextFloat() - 1.0f : 0.0f);
    return b;
}

// A soft chord that swells and fades over the first half, then silence for the tail.
juce::AudioBuffer<float> padThenSilence (int channels, int length, double rate)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    const double notes[] = { 220.0, 277.18, 329.63, 440.0 };
    const int sounding = length / 2;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < sounding; ++i)
        {
            double v = 0.0;
            for (double f : notes)
                v += std::sin (2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.002 * c) * i / rate);
            b.setSample (c, i, (float) (0.2 * v * std::sin (juce::MathConstants<double>::pi * i / sounding)));
        }
    return b;
}

/** The largest difference between a and reference, in dB below the reference's peak. */
double worstDifferenceBelowPeak (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& reference)
{
    return testing_support::decibels (testing_support::maxDifference (a, reference, 0, a.getNumSamples()) / testing_support::peakFrom (reference));
}
} // namespace

TEST (BlockReverb, StaysWithinAHairOfJuceReverbAndGivesTheSameSamplesOnAnyThreads)
{
    struct Case
    {
        double rate;
        float room, damping, wet, dry, width, freeze;
        int channels, chunk;
        bool pad;
    };
    // 8 kHz makes a shortest delay line shorter than the block, 250 Hz the combs shorter than eight
    // samples and the all-passes one or a few; the chunks cut the blocks unevenly.
    const Case cases[] = {
        { 48000.0, 0.8f, 0.5f, 0.4f, 0.7f, 1.0f, 0.0f, 2, 1 << 16, false },
        { 44100.0, 0.98f, 0.0f, 0.55f, 0.55f, 0.6f, 0.0f, 2, 777, false },
        { 96000.0, 0.3f, 1.0f, 0.2f, 0.9f, 1.0f, 0.0f, 2, 1 << 16, false },
        { 48000.0, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 2, 100, false },
        { 22050.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 1, 1 << 16, false },
        { 8000.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 2, 333, false },
        { 250.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 2, 7, false },
        { 250.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 1, 7, false },
        { 48000.0, 0.9f, 0.2f, 0.6f, 0.4f, 1.0f, 0.0f, 2, 1 << 16, true },
        { 44100.0, 0.98f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1, 4096, true },
    };
    // The reverb flushes denormals in the processor where juce::Reverb adds and subtracts 0.1: the
    // difference is that rounding, carried round the feedback (at worst about -118 dB here, with the
    // pad in the longest room and no dry signal).
    constexpr double boundDb = -110.0;
    for (const auto& k : cases)
    {
        juce::Reverb::Parameters p;
        p.roomSize = k.room;
        p.damping = k.damping;
        p.wetLevel = k.wet;
        p.dryLevel = k.dry;
        p.width = k.width;
        p.freezeMode = k.freeze;

        const int length = (int) (k.rate * 3.0);
        const auto input = k.pad ? padThenSilence (k.channels, length, k.rate) : noiseBurstsThenSilence (k.channels, length);
        auto expected = input;
        juce::Reverb reference;
        reference.setParameters (p);
        reference.setSampleRate (k.rate);
        for (int start = 0; start < length; start += k.chunk)
        {
            const int count = std::min (k.chunk, length - start);
            if (k.channels == 2)
                reference.processStereo (expected.getWritePointer (0, start), expected.getWritePointer (1, start), count);
            else
                reference.processMono (expected.getWritePointer (0, start), count);
        }

        juce::AudioBuffer<float> onOneThread;
        for (int threads : { 1, 2, 4 })
        {
            auto actual = input;
            tessilo::BlockReverb reverb (p, k.rate);
            for (int start = 0; start < length; start += k.chunk)
            {
                const int count = std::min (k.chunk, length - start);
                if (k.channels == 2)
                    reverb.processStereo (actual.getWritePointer (0, start), actual.getWritePointer (1, start), count, { threads });
                else
                    reverb.processMono (actual.getWritePointer (0, start), count);
            }
            const auto where = ::testing::Message() << k.rate << " Hz, room " << k.room << ", chunk " << k.chunk << ", " << threads << " threads";
            if (threads == 1)
            {
                const double worst = worstDifferenceBelowPeak (actual, expected);
                if (std::getenv ("VANTOREL_PRINT_REVERB_DIFFERENCE") != nullptr)
                    std::printf ("%s: %.1f dB\n", ::testing::PrintToString (where).c_str(), worst);
                EXPECT_LT (worst, boundDb) << where;
                onOneThread = actual;
            }
            else
                EXPECT_TRUE (testing_support::identical (actual, onOneThread)) << where;
        }
    }
}
