#pragma once
// Building blocks of the Impact engine: reading the sample, the noise and sine layers, level-matched
// mixing and the envelopes and curves the recipes are shaped with.
#include "dsp/DspToolkit.h"
#include "dsp/ReproducibleMath.h"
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

/** sampleFrom's samples to read only: a view of the source itself when it is long enough from its
    start point (no copy), else sampleFrom's buffer, kept in storage. */
const Buffer& sampleFromToRead (const Buffer& source, int pos, int length, Buffer& storage);

/** length frames, silent but for up to chunk frames of the source from its start point, faded out. */
Buffer sampleChunk (const Buffer& source, int pos, int length, int chunk);

/** Noise with the source's own spectrum, centred on pos, length frames; the same for every thread count. */
Buffer noiseLayer (const Buffer& source, int length, int pos, juce::Random& random, const Parallelism& parallelism = {});

/** The RMS rmsOf reads from a channel's sum of squares (added in frame order) over count frames. */
inline float rmsFromSquares (double squares, int count) { return count <= 0 ? 0.0f : (float) std::sqrt (squares / count); }

/** The phase of a sine sweep, in double precision, a frame at a time. */
struct SweepPhase
{
    double phase = 0.0;

    /** Frame j's angle into angles[j], the phase then moving on by steps[j] (frequency / sampleRate),
        wrapped into [0, 1), for count frames. */
    void advanceRun (const double* steps, float* angles, int count)
    {
        double p = phase;
        for (int j = 0; j < count; ++j)
        {
            angles[j] = (float) (juce::MathConstants<double>::twoPi * p);
            p += steps[j];
            // p - floor (p), which is p - 1 or p itself while p lies in [0, 2), as it does for any
            // frequency below the sample rate: floor's call kept out of line, off the chain, so
            // that the running phase stays in a register.
            if (__builtin_expect (p >= 0.0 && p < 2.0, 1))
                p -= p >= 1.0 ? 1.0 : 0.0;
            else
                p = wrappedFar (p);
        }
        phase = p;
    }

private:
    __attribute__ ((noinline, cold)) static double wrappedFar (double p) { return p - std::floor (p); }
};

/** A sweep's sample from the sine of its angle: slightly saturated. */
inline float sweepSample (float sine) { return sine + 0.08f * sine * sine; }

/** A slightly saturated sine whose frequency at frame i is frequencyOf(i), in channels equal
    channels (a mono layer mixes into both sides). */
template <typename FrequencyOfFrame>
Buffer sineSweepByFrame (int length, double sampleRate, FrequencyOfFrame&& frequencyOf, int channels = 2)
{
    Buffer out (channels, std::max (length, 0));
    float* const* data = out.getArrayOfWritePointers();
    // The phases run on a stretch at a time; the float sines of a stretch are then worked out together.
    constexpr int stretch = 256;
    float angles[stretch], sines[stretch];
    double steps[stretch];
    SweepPhase phase;
    for (int start = 0; start < length; start += stretch)
    {
        const int count = std::min (stretch, length - start);
        // The frequencies first, then the divisions in a loop of their own, which vectorises.
        for (int j = 0; j < count; ++j)
            steps[j] = frequencyOf (start + j);
        for (int j = 0; j < count; ++j)
            steps[j] /= sampleRate;
        phase.advanceRun (steps, angles, count);
        reproducibleSines (angles, sines, count);
        for (int j = 0; j < count; ++j)
            for (int ch = 0; ch < channels; ++ch)
                data[ch][start + j] = sweepSample (sines[j]);
    }
    return out;
}

/** A slightly saturated sine whose frequency follows frequencyAt(progress). */
template <typename FrequencyAt>
Buffer sineSweep (int length, double sampleRate, FrequencyAt&& frequencyAt, int channels = 2)
{
    return sineSweepByFrame (length, sampleRate, [&] (int i) { return frequencyAt ((double) i / length); }, channels);
}

/** e^x as the envelopes take it: 0 below -104, where e^x is under half the smallest float. */
inline double envelopeExp (double x) { return x < -104.0 ? 0.0 : (double) reproducibleExp ((float) x); }

/** Adds layer at level relative to dest's RMS (at least 0.1); nothing for a silent layer or level. */
void mixMatched (Buffer& dest, const Buffer& layer, float level);

/** The RMS of each of up to three channels over their first frames, counted over length frames (the
    rest silent), each as rmsOf reads it; the channels summed side by side. */
void rmsOfEach (const float* const* channels, int channelCount, int frames, int length, float* rms);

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

/** applyEnvelopeMeasured for an envelope shape (envelopeExp (exponentAt (x)), x): the exponentials
    of a stretch of frames worked out together. */
template <typename ExponentAt, typename Shape>
void applyExpEnvelopeMeasured (Buffer& buffer, ExponentAt&& exponentAt, Shape&& shape, double (&squares)[2], int frames = -1)
{
    const int length = buffer.getNumSamples();
    const int end = frames < 0 ? length : std::min (frames, length);
    float* const* channels = buffer.getArrayOfWritePointers();
    const int channelCount = buffer.getNumChannels();
    constexpr int stretch = 256;
    double exponents[stretch];
    float arguments[stretch], exps[stretch];
    double sum[2] = { 0.0, 0.0 };
    for (int start = 0; start < end; start += stretch)
    {
        const int count = std::min (stretch, end - start);
        for (int j = 0; j < count; ++j)
            exponents[j] = exponentAt ((double) (start + j) / length);
        for (int j = 0; j < count; ++j)
            arguments[j] = (float) std::max (exponents[j], -104.0); // below, the answer is 0 whatever exp gives
        reproducibleExps (arguments, exps, count);
        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            const auto e = (float) shape (exponents[j] < -104.0 ? 0.0 : (double) exps[j], (double) i / length);
            for (int ch = 0; ch < channelCount; ++ch)
                channels[ch][i] *= e;
            for (int ch = 0; ch < std::min (channelCount, 2); ++ch)
                sum[ch] += (double) channels[ch][i] * (double) channels[ch][i];
        }
    }
    squares[0] = sum[0];
    squares[1] = sum[1];
}

/** applyEnvelope for an envelope shape (base^exponent, x) with base = baseAt (x), base and exponent
    taken as floats: the powers of a stretch of frames worked out together. With squares, the sums
    of the first two channels' squares as shaped, as applyEnvelopeMeasured gives them. */
template <typename BaseAt, typename Shape>
void applyPowEnvelope (Buffer& buffer, BaseAt&& baseAt, double exponent, Shape&& shape, double (*squares)[2] = nullptr)
{
    const int length = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();
    const int channelCount = buffer.getNumChannels();
    constexpr int stretch = 256;
    float bases[stretch], powers[stretch];
    double sum[2] = { 0.0, 0.0 };
    for (int start = 0; start < length; start += stretch)
    {
        const int count = std::min (stretch, length - start);
        for (int j = 0; j < count; ++j)
            bases[j] = (float) baseAt ((double) (start + j) / length);
        reproduciblePows (bases, (float) exponent, powers, count);
        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            const auto e = (float) shape ((double) powers[j], (double) i / length);
            for (int ch = 0; ch < channelCount; ++ch)
                channels[ch][i] *= e;
            if (squares != nullptr)
                for (int ch = 0; ch < std::min (channelCount, 2); ++ch)
                    sum[ch] += (double) channels[ch][i] * (double) channels[ch][i];
        }
    }
    if (squares != nullptr)
    {
        (*squares)[0] = sum[0];
        (*squares)[1] = sum[1];
    }
}

/** A raised-cosine fade over the last fraction of the buffer. */
void fadeOutTail (Buffer& buffer, float fraction);
} // namespace tessilo
