#include "engines/MorphModes.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
namespace
{
constexpr int frameOrder = 11;
constexpr int frameSize = 1 << frameOrder; // 2048
constexpr int halfSize = frameSize / 2;    // bins 0..1024 are the non-negative frequencies
constexpr int hop = frameSize / 4;

// Three hops early, so that every sample of the work buffer is covered by four frames and an
// unchanged spectrum resynthesises the input exactly.
int frameStart (int frame) { return hop * (frame - 3); }

double frameProgress (int frame, int workLength)
{
    return (double) std::max (frameStart (frame), 0) / (double) workLength;
}

bool shouldStop() { return juce::Thread::currentThreadShouldExit(); }

/** Sample k of data continued past both ends: before the start by point reflection about the first
    sample (x[-k] = 2 x[0] - x[k]), so level and slope run on without a corner; after the end likewise,
    or mirrored (x[length + k] = x[length - 1 - k]) when the take plays the buffer back from its end. */
float continuedSample (const float* data, int length, int k, bool mirroredEnd)
{
    if (k < 0)
        return 2.0f * data[0] - data[std::min (-k, length - 1)];
    if (k >= length)
    {
        const int back = std::max (2 * (length - 1) - k, 0);
        return mirroredEnd ? data[std::max (2 * length - 1 - k, 0)] : 2.0f * data[length - 1] - data[back];
    }
    return data[k];
}

/** Like SpectralFrame::forward, but the data runs on past both ends instead of falling to zero, so
    the frames that overhang the work buffer show no edge for large band gains to turn into a burst. */
void forwardContinued (SpectralFrame& frame, const float* data, int length, int start, bool mirroredEnd)
{
    auto* time = frame.time.data();
    const auto* window = frame.window.data();
    if (start >= 0 && start + frame.size <= length)
        for (int i = 0; i < frame.size; ++i)
            time[i] = data[start + i] * window[i];
    else
        for (int i = 0; i < frame.size; ++i)
            time[i] = continuedSample (data, length, start + i, mirroredEnd) * window[i];
    frame.fft.forward (time, frame.bins.data());
}

double meanSquare (const float* data, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) data[i] * data[i];
    return length > 0 ? sum / length : 0.0;
}

/** (float) (1 - z + z v^1.5) exactly as std::pow would give it, mostly without pow: v sqrt(v) is within
    2 ulp of v^1.5 and pow within 0.54 ulp, so where every double within a margin far wider than that
    rounds to one float, that float is the answer; only the rare values near a rounding edge take pow. */
float gateGain (double v, double z)
{
    const double power = v * std::sqrt (v);
    const double gain = 1.0 - z + z * power;
    const double margin = (std::abs (z) * power + std::abs (gain)) * 0x1p-44;
    const auto low = (float) (gain - margin), high = (float) (gain + margin);
    if (low == high && v >= 0.0)
        return low;
    return (float) (1.0 - z + z * std::pow (v, 1.5));
}

/** The square root of the mean over both channels of each channel's mean square. */
double stereoRms (const Buffer& buffer)
{
    const int n = buffer.getNumSamples();
    return std::sqrt (0.5 * (meanSquare (buffer.getReadPointer (0), n) + meanSquare (buffer.getReadPointer (1), n)));
}
} // namespace

float morphStrength (float amount, float sweep, double p)
{
    if (sweep >= 0.0f)
        return (float) (amount * ((1.0 - sweep) + sweep * p));
    return (float) (amount * (1.0 + sweep * p));
}

int morphFrameCount (int workLength) { return workLength / hop + 5; }

std::vector<int> imprintBandOfBin (int bands, double sampleRate)
{
    std::vector<int> bandOf ((size_t) halfSize + 1);
    const double low = std::log (40.0);
    const double span = std::log (sampleRate / 2.0) - low;
    for (int i = 0; i <= halfSize; ++i)
    {
        const double hz = std::max (i * sampleRate / frameSize, 40.0);
        const int band = (int) std::floor ((std::log (hz) - low) / span * bands);
        bandOf[(size_t) i] = juce::jlimit (0, bands - 1, band);
    }
    return bandOf;
}

Buffer morphImprint (const Buffer& a, const Buffer& b, const MorphShape& shape, double sampleRate, bool mirroredEnd)
{
    const int w = a.getNumSamples();
    const int bands = (int) std::nearbyint (40.0f * shape.detail) + 8; // ties to even
    const auto bandOf = imprintBandOfBin (bands, sampleRate);
    const int frames = morphFrameCount (w);
    const auto monoA = mixToMono (a);
    const auto monoB = mixToMono (b);

    // Every frame's band energies are kept: the gains need the totals over the whole render.
    std::vector<float> energyA ((size_t) frames * (size_t) bands, 0.0f);
    std::vector<float> energyB (energyA.size(), 0.0f);
    std::vector<double> totalA ((size_t) bands, 0.0), totalB ((size_t) bands, 0.0);
    SpectralFrame frame (frameOrder);

    // bandOf never falls, so each band's bins are one run: summed in a register in the same order.
    std::vector<int> runEnd ((size_t) bands, 0);
    for (int i = 0; i <= halfSize; ++i)
        runEnd[(size_t) bandOf[(size_t) i]] = i + 1;
    for (int band = 1; band < bands; ++band)
        runEnd[(size_t) band] = std::max (runEnd[(size_t) band], runEnd[(size_t) band - 1]);

    auto accumulateBands = [&] (const Buffer& mono, std::vector<float>& energy, std::vector<double>& total, int f)
    {
        forwardContinued (frame, mono.getReadPointer (0), w, frameStart (f), mirroredEnd);
        float* row = energy.data() + (size_t) f * (size_t) bands;
        int i = 0;
        for (int band = 0; band < bands; ++band)
        {
            float sum = 0.0f;
            for (; i < runEnd[(size_t) band]; ++i)
                sum += frame.power (i);
            row[band] = sum;
        }
        for (int band = 0; band < bands; ++band)
            total[(size_t) band] += row[band];
    };

    for (int f = 0; f < frames; ++f)
    {
        if (shouldStop())
            return {};
        accumulateBands (monoA, energyA, totalA, f);
        accumulateBands (monoB, energyB, totalB, f);
    }

    // The gains glide towards their targets at the follow rate; both channels follow the same path.
    std::vector<float> gains ((size_t) frames * (size_t) bands);
    std::vector<double> gain ((size_t) bands, 1.0);
    std::vector<double> previousOut ((size_t) bands, 0.0);
    const double follow = 0.15 + 0.85 * shape.detail;
    for (int f = 0; f < frames; ++f)
    {
        const double e = shape.at (frameProgress (f, w));
        for (int band = 0; band < bands; ++band)
        {
            const auto k = (size_t) f * (size_t) bands + (size_t) band;
            const double ta = totalA[(size_t) band], tb = totalB[(size_t) band];
            const double tone = std::sqrt ((tb + 1e-9) / (ta + 1e-9));
            const double motion = std::sqrt (((energyB[k] + 1e-12) / (tb / frames + 1e-9))
                                             / ((energyA[k] + 1e-9) / (ta / frames + 1e-9)));
            const double target = juce::jlimit (0.0, 40.0, std::pow (motion * tone, e));
            double& g = gain[(size_t) band];
            g += (target - g) * follow;

            // A gliding gain lags behind a sudden rise of A's band (an edge, a fade's corner): the
            // band's output may then rise to at most twice the larger of its target and its last
            // frame's energy, never a burst; the glide carries on from the held gain.
            const double energy = (double) energyA[k];
            const double ceiling = 2.0 * std::max (target * target * energy, previousOut[(size_t) band]);
            if (g * g * energy > ceiling)
                g = std::sqrt (ceiling / energy);
            previousOut[(size_t) band] = g * g * energy;
            gains[k] = (float) g;
        }
    }

    Buffer out (2, w);
    out.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int f = 0; f < frames; ++f)
        {
            if (shouldStop())
                return {};
            forwardContinued (frame, a.getReadPointer (ch), w, frameStart (f), mirroredEnd);
            const float* row = gains.data() + (size_t) f * (size_t) bands;
            float* bins = frame.bins.data();
            int i = 0;
            for (int band = 0; band < bands; ++band)
            {
                const float g = row[band];
                for (; i < runEnd[(size_t) band]; ++i)
                {
                    bins[2 * i] *= g;
                    bins[2 * i + 1] *= g;
                }
            }
            frame.inverseFromHalfSpectrum();
            frame.overlapAdd (out.getWritePointer (ch), w, frameStart (f));
        }
    }
    return out;
}

Buffer morphBlend (const Buffer& a, const Buffer& b, const MorphShape& shape)
{
    const int w = a.getNumSamples();
    const int frames = morphFrameCount (w);
    SpectralFrame frameA (frameOrder), frameB (frameOrder);
    std::vector<float> magnitudesA ((size_t) halfSize + 1), magnitudesB ((size_t) halfSize + 1);
    Buffer out (2, w);
    out.clear();

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int f = 0; f < frames; ++f)
        {
            if (shouldStop())
                return {};
            const float e = shape.at (frameProgress (f, w));
            frameA.forward (a.getReadPointer (ch), w, frameStart (f));
            frameB.forward (b.getReadPointer (ch), w, frameStart (f));
            frameA.magnitudes (magnitudesA.data());
            frameB.magnitudes (magnitudesB.data());
            auto* binsA = frameA.bins.data();
            const auto* binsB = frameB.bins.data();
            // Written without branches so that it vectorises; a side of no level gives silence.
            for (int i = 0; i <= halfSize; ++i)
            {
                const float magA = magnitudesA[(size_t) i], magB = magnitudesB[(size_t) i];
                const float mag = (1.0f - e) * magA + e * magB;
                const bool phaseOfB = e * magB > (1.0f - e) * magA;
                const float chosen = phaseOfB ? magB : magA;
                const bool audible = chosen > 1e-12f;
                const float scale = mag / (audible ? chosen : 1.0f);
                const float re = phaseOfB ? binsB[2 * i] : binsA[2 * i];
                const float im = phaseOfB ? binsB[2 * i + 1] : binsA[2 * i + 1];
                binsA[2 * i] = audible ? re * scale : 0.0f;
                binsA[2 * i + 1] = audible ? im * scale : 0.0f;
            }
            frameA.inverseFromHalfSpectrum();
            frameA.overlapAdd (out.getWritePointer (ch), w, frameStart (f));
        }
    }
    return out;
}

Buffer morphGate (Buffer a, Buffer b, const MorphShape& shape, double sampleRate)
{
    const int w = a.getNumSamples();
    const double attack = 1.0 - std::exp (-1.0 / (0.001 * sampleRate));
    const double release = 1.0 - std::exp (-1.0 / ((0.4 - 0.38 * shape.detail) * sampleRate));

    // B's mono mix is followed and the envelope written over B's first channel as it goes, and the
    // gated A over A: no buffer of the work length is made.
    float* envelope = b.getWritePointer (0);
    const float* right = b.getReadPointer (std::min (1, b.getNumChannels() - 1));
    // The rate is picked by index: whether the level rises or falls changes from sample to sample
    // too often for a branch to guess.
    const double rates[2] = { release, attack };
    double env = 0.0, highest = 1e-9;
    for (int k = 0; k < w; ++k)
    {
        const double level = std::abs (0.5f * envelope[k] + 0.5f * right[k]);
        env += (level - env) * rates[env < level ? 1 : 0];
        envelope[k] = (float) env;
        highest = std::max (highest, env);
    }
    if (shouldStop())
        return {};

    float* left = a.getWritePointer (0);
    float* other = a.getWritePointer (1);
    for (int k = 0; k < w; ++k)
    {
        const auto gain = gateGain (envelope[k] / highest, shape.at ((double) k / w));
        left[k] *= gain;
        other[k] *= gain;
    }
    return a;
}

std::vector<float> convolveOverlapAdd (const float* signal, int signalLength, const float* impulse,
                                       int impulseLength, int outLength)
{
    std::vector<float> out ((size_t) std::max (outLength, 0), 0.0f);
    addConvolution (signal, signalLength, impulse, impulseLength, out.data(), outLength);
    return out;
}

void addConvolution (const float* signal, int signalLength, const float* impulse, int impulseLength, float* out,
                     int outLength)
{
    if (impulseLength <= 0 || signalLength <= 0 || outLength <= 0)
        return;

    const int size = juce::nextPowerOfTwo (2 * impulseLength);
    const int order = juce::roundToInt (std::log2 ((double) size));
    const int block = size - impulseLength + 1;
    const RealFft fft (order);

    FftBuffer time ((size_t) size), response ((size_t) size + 2), work ((size_t) size + 2);
    std::copy (impulse, impulse + impulseLength, time.data());
    fft.forward (time.data(), response.data());

    const int inputEnd = std::min (signalLength, outLength);
    for (int start = 0; start < inputEnd; start += block)
    {
        if (shouldStop())
            return;
        const int count = std::min (block, inputEnd - start);
        std::copy (signal + start, signal + start + count, time.data());
        std::fill (time.data() + count, time.data() + size, 0.0f);
        fft.forward (time.data(), work.data());
        for (int i = 0; i <= size / 2; ++i)
        {
            const float re = work[(size_t) (2 * i)], im = work[(size_t) (2 * i + 1)];
            const float hr = response[(size_t) (2 * i)], hi = response[(size_t) (2 * i + 1)];
            work[(size_t) (2 * i)] = re * hr - im * hi;
            work[(size_t) (2 * i + 1)] = re * hi + im * hr;
        }
        work[1] = 0.0f;
        work[(size_t) size + 1] = 0.0f;
        fft.inverseUnscaled (work.data(), time.data());
        // The inverse transform's 1/N is applied as each block is added.
        const float scale = 1.0f / (float) size;
        const int end = std::min (size, outLength - start);
        for (int i = 0; i < end; ++i)
            out[start + i] += time[(size_t) i] * scale;
    }
}

Buffer morphSmear (const Buffer& a, const Buffer& b, const MorphShape& shape, double sampleRate)
{
    const int w = a.getNumSamples();
    const int impulseLength = std::max (1, std::min ((int) (((1.0 - shape.detail) * 1.45 + 0.05) * sampleRate), w));

    Buffer wet (2, w);
    wet.clear();
    std::vector<float> impulse ((size_t) impulseLength);
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* source = b.getReadPointer (ch);
        for (int k = 0; k < impulseLength; ++k)
            impulse[(size_t) k] = source[k] * (float) std::exp (-4.0 * k / impulseLength);
        addConvolution (a.getReadPointer (ch), w, impulse.data(), impulseLength, wet.getWritePointer (ch), w);
        if (shouldStop())
            return {};
    }

    const double wetRms = stereoRms (wet);
    if (wetRms > 1e-9)
        wet.applyGain ((float) (stereoRms (a) / wetRms));

    // Mixed into the wet buffer in place: no second buffer of the work length.
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* dry = a.getReadPointer (ch);
        float* mix = wet.getWritePointer (ch);
        for (int k = 0; k < w; ++k)
        {
            const float z = shape.at ((double) k / w);
            mix[k] = (1.0f - z) * dry[k] + z * mix[k];
        }
    }
    return wet;
}
} // namespace tessilo
