#include "engines/ImpactBlocks.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
namespace
{
/** Channel 0, or channel min(1, channels - 1): a mono source feeds both sides. */
const float* sideOf (const Buffer& buffer, int side)
{
    return buffer.getReadPointer (std::min (side, buffer.getNumChannels() - 1));
}

} // namespace

double curvePower (float curve) { return std::pow (2.0, 1.6 * curve); }

double subRoot (int keyTonic) { return 440.0 * std::pow (2.0, (keyTonic - 33) / 12.0); }

int sampleStart (const Buffer& source, int pos)
{
    const int length = source.getNumSamples();
    if (length < 65 || pos < 0)
        return 0;
    return std::min (pos, length - 64);
}

Buffer sampleFrom (const Buffer& source, int pos, int length)
{
    if (source.getNumChannels() == 0 || source.getNumSamples() == 0)
    {
        Buffer silent (2, std::max (length, 0));
        silent.clear();
        return silent;
    }
    const int start = sampleStart (source, pos);
    const int count = source.getNumSamples() - start;
    if (count >= length)
    {
        // Long enough as it is: its first length frames, as tiling would copy them.
        Buffer out (2, std::max (length, 0));
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, sideOf (source, ch) + start, std::max (length, 0));
        return out;
    }
    Buffer rest (2, count);
    for (int ch = 0; ch < 2; ++ch)
        rest.copyFrom (ch, 0, sideOf (source, ch) + start, count);
    return tileToLength (rest, length);
}

const Buffer& sampleFromToRead (const Buffer& source, int pos, int length, Buffer& storage)
{
    const int start = sampleStart (source, pos);
    if (source.getNumChannels() == 0 || source.getNumSamples() - start < length || length <= 0)
    {
        storage = sampleFrom (source, pos, length);
        return storage;
    }
    float* sides[] = { const_cast<float*> (sideOf (source, 0)), const_cast<float*> (sideOf (source, 1)) };
    storage = Buffer (sides, 2, start, length); // refers to the source's samples, read only
    return storage;
}

Buffer sampleChunk (const Buffer& source, int pos, int length, int chunk)
{
    Buffer out (2, std::max (length, 0));
    out.clear();
    if (source.getNumChannels() == 0 || source.getNumSamples() == 0)
        return out;
    const int start = sampleStart (source, pos);
    const int m = std::min ({ length, chunk, source.getNumSamples() - start });
    if (m <= 0)
        return out;
    Buffer piece (2, m);
    for (int ch = 0; ch < 2; ++ch)
        piece.copyFrom (ch, 0, sideOf (source, ch) + start, m);
    applyFades (piece, 0, m / 5);
    for (int ch = 0; ch < 2; ++ch)
        out.copyFrom (ch, 0, piece, ch, 0, m);
    return out;
}

Buffer noiseLayer (const Buffer& source, int length, int pos, juce::Random& random, const Parallelism& parallelism)
{
    const double sourceLength = source.getNumSamples();
    const double span = std::min (48000.0, 0.25 * sourceLength);
    const auto positionAt = [=] (double x) { return juce::jlimit (0.0, sourceLength, pos + (x - 0.5) * span); };
    if (source.getNumChannels() == 0 || source.getNumSamples() == 0)
        return spectralResynth (mixToMono (source), length, 11, positionAt, { Voice { 1.0, 1.0f } }, 4, random, parallelism);

    // Only the stretch the analysis can reach is mixed to mono: the frames sit between positionAt (0)
    // and positionAt (1), and the four averaged around each read from two frames before it to one
    // and a half after (2048 and 1536 samples); the margin is well beyond that. The stretch's own
    // ends lie where the source's do or beyond every read, and positions less a whole number of
    // samples truncate to the same frames, so the noise is the same as from the whole source.
    constexpr int margin = 8192;
    const int from = std::max (0, (int) std::floor (positionAt (0.0)) - margin);
    const int to = std::min (source.getNumSamples(), (int) std::ceil (positionAt (1.0)) + margin);
    const Buffer stretch (const_cast<float* const*> (source.getArrayOfReadPointers()), source.getNumChannels(), from, to - from);
    const auto positionInStretch = [=] (double x) { return positionAt (x) - from; };
    return spectralResynth (mixToMono (stretch), length, 11, positionInStretch, { Voice { 1.0, 1.0f } }, 4, random, parallelism);
}

void rmsOfEach (const float* const* channels, int channelCount, int frames, int length, float* rms)
{
    // Each channel's squares added in frame order, as rmsOf adds them; the channels side by side, so
    // that their chains of additions overlap.
    double sums[3] = { 0.0, 0.0, 0.0 };
    const float* x[3] = { channels[0], channelCount > 1 ? channels[1] : channels[0], channelCount > 2 ? channels[2] : channels[0] };
    for (int i = 0; i < frames; ++i)
    {
        sums[0] += (double) x[0][i] * (double) x[0][i];
        sums[1] += (double) x[1][i] * (double) x[1][i];
        sums[2] += (double) x[2][i] * (double) x[2][i];
    }
    for (int c = 0; c < channelCount; ++c)
        rms[c] = rmsFromSquares (sums[c], length);
}

float loudestRms (const Buffer& layer, int frames)
{
    if (layer.getNumChannels() == 0 || layer.hasBeenCleared())
        return 0.0f;
    const int channels = std::min (2, layer.getNumChannels());
    float rms[2] = { 0.0f, 0.0f };
    rmsOfEach (layer.getArrayOfReadPointers(), channels, std::min (frames, layer.getNumSamples()), layer.getNumSamples(), rms);
    return std::max (rms[0], rms[1]);
}

void mixMatched (Buffer& dest, const Buffer& layer, float level)
{
    if (level < 0.001f || layer.getNumChannels() == 0)
        return;
    const int n = dest.getNumSamples();
    if (dest.getNumChannels() == 0 || dest.hasBeenCleared() || layer.hasBeenCleared() || layer.getNumSamples() != n)
    {
        mixMatchedAt (dest, rmsOf (dest, 0, 0, n), layer, loudestRms (layer, layer.getNumSamples()), level);
        return;
    }
    // Both levels read in one pass: dest's first channel and the layer's first two.
    const float* channels[] = { dest.getReadPointer (0), layer.getReadPointer (0), layer.getReadPointer (std::min (1, layer.getNumChannels() - 1)) };
    float rms[3] = { 0.0f, 0.0f, 0.0f };
    rmsOfEach (channels, layer.getNumChannels() > 1 ? 3 : 2, n, n, rms);
    mixMatchedAt (dest, rms[0], layer, std::max (rms[1], rms[2]), level);
}

void mixMatchedAt (Buffer& dest, float destRms, const Buffer& layer, float layerRms, float level)
{
    if (level < 0.001f || layer.getNumChannels() == 0 || layerRms < 1e-9f)
        return;
    const float gain = std::max (0.1f, destRms) * level / layerRms;
    const int count = std::min (dest.getNumSamples(), layer.getNumSamples());
    for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
        dest.addFrom (ch, 0, sideOf (layer, ch), count, gain);
}

void fadeOutTail (Buffer& buffer, float fraction)
{
    const int length = buffer.getNumSamples();
    const int m = juce::jlimit (0, length, (int) (length * (double) fraction));
    if (m <= 0)
        return;
    // 0.5 + 0.5 cos (pi i / m) as cos^2 (pi i / 2m), which keeps its precision down to the last,
    // smallest gains; the cosines of a stretch of frames worked out together.
    float* const* channels = buffer.getArrayOfWritePointers();
    constexpr int stretch = 256;
    float angles[stretch], cosines[stretch];
    for (int start = 0; start < m; start += stretch)
    {
        const int count = std::min (stretch, m - start);
        fillFrames (angles, count, [&] (int j) { return (float) (juce::MathConstants<double>::pi * (start + j) / (2.0 * m)); });
        reproducibleCosines (angles, cosines, count);
        for (int j = 0; j < count; ++j)
        {
            const float g = cosines[j] * cosines[j];
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                channels[ch][length - m + start + j] *= g;
        }
    }
}
} // namespace tessilo
