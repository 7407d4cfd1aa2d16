// The tone control and the swept filter: trapezoidal (zero-delay feedback) state-variable stages.
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
namespace
{
struct SvfCoefficients
{
    double k = 2.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
};

SvfCoefficients makeCoefficients (double cutoff, double sampleRate, double k)
{
    SvfCoefficients c;
    const double g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    c.k = k;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    return c;
}

/** Keeps a cutoff between 10 Hz and 0.45 of the rate; a non-finite request opens the filter. */
double clampCutoff (double cutoff, double sampleRate)
{
    const double top = 0.45 * sampleRate;
    if (std::isnan (cutoff))
        return top;
    return juce::jlimit (10.0, top, cutoff);
}

struct SvfState
{
    double s1 = 0.0, s2 = 0.0;

    /** Runs one sample; returns band and low through the references. */
    void tick (const SvfCoefficients& c, double x, double& band, double& low)
    {
        const double e = x - s2;
        band = c.a1 * s1 + c.a2 * e;
        low = s2 + c.a2 * s1 + c.a3 * e;
        s1 = 2.0 * band - s1;
        s2 = 2.0 * low - s2;
    }
};

constexpr int sweepUpdateInterval = 32;
} // namespace

void applyTone (Buffer& buffer, float tone, double sampleRate, const Parallelism& parallelism)
{
    if (std::abs (tone) < 0.01f || ! (sampleRate > 0.0))
        return;

    const bool highPass = tone > 0.0f;
    const double cutoff = highPass ? 20.0 * std::pow (2.0, 7.5 * tone) : 20000.0 * std::pow (2.0, 6.5 * tone);
    const auto c = makeCoefficients (clampCutoff (cutoff, sampleRate), sampleRate, 1.0 / 0.6);

    // The channels are independent: one to a thread.
    std::vector<float*> channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.push_back (buffer.getWritePointer (ch));
    const int n = buffer.getNumSamples();
    parallelFor ((int) channels.size(), parallelism, [&] (int ch)
    {
        auto* data = channels[(size_t) ch];
        SvfState first, second;
        for (int i = 0; i < n; ++i)
        {
            double band, low;
            const double x = data[i];
            first.tick (c, x, band, low);
            const double y = highPass ? x - c.k * band - low : low;
            second.tick (c, y, band, low);
            data[i] = (float) (highPass ? y - c.k * band - low : low);
        }
    });
}

void applySweepFilter (Buffer& buffer, FilterType type, double sampleRate, float q,
                       const std::function<double (double)>& cutoffAt)
{
    const int length = buffer.getNumSamples();
    if (length == 0 || buffer.getNumChannels() == 0 || ! (sampleRate > 0.0) || ! cutoffAt)
        return;

    // A q of zero or below would make the damping infinite; keep it just above zero.
    const double k = 1.0 / juce::jmax (1.0e-3, std::isfinite (q) ? (double) q : 0.707);
    const double divisor = length - 1 < 2 ? 1.0 : (double) (length - 1);

    // The cutoff follows progress only, so one table of coefficients serves every channel.
    std::vector<SvfCoefficients> blocks ((size_t) ((length + sweepUpdateInterval - 1) / sweepUpdateInterval));
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const double p = (double) (b * sweepUpdateInterval) / divisor;
        blocks[b] = makeCoefficients (clampCutoff (cutoffAt (p), sampleRate), sampleRate, k);
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        SvfState state;
        for (int i = 0; i < length; ++i)
        {
            const auto& c = blocks[(size_t) (i / sweepUpdateInterval)];
            double band, low;
            const double x = data[i];
            state.tick (c, x, band, low);
            data[i] = (float) (type == FilterType::lowPass ? low : type == FilterType::highPass ? x - c.k * band - low : band);
        }
    }
}
} // namespace tessilo
