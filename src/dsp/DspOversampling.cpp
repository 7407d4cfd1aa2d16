// Four-times oversampling: the drive saturates at 4x the rate so its harmonics do not fold back or
// overshoot between samples, and the true peak is read from the same reconstruction.
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
namespace
{
constexpr int factor = 4;
constexpr int crossings = 24;              // zero crossings of the kernel each side, at the base rate
constexpr int half = factor * crossings;   // kernel taps each side, at 4x the rate
constexpr double cutoff = 0.112;           // cycles per 4x sample: 0.9 of the base rate's Nyquist

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

/** The low-pass at 4x the rate: a Kaiser-windowed sinc (beta 8, about -80 dB), taps -half..half. */
struct Kernel
{
    std::vector<float> taps;                  // decimation taps, summing to 1
    std::vector<float> phases[factor];        // interpolation taps of each phase, each summing to 1
    int firstTap[factor] = {};                // base-rate offset k of each phase's first tap

    Kernel()
    {
        constexpr double beta = 8.0;
        std::vector<double> h (2 * half + 1);
        double sum = 0.0;
        for (int m = -half; m <= half; ++m)
        {
            const double x = 2.0 * cutoff * m;
            const double sinc = m == 0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const double r = (double) m / half;
            h[(size_t) (m + half)] = 2.0 * cutoff * sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            sum += h[(size_t) (m + half)];
        }
        for (double v : h)
            taps.push_back ((float) (v / sum));

        // Output sample 4 i + p sums x[i - k] h[4 k + p] over the k that keep 4 k + p within the kernel.
        for (int p = 0; p < factor; ++p)
        {
            const int first = (int) std::ceil ((double) (-half - p) / factor);
            const int last = (int) std::floor ((double) (half - p) / factor);
            double phaseSum = 0.0;
            for (int k = first; k <= last; ++k)
                phaseSum += h[(size_t) (factor * k + p + half)];
            for (int k = first; k <= last; ++k)
                phases[p].push_back ((float) (h[(size_t) (factor * k + p + half)] / phaseSum));
            firstTap[p] = first;
        }
    }
};

const Kernel& kernel()
{
    static const Kernel k;
    return k;
}

/** Channel data reconstructed at 4x the rate: out[4 i + p], zeros outside the data (or the data
    repeated, for a loop). */
void upsample (const float* x, int n, std::vector<float>& out, bool circular = false)
{
    const auto& k = kernel();
    out.assign ((size_t) n * factor, 0.0f);
    for (int p = 0; p < factor; ++p)
    {
        const auto& g = k.phases[p];
        const int first = k.firstTap[p], count = (int) g.size();
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            for (int t = 0; t < count; ++t)
            {
                int j = i - (first + t);
                if (circular)
                    j = ((j % n) + n) % n;
                if (j >= 0 && j < n)
                    sum += (double) x[j] * g[(size_t) t];
            }
            out[(size_t) (factor * i + p)] = (float) sum;
        }
    }
}
} // namespace

void applyDrive (Buffer& buffer, float drive)
{
    if (drive < 0.005f)
        return;

    const float k = 1.0f + 8.0f * drive;
    // Divided rather than multiplied by a reciprocal, which would leave full scale one step short of 1.
    const float normaliser = std::tanh (k);
    const auto& taps = kernel().taps;
    const int n = buffer.getNumSamples();
    std::vector<float> wide;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        upsample (data, n, wide);
        for (auto& v : wide)
            v = std::tanh (k * v) / normaliser;

        // Back to the base rate through the same low-pass, keeping every fourth sample.
        const int wideLength = n * factor;
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            const int centre = factor * i;
            const int from = std::max (-half, centre - (wideLength - 1)), to = std::min (half, centre);
            for (int m = from; m <= to; ++m)
                sum += (double) wide[(size_t) (centre - m)] * taps[(size_t) (m + half)];
            data[i] = (float) sum;
        }
    }
}

float truePeakLevel (const Buffer& buffer, bool loops)
{
    float peak = peakLevel (buffer);
    if (buffer.getNumSamples() == 0)
        return peak;
    std::vector<float> wide;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        upsample (buffer.getReadPointer (ch), buffer.getNumSamples(), wide, loops);
        for (float v : wide)
            peak = std::max (peak, std::abs (v));
    }
    return peak;
}
} // namespace tessilo
