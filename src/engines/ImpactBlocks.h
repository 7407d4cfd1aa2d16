#pragma once
// Building blocks of the Impact engine: reading the sample, the noise and sine layers, level-matched
// mixing and the envelopes and curves the recipes are shaped with.
#include "dsp/Avx2.h"
#include "dsp/ChooseByMask.h"
#include "dsp/DspToolkit.h"
#include "dsp/ReproducibleMath.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
#if TESSILO_AVX2_KERNELS
template <typename T, typename ValueOf>
__attribute__ ((target ("avx2"))) void fillFramesAvx2 (T* __restrict out, int count, const ValueOf& valueOf)
{
    for (int j = 0; j < count; ++j)
        out[j] = valueOf (j);
}
#endif

/** out[j] = valueOf (j) for j from 0 to count, in a loop of its own (out written there alone), compiled
    for AVX2 too where the processor has it: the divisions of a frame's progress then run four to a
    register rather than two. Plain products, sums and divisions round the same on either, so the
    values are the same. */
template <typename T, typename ValueOf>
void fillFrames (T* __restrict out, int count, const ValueOf& valueOf)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return fillFramesAvx2 (out, count, valueOf);
   #endif
    for (int j = 0; j < count; ++j)
        out[j] = valueOf (j);
}

/** Multiplies count frames of each channel, from start, by envelope[j]. */
inline void multiplyFrames (float* const* channels, int channelCount, int start, const float* envelope, int count)
{
    for (int ch = 0; ch < channelCount; ++ch)
    {
        float* x = channels[ch] + start;
        for (int j = 0; j < count; ++j)
            x[j] *= envelope[j];
    }
}

/** Adds the squares of count frames of the first two channels, from start, to sum[0] and sum[1],
    frame by frame as rmsOf adds them; the two chains side by side. */
inline void addSquaresOfFrames (const float* const* channels, int channelCount, int start, int count, double (&sum)[2])
{
    if (channelCount >= 2)
    {
        const float* x = channels[0] + start;
        const float* y = channels[1] + start;
        double a = sum[0], b = sum[1];
        for (int j = 0; j < count; ++j)
        {
            a += (double) x[j] * (double) x[j];
            b += (double) y[j] * (double) y[j];
        }
        sum[0] = a;
        sum[1] = b;
    }
    else if (channelCount == 1)
    {
        const float* x = channels[0] + start;
        double a = sum[0];
        for (int j = 0; j < count; ++j)
            a += (double) x[j] * (double) x[j];
        sum[0] = a;
    }
}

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
    double frequencies[stretch], steps[stretch];
    SweepPhase phase;
    for (int start = 0; start < length; start += stretch)
    {
        const int count = std::min (stretch, length - start);
        // The frequencies first, then the divisions in a loop of their own, which vectorises.
        fillFrames (frequencies, count, [&] (int j) { return frequencyOf (start + j); });
        fillFrames (steps, count, [&] (int j) { return frequencies[j] / sampleRate; });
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
    // A stretch of frames at a time: the envelope's values first, then the products.
    constexpr int stretch = 256;
    float envelope[stretch];
    for (int start = 0; start < end; start += stretch)
    {
        const int count = std::min (stretch, end - start);
        fillFrames (envelope, count, [&] (int j) { return (float) envelopeAt ((double) (start + j) / length); });
        multiplyFrames (channels, channelCount, start, envelope, count);
    }
}

/** applyEnvelope for an envelope shape (e^exponentAt (x), x), e^x as reproducibleExp of the float x
    and 0 below -104 (where it is under half the smallest float), the exponentials of a stretch of
    frames worked out together; the squares of the first two channels as shaped are summed, frame by
    frame as rmsOf adds them, into squares[0] and squares[1]. */
template <typename ExponentAt, typename Shape>
void applyExpEnvelopeMeasured (Buffer& buffer, ExponentAt&& exponentAt, Shape&& shape, double (&squares)[2], int frames = -1)
{
    const int length = buffer.getNumSamples();
    const int end = frames < 0 ? length : std::min (frames, length);
    float* const* channels = buffer.getArrayOfWritePointers();
    const int channelCount = buffer.getNumChannels();
    // A stretch of frames at a time: the exponents, the exponentials, the envelope's values, the
    // products and the squares each in a loop of their own.
    constexpr int stretch = 256;
    double exponents[stretch];
    float arguments[stretch], exps[stretch], envelope[stretch];
    double sum[2] = { 0.0, 0.0 };
    for (int start = 0; start < end; start += stretch)
    {
        const int count = std::min (stretch, end - start);
        fillFrames (exponents, count, [&] (int j) { return exponentAt ((double) (start + j) / length); });
        // Below -104, the answer is 0 whatever exp gives. The choices by mask: as branches, their
        // loops would not vectorise.
        fillFrames (arguments, count, [&] (int j) { return (float) chooseByMask (exponents[j] < -104.0, -104.0, exponents[j]); });
        reproducibleExps (arguments, exps, count);
        fillFrames (envelope, count, [&] (int j)
        {
            return (float) shape (chooseByMask (exponents[j] < -104.0, 0.0, (double) exps[j]), (double) (start + j) / length);
        });
        multiplyFrames (channels, channelCount, start, envelope, count);
        addSquaresOfFrames (channels, channelCount, start, count, sum);
    }
    squares[0] = sum[0];
    squares[1] = sum[1];
}

/** applyEnvelope for an envelope shape (base^exponent, x) with base = baseAt (x), base and exponent
    taken as floats: the powers of a stretch of frames worked out together. With squares, the sums
    of the first two channels' squares as shaped, as applyExpEnvelopeMeasured gives them. */
template <typename BaseAt, typename Shape>
void applyPowEnvelope (Buffer& buffer, BaseAt&& baseAt, double exponent, Shape&& shape, double (*squares)[2] = nullptr)
{
    const int length = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();
    const int channelCount = buffer.getNumChannels();
    constexpr int stretch = 256;
    float bases[stretch], powers[stretch], envelope[stretch];
    double sum[2] = { 0.0, 0.0 };
    for (int start = 0; start < length; start += stretch)
    {
        const int count = std::min (stretch, length - start);
        fillFrames (bases, count, [&] (int j) { return (float) baseAt ((double) (start + j) / length); });
        reproduciblePows (bases, (float) exponent, powers, count);
        fillFrames (envelope, count, [&] (int j) { return (float) shape ((double) powers[j], (double) (start + j) / length); });
        multiplyFrames (channels, channelCount, start, envelope, count);
        if (squares != nullptr)
            addSquaresOfFrames (channels, channelCount, start, count, sum);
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
