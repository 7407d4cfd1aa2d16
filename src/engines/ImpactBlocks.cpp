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
    return spectralResynth (mixToMono (source), length, 11, positionAt, { Voice { 1.0, 1.0f } }, 4, random, parallelism);
}

float loudestRms (const Buffer& layer, int frames)
{
    if (layer.getNumChannels() == 0 || layer.hasBeenCleared())
        return 0.0f;
    const int end = std::min (frames, layer.getNumSamples());
    float rms = 0.0f;
    for (int ch = 0; ch < std::min (2, layer.getNumChannels()); ++ch)
    {
        const float* data = layer.getReadPointer (ch);
        double sum = 0.0;
        for (int i = 0; i < end; ++i)
            sum += (double) data[i] * (double) data[i];
        rms = std::max (rms, rmsFromSquares (sum, layer.getNumSamples()));
    }
    return rms;
}

void mixMatched (Buffer& dest, const Buffer& layer, float level)
{
    if (level < 0.001f || layer.getNumChannels() == 0)
        return;
    mixMatchedAt (dest, rmsOf (dest, 0, 0, dest.getNumSamples()), layer, loudestRms (layer, layer.getNumSamples()), level);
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
        for (int j = 0; j < count; ++j)
            angles[j] = (float) (juce::MathConstants<double>::pi * (start + j) / (2.0 * m));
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
