// Resampling, fades, levels, width, drive and tiling.
#include "dsp/DspToolkit.h"
#include <cmath>
#include <limits>

namespace tessilo
{
namespace
{
/** Source channel for a stereo read: 0 and min(1, channels - 1), so mono feeds both sides. */
int stereoSourceChannel (const Buffer& buffer, int side)
{
    return juce::jmin (side, buffer.getNumChannels() - 1);
}
} // namespace

void applyFades (Buffer& buffer, int fadeIn, int fadeOut)
{
    const int length = buffer.getNumSamples();
    const int a = juce::jlimit (0, length, fadeIn);
    const int b = juce::jlimit (0, length, fadeOut);
    const double halfPi = juce::MathConstants<double>::halfPi;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int j = 0; j < a; ++j)
            data[j] *= (float) std::sin (j * (halfPi / a));
        for (int j = 0; j < b; ++j)
            data[length - 1 - j] *= (float) std::sin (j * (halfPi / b));
    }
}

float peakLevel (const Buffer& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.hasBeenCleared())
        return 0.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = juce::jmax (peak, std::abs (data[i]));
    }
    return peak;
}

void normalisePeak (Buffer& buffer, float target)
{
    const float peak = peakLevel (buffer);
    if (peak > 0.000001f)
        buffer.applyGain (target / peak);
}

Buffer mixToMono (const Buffer& buffer)
{
    const int length = buffer.getNumSamples();
    Buffer mono (1, length);
    mono.clear();
    if (buffer.getNumChannels() == 0)
        return mono;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (stereoSourceChannel (buffer, 1));
    auto* out = mono.getWritePointer (0);
    for (int i = 0; i < length; ++i)
        out[i] = 0.5f * left[i] + 0.5f * right[i];
    return mono;
}

void applyWidth (Buffer& buffer, float width)
{
    if (buffer.getNumChannels() < 2 || width >= 0.999f)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float mid = (left[i] + right[i]) / 2.0f;
        const float side = (left[i] - right[i]) / 2.0f * width;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void applyDrive (Buffer& buffer, float drive)
{
    if (drive < 0.005f)
        return;

    const float k = 1.0f + 8.0f * drive;
    // Divided rather than multiplied by a reciprocal, which would leave full scale one step short of 1.
    const float normaliser = std::tanh (k);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] = std::tanh (k * data[i]) / normaliser;
    }
}

Buffer tileToLength (const Buffer& source, int n)
{
    const int length = juce::jmax (0, n);
    Buffer out (2, length);
    out.clear();

    const int a = source.getNumSamples();
    if (source.getNumChannels() == 0 || a == 0)
        return out;

    for (int side = 0; side < 2; ++side)
    {
        const auto* src = source.getReadPointer (stereoSourceChannel (source, side));
        auto* dst = out.getWritePointer (side);

        if (a >= length)
        {
            juce::FloatVectorOperations::copy (dst, src, length);
            continue;
        }

        const int b = juce::jmin (a / 4, 256);
        for (int i = 0; i < length; ++i)
        {
            const int e = i % a;
            float gain = 1.0f;
            if (e < b && i >= a)
                gain = (float) e / (float) b;
            else if (e >= a - b)
                gain = (float) (a - e) / (float) b;
            dst[i] = src[e] * gain;
        }
    }
    return out;
}

float rmsOf (const Buffer& buffer, int channel, int start, int count)
{
    if (count <= 0 || buffer.hasBeenCleared() || channel < 0 || channel >= buffer.getNumChannels())
        return 0.0f;

    // Samples outside the buffer count as silence rather than being read out of bounds.
    const auto* data = buffer.getReadPointer (channel);
    const auto first = juce::jmax ((juce::int64) start, (juce::int64) 0);
    const auto end = juce::jmin ((juce::int64) start + count, (juce::int64) buffer.getNumSamples());
    double sum = 0.0;
    for (auto i = first; i < end; ++i)
        sum += (double) data[i] * (double) data[i];
    return (float) std::sqrt (sum / count);
}
} // namespace tessilo
