// Four-times oversampling: the drive saturates at 4x the rate so its harmonics do not fold back or
// overshoot between samples, and the true peak is read from the same reconstruction.
#include "dsp/DspToolkit.h"
#include "dsp/Kaiser.h"
#include <cmath>

namespace tessilo
{
namespace
{
constexpr int factor = 4;
constexpr int crossings = 24;              // zero crossings of the kernel each side, at the base rate
constexpr int half = factor * crossings;   // kernel taps each side, at 4x the rate
constexpr double cutoff = 0.112;           // cycles per 4x sample: 0.9 of the base rate's Nyquist
constexpr int block = 2048;                // samples filtered at a time, so they stay in cache
constexpr int peakRegion = 1 << 16;        // samples of a channel a true-peak task reads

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

/** The channel with crossings + 2 samples either side: zeros, or the data repeated for a loop. */
std::vector<float> paddedChannel (const float* x, int n, bool circular)
{
    const int pad = crossings + 2;
    std::vector<float> padded ((size_t) (n + 2 * pad), 0.0f);
    for (int j = -pad; j < n + pad; ++j)
        if (j >= 0 && j < n)
            padded[(size_t) (j + pad)] = x[j];
        else if (circular)
            padded[(size_t) (j + pad)] = x[((j % n) + n) % n];
    return padded;
}

/** Phase p of the channel reconstructed at 4x the rate (the samples 4 i + p) for i in [from, to)
    into sum[i - from]: summed tap by tap a block at a time, so the inner loop runs straight along
    memory in cache. Every sample is the same sum whatever range it is computed in. */
void interpolatePhase (const std::vector<float>& padded, int from, int to, int p, std::vector<float>& sum)
{
    const auto& k = kernel();
    const int pad = crossings + 2;
    sum.assign ((size_t) (to - from), 0.0f);
    const auto& g = k.phases[p];
    for (int begin = from; begin < to; begin += block)
    {
        const int count = std::min (block, to - begin);
        for (size_t t = 0; t < g.size(); ++t)
        {
            // Sample 4 i + p takes x[i - (first + t)] g[t].
            const float* source = padded.data() + pad - (k.firstTap[p] + (int) t) + begin;
            juce::FloatVectorOperations::addWithMultiply (sum.data() + (begin - from), source, g[t], count);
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
    const int pad = crossings + 2;
    std::vector<float> sum;
    std::vector<std::vector<float>> streams ((size_t) factor);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        // Each phase of the 4x signal is reconstructed, saturated and kept as its own stream
        // (padded with silence), so the way back runs every tap straight along one of them.
        const auto padded = paddedChannel (data, n, false);
        for (int q = 0; q < factor; ++q)
        {
            interpolatePhase (padded, 0, n, q, sum);
            auto& stream = streams[(size_t) q];
            stream.assign ((size_t) (n + 2 * pad), 0.0f);
            for (int j = 0; j < n; ++j)
                stream[(size_t) (j + pad)] = std::tanh (k * sum[(size_t) j]) / normaliser;
        }

        // Back to the base rate through the same low-pass, keeping every fourth sample:
        // data[i] = sum over m of wide[4 i - m] h[m], silence beyond the ends.
        std::fill (data, data + n, 0.0f);
        for (int begin = 0; begin < n; begin += block)
        {
            const int count = std::min (block, n - begin);
            for (int m = -half; m <= half; ++m)
            {
                // 4 i - m = 4 (i - r) + q with q = (-m) mod 4 and r = (m + q) / 4.
                const int q = ((-m) % factor + factor) % factor;
                const int r = (m + q) / factor;
                const float* from = streams[(size_t) q].data() + pad - r + begin;
                juce::FloatVectorOperations::addWithMultiply (data + begin, from, taps[(size_t) (m + half)], count);
            }
        }
    }
}

float truePeakLevel (const Buffer& buffer, bool loops, const Parallelism& parallelism)
{
    // Phase 0 lies close to the samples themselves, which the sample peak already covers; the three
    // phases between them are read a region at a time, so no 4x copy of the take is kept, and the
    // regions of every channel are read on the render's threads.
    float peak = peakLevel (buffer);
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    if (n == 0)
        return peak;

    std::vector<std::vector<float>> inputs;
    for (int ch = 0; ch < channels; ++ch)
        inputs.push_back (paddedChannel (buffer.getReadPointer (ch), n, loops));

    const int regions = (n + peakRegion - 1) / peakRegion;
    std::vector<float> peaks ((size_t) (channels * regions), 0.0f);
    parallelFor (channels * regions, parallelism, [&] (int task)
    {
        const int from = (task % regions) * peakRegion, to = std::min (n, from + peakRegion);
        std::vector<float> sum;
        float regionPeak = 0.0f;
        for (int p = 1; p < factor; ++p)
        {
            interpolatePhase (inputs[(size_t) (task / regions)], from, to, p, sum);
            for (float v : sum)
                regionPeak = std::max (regionPeak, std::abs (v));
        }
        peaks[(size_t) task] = regionPeak;
    });
    for (float p : peaks)
        peak = std::max (peak, p);
    return peak;
}
} // namespace tessilo
