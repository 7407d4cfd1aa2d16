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

/** The RMS rmsOf reads from a channel's sum of squares (added in frame order) over count frames. */
inline float rmsFromSquares (double squares, int count) { return count <= 0 ? 0.0f : (float) std::sqrt (squares / count); }

/** A slightly saturated sine whose frequency at frame i is frequencyOf(i), shaped by envelopeAt
    (i / length) as applyEnvelope shapes a buffer, in channels equal channels (a mono layer mixes into
    both sides); squares gets the sum of a channel's squares, as rmsOf adds them. */
template <typename FrequencyOfFrame, typename EnvelopeAt>
Buffer shapedSineByFrame (int length, double sampleRate, FrequencyOfFrame&& frequencyOf, EnvelopeAt&& envelopeAt,
                          int channels, double& squares)
{
    Buffer out (channels, std::max (length, 0));
    float* const* data = out.getArrayOfWritePointers();
    double phase = 0.0, sum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // The phase stays in double precision; a float sine of it is exact enough for float audio.
        const float s = std::sin ((float) (juce::MathConstants<double>::twoPi * phase));
        const float value = (s + 0.08f * s * s) * (float) envelopeAt ((double) i / length);
        for (int ch = 0; ch < channels; ++ch)
            data[ch][i] = value;
        sum += (double) value * (double) value;
        phase += frequencyOf (i) / sampleRate;
        phase -= std::floor (phase);
    }
    squares = sum;
    return out;
}

/** shapedSineByFrame with its frequency following frequencyAt(progress). */
template <typename FrequencyAt, typename EnvelopeAt>
Buffer shapedSine (int length, double sampleRate, FrequencyAt&& frequencyAt, EnvelopeAt&& envelopeAt, int channels, double& squares)
{
    return shapedSineByFrame (length, sampleRate, [&] (int i) { return frequencyAt ((double) i / length); }, envelopeAt, channels, squares);
}

/** Adds layer at level relative to dest's RMS (at least 0.1); nothing for a silent layer or level. */
void mixMatched (Buffer& dest, const Buffer& layer, float level);

/** The RMS of a layer's louder channel (of the first two), counting its first frames only: the rest
    must be silent. */
float loudestRms (const Buffer& layer, int frames);

/** mixMatched with the levels already known: dest's RMS on channel 0 and the layer's louder channel's. */
void mixMatchedAt (Buffer& dest, float destRms, const Buffer& layer, float layerRms, float level);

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

/** applyEnvelope that also sums the squares of the first two channels as shaped, frame by frame
    (as rmsOf adds them), into squares[0] and squares[1]. */
template <typename EnvelopeAt>
void applyEnvelopeMeasured (Buffer& buffer, EnvelopeAt&& envelopeAt, double (&squares)[2], int frames = -1)
{
    const int length = buffer.getNumSamples();
    const int end = frames < 0 ? length : std::min (frames, length);
    float* const* channels = buffer.getArrayOfWritePointers();
    const int channelCount = buffer.getNumChannels();
    double sum[2] = { 0.0, 0.0 };
    for (int i = 0; i < end; ++i)
    {
        const auto e = (float) envelopeAt ((double) i / length);
        for (int ch = 0; ch < channelCount; ++ch)
            channels[ch][i] *= e;
        for (int ch = 0; ch < std::min (channelCount, 2); ++ch)
            sum[ch] += (double) channels[ch][i] * (double) channels[ch][i];
    }
    squares[0] = sum[0];
    squares[1] = sum[1];
}

/** A raised-cosine fade over the last fraction of the buffer. */
void fadeOutTail (Buffer& buffer, float fraction);
} // namespace tessilo
