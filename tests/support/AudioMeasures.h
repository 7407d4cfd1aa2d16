#pragma once
// Measurements the tests make on rendered audio: levels, spectra, onsets, true peaks.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support
{
/** Prints one measured figure beside its goal, so that a run shows the figures as well as the verdict. */
inline void reportFigure (const char* fault, const std::string& name, double figure, const char* unit, const char* goal)
{
    std::printf ("[figure] %s | %s | %.3f %s | goal %s\n", fault, name.c_str(), figure, unit, goal);
}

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

/** Largest absolute difference over every channel of x in [start, start + count). */
inline double maxDifference (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y, int start, int count)
{
    double worst = 0.0;
    for (int c = 0; c < x.getNumChannels(); ++c)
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

/** 20 log10 of a ratio, -300 for 0. */
inline double decibels (double ratio) { return ratio > 0.0 ? 20.0 * std::log10 (ratio) : -300.0; }

/** Peak of the signal reconstructed at 4x the rate (Kaiser-windowed sinc over 48 samples each side),
    as a linear level: above 1 is a true-peak over. */
inline double truePeak (const juce::AudioBuffer<float>& b)
{
    constexpr int half = 48, phases = 4;
    constexpr double pi = juce::MathConstants<double>::pi;
    auto kaiser = [] (double x)
    {
        auto bessel = [] (double v) { double sum = 1.0, term = 1.0; for (int k = 1; k < 30; ++k) { term *= (v / (2.0 * k)) * (v / (2.0 * k)); sum += term; } return sum; };
        constexpr double beta = 9.0;
        return std::abs (x) >= 1.0 ? 0.0 : bessel (beta * std::sqrt (1.0 - x * x)) / bessel (beta);
    };
    std::vector<double> taps ((size_t) (phases * 2 * half));
    for (int p = 1; p < phases; ++p)
        for (int k = -half + 1; k <= half; ++k)
        {
            const double x = k - (double) p / phases; // distance from the read point to tap k
            taps[(size_t) (p * 2 * half + k + half - 1)] = (std::sin (pi * x) / (pi * x)) * kaiser (x / half);
        }
    double peak = (double) peakFrom (b);
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const float* d = b.getReadPointer (c);
        const int n = b.getNumSamples();
        for (int i = 0; i < n; ++i)
            for (int p = 1; p < phases; ++p)
            {
                double v = 0.0;
                const double* t = taps.data() + p * 2 * half;
                for (int k = -half + 1; k <= half; ++k)
                    if (i + k >= 0 && i + k < n)
                        v += d[i + k] * t[k + half - 1];
                peak = std::max (peak, std::abs (v));
            }
    }
    return peak;
}

/** Root mean square over every channel and sample. */
inline double overallRms (const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);
    return std::sqrt (sum / std::max (1, b.getNumChannels() * b.getNumSamples()));
}

/** Sample peak over RMS in dB, over every channel. */
inline double crestFactorDb (const juce::AudioBuffer<float>& b) { return decibels ((double) peakFrom (b) / overallRms (b)); }

/** The worse channel's |mean| over its RMS, in dB. */
inline double dcToRmsDb (const juce::AudioBuffer<float>& b)
{
    double worst = -300.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const int n = b.getNumSamples();
        double sum = 0.0, squares = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += b.getSample (c, i);
            squares += (double) b.getSample (c, i) * b.getSample (c, i);
        }
        worst = std::max (worst, decibels (std::abs (sum / n) / std::sqrt (squares / n + 1e-30)));
    }
    return worst;
}

/** The median of a list (0 for an empty one). */
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 == 1 ? values[m] : 0.5 * (values[m - 1] + values[m]);
}

/** How far the loudest millisecond stands above its surroundings, in dB: for each 1 ms block, its
    peak over sqrt(2) times the RMS of the reach seconds either side of it, cut to the buffer (0 dB for
    a steady sine, a few dB for a drum's attack, far more for a lone spike or a short burst). A loop
    is measured as it plays, its end running on into its start. */
inline double localExcessDb (const juce::AudioBuffer<float>& b, double rate, int* where = nullptr, double reach = 0.025,
                             bool loop = false)
{
    const int block = std::max (1, (int) (0.001 * rate)), span = (int) (reach * rate);
    const int n = b.getNumSamples();
    std::vector<double> prefix ((size_t) n + 1, 0.0);
    for (int i = 0; i < n; ++i)
    {
        double s = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            s += (double) b.getSample (c, i) * b.getSample (c, i);
        prefix[(size_t) i + 1] = prefix[(size_t) i] + s / b.getNumChannels();
    }
    // Energy of [from, to), wrapping around the ends for a loop.
    auto energy = [&] (int from, int to)
    {
        double e = 0.0;
        if (from < 0)
            e += prefix[(size_t) n] - prefix[(size_t) (n + from)], from = 0;
        if (to > n)
            e += prefix[(size_t) (to - n)], to = n;
        return e + prefix[(size_t) to] - prefix[(size_t) from];
    };
    double worst = -300.0;
    for (int start = 0; start + block <= n; start += block)
    {
        double peak = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = start; i < start + block; ++i)
                peak = std::max (peak, (double) std::abs (b.getSample (c, i)));
        int from = start + block / 2 - span, to = start + block / 2 + span;
        if (! loop || 2 * span >= n)
            from = std::max (0, from), to = std::min (n, to);
        const double rms = std::sqrt (energy (from, to) / (to - from));
        if (rms > 1e-6 && decibels (peak / (std::sqrt (2.0) * rms)) > worst)
        {
            worst = decibels (peak / (std::sqrt (2.0) * rms));
            if (where != nullptr)
                *where = start;
        }
    }
    return worst;
}

/** RMS of consecutive windows of channel 0, in dB. */
inline std::vector<double> shortTermLevelsDb (const juce::AudioBuffer<float>& b, int channel, int window)
{
    std::vector<double> levels;
    for (int start = 0; start + window <= b.getNumSamples(); start += window)
        levels.push_back (decibels (windowRms (b, channel, start, window)));
    return levels;
}

/** Largest sample-to-sample jump over both channels: a click shows as a jump far above the signal's own. */
inline double largestJump (const juce::AudioBuffer<float>& b, int start, int count)
{
    double worst = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = std::max (1, start); i < std::min (b.getNumSamples(), start + count); ++i)
            worst = std::max (worst, (double) std::abs (b.getSample (c, i) - b.getSample (c, i - 1)));
    return worst;
}

/** Amplitude spectrum (as sine peak levels) of 2^order samples of a channel from start, through a
    4-term Blackman-Harris window (sidelobes below -92 dB); bin k is k * rate / 2^order Hz. */
inline std::vector<double> amplitudeSpectrum (const juce::AudioBuffer<float>& b, int channel, int start, int order)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> work ((size_t) (2 * size), 0.0f);
    double windowSum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double x = juce::MathConstants<double>::twoPi * i / size;
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        work[(size_t) i] = (float) (b.getSample (channel, start + i) * w);
        windowSum += w;
    }
    fft.performFrequencyOnlyForwardTransform (work.data());
    std::vector<double> amplitude ((size_t) size / 2);
    for (int k = 0; k < size / 2; ++k)
        amplitude[(size_t) k] = 2.0 * work[(size_t) k] / windowSum;
    return amplitude;
}

/** The strongest component other than the expected ones (anything within guard Hz of them) between
    low Hz and high Hz, in dB relative to the strongest component within guard of reference. */
inline double strongestOtherDb (const std::vector<double>& spectrum, double rate, const std::vector<double>& expected,
                                double reference, double low, double high, double guard = 120.0)
{
    const double binHz = rate / (2.0 * (double) spectrum.size());
    double wanted = 0.0, other = 0.0;
    for (size_t k = 1; k < spectrum.size(); ++k)
    {
        const double f = k * binHz;
        if (std::abs (f - reference) < guard)
            wanted = std::max (wanted, spectrum[k]);
        bool near = false;
        for (double e : expected)
            near = near || std::abs (f - e) < guard;
        if (! near && f >= low && f <= high)
            other = std::max (other, spectrum[k]);
    }
    return decibels (other / wanted);
}
} // namespace testing_support
