#pragma once
// Building blocks of the Impact engine: reading the sample, the noise and sine layers, level-matched
// mixing and the envelopes and curves the recipes are shaped with.
#include "dsp/DspToolkit.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
/** The bend of every sweep: 2^(1.6 curve), about 0.33 at -1 to about 3.03 at +1. */
double curvePower (float curve);

/** The key's tonic in octave 2 (C 65.41 Hz .. B 123.47 Hz). */
double subRoot (int keyTonic);

/** Where reading starts: pos held at least 64 frames before the end; 0 for sources under 65 frames. */
int sampleStart (const Buffer& source, int pos);

/** The source from its start point to its end, repeated to length. */
Buffer sampleFrom (const Buffer& source, int pos, int length);

/** length frames, silent but for up to chunk frames of the source from its start point, faded out. */
Buffer sampleChunk (const Buffer& source, int pos, int length, int chunk);

/** Noise with the source's own spectrum, centred on pos, length frames; the same for every thread count. */
Buffer noiseLayer (const Buffer& source, int length, int pos, juce::Random& random, const Parallelism& parallelism = {});

/** A slightly saturated sine whose frequency at frame i is frequencyOf(i); both channels equal. */
template <typename FrequencyOfFrame>
Buffer sineSweepByFrame (int length, double sampleRate, FrequencyOfFrame&& frequencyOf)
{
    Buffer out (2, std::max (length, 0));
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // The phase stays in double precision; a float sine of it is exact enough for float audio.
        const float s = std::sin ((float) (juce::MathConstants<double>::twoPi * phase));
        const float value = s + 0.08f * s * s;
        left[i] = value;
        right[i] = value;
        phase += frequencyOf (i) / sampleRate;
        phase -= std::floor (phase);
    }
    return out;
}

/** A slightly saturated sine whose frequency follows frequencyAt(progress); both channels equal. */
template <typename FrequencyAt>
Buffer sineSweep (int length, double sampleRate, FrequencyAt&& frequencyAt)
{
    return sineSweepByFrame (length, sampleRate, [&] (int i) { return frequencyAt ((double) i / length); });
}

/** Adds layer at level relative to dest's RMS (at least 0.1); nothing for a silent layer or level. */
void mixMatched (Buffer& dest, const Buffer& layer, float level);

/** Multiplies frame i of every channel by envelopeAt(i / length), over the first frames frames (all
    of them when frames is negative); the caller knows the rest silent, and an envelope of 0 or more
    leaves silence as it is. */
template <typename EnvelopeAt>
void applyEnvelope (Buffer& buffer, EnvelopeAt&& envelopeAt, int frames = -1)
{
    const int length = buffer.getNumSamples();
    const int end = frames < 0 ? length : std::min (frames, length);
    float* const* channels = buffer.getArrayOfWritePointers();
    const int channelCount = buffer.getNumChannels();
    for (int i = 0; i < end; ++i)
    {
        const auto e = (float) envelopeAt ((double) i / length);
        for (int ch = 0; ch < channelCount; ++ch)
            channels[ch][i] *= e;
    }
}

/** A raised-cosine fade over the last fraction of the buffer. */
void fadeOutTail (Buffer& buffer, float fraction);
} // namespace tessilo
