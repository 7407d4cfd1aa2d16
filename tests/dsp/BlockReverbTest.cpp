// The block reverb must give juce::Reverb's samples exactly, for any rate, setting, chunking and thread count.
#include "dsp/BlockReverb.h"
#include <gtest/gtest.h>
#include <cstring>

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

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (BlockReverb, GivesJuceReverbsSamplesBitForBit)
{
    struct Case
    {
        double rate;
        float room, damping, wet, dry, width, freeze;
        int channels, chunk;
    };
    // 8 kHz makes a shortest delay line shorter than the block, 250 Hz the combs shorter than eight
    // samples and the all-passes one or a few; the chunks cut the blocks unevenly.
    const Case cases[] = {
        { 48000.0, 0.8f, 0.5f, 0.4f, 0.7f, 1.0f, 0.0f, 2, 1 << 16 },
        { 44100.0, 0.98f, 0.0f, 0.55f, 0.55f, 0.6f, 0.0f, 2, 777 },
        { 96000.0, 0.3f, 1.0f, 0.2f, 0.9f, 1.0f, 0.0f, 2, 1 << 16 },
        { 48000.0, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 2, 100 },
        { 22050.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 1, 1 << 16 },
        { 8000.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 2, 333 },
        { 250.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 2, 7 },
        { 250.0, 0.7f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 1, 7 },
    };
    for (const auto& k : cases)
        for (int threads : { 1, 2, 4 })
        {
            juce::Reverb::Parameters p;
            p.roomSize = k.room;
            p.damping = k.damping;
            p.wetLevel = k.wet;
            p.dryLevel = k.dry;
            p.width = k.width;
            p.freezeMode = k.freeze;

            const auto input = noiseBurstsThenSilence (k.channels, (int) (k.rate * 3.0));
            auto expected = input, actual = input;
            juce::Reverb reference;
            reference.setParameters (p);
            reference.setSampleRate (k.rate);
            tessilo::BlockReverb reverb (p, k.rate);
            const int n = input.getNumSamples();
            for (int start = 0; start < n; start += k.chunk)
            {
                const int count = std::min (k.chunk, n - start);
                if (k.channels == 2)
                {
                    reference.processStereo (expected.getWritePointer (0, start), expected.getWritePointer (1, start), count);
                    reverb.processStereo (actual.getWritePointer (0, start), actual.getWritePointer (1, start), count, { threads });
                }
                else
                {
                    reference.processMono (expected.getWritePointer (0, start), count);
                    reverb.processMono (actual.getWritePointer (0, start), count);
                }
            }
            EXPECT_TRUE (sameBits (expected, actual)) << k.rate << " Hz, room " << k.room << ", chunk " << k.chunk << ", " << threads << " threads";
        }
}
