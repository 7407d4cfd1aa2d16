#pragma once
// Measurements the engine tests make on rendered audio.
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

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
