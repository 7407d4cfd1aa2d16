#pragma once
// Measurements the tests make on audio, and the checks that compare it.
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <cstring>

namespace testing_support
{
/** RMS of one channel over [start, start + count). */
inline double windowRms (const juce::AudioBuffer<float>& b, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / count);
}

/** Largest absolute sample over all channels from frame start to the end, measured apart from the product's own peakLevel. */
inline float peakFrom (const juce::AudioBuffer<float>& b, int start = 0)
{
    float peak = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = start; i < b.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (b.getSample (c, i)));
    return peak;
}

/** Largest absolute difference over both channels of [start, start + count). */
inline double maxDifference (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y, int start, int count)
{
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < start + count; ++i)
            worst = std::max (worst, (double) std::abs (x.getSample (c, i) - y.getSample (c, i)));
    return worst;
}

/** The frequency in [low, high] (0.25 Hz steps) with the strongest DFT magnitude in a window of channel 0. */
inline double dominantFrequency (const juce::AudioBuffer<float>& b, double rate, int start, int count,
                                 double low, double high)
{
    double best = low, bestPower = -1.0;
    for (double f = low; f <= high; f += 0.25)
    {
        double re = 0.0, im = 0.0;
        const double w = juce::MathConstants<double>::twoPi * f / rate;
        for (int i = 0; i < count; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / count);
            const double v = b.getSample (0, start + i) * hann;
            re += v * std::cos (w * i);
            im -= v * std::sin (w * i);
        }
        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

/** True when both buffers have the same shape and the same bits in every sample. */
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

/** True when every sample is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
} // namespace testing_support
