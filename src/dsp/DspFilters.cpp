// The tone control and the swept filter: trapezoidal (zero-delay feedback) state-variable stages.
#include "dsp/DspToolkit.h"
#include "dsp/ChannelLanes.h"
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

/** The coefficients in every lane. */
struct SvfLaneCoefficients
{
    Lanes k, a1, a2, a3;

    explicit SvfLaneCoefficients (const SvfCoefficients& c)
        : k (Lanes::expand (c.k)), a1 (Lanes::expand (c.a1)), a2 (Lanes::expand (c.a2)), a3 (Lanes::expand (c.a3))
    {
    }
};

/** A stage's state in each lane, every lane filtering its own channel. */
struct SvfState
{
    Lanes s1 = Lanes::expand (0.0), s2 = Lanes::expand (0.0);

    /** Runs one sample; returns band and low through the references. */
    void tick (const SvfLaneCoefficients& c, Lanes x, Lanes& band, Lanes& low)
    {
        const Lanes e = x - s2;
        band = c.a1 * s1 + c.a2 * e;
        low = s2 + c.a2 * s1 + c.a3 * e;
        const auto two = Lanes::expand (2.0);
        s1 = two * band - s1;
        s2 = two * low - s2;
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

    // The channels are independent: side by side in one register.
    const SvfLaneCoefficients lanes (c);
    streamInLanes (buffer, parallelism, [&]
    {
        return [&lanes, highPass, first = SvfState(), second = SvfState()] (Frame* frames, int, int count) mutable
        {
            for (int i = 0; i < count; ++i)
            {
                Lanes band, low;
                const Lanes x = frames[i].load();
                first.tick (lanes, x, band, low);
                const Lanes y = highPass ? x - lanes.k * band - low : low;
                second.tick (lanes, y, band, low);
                frames[i].store (highPass ? y - lanes.k * band - low : low);
            }
        };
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

    // The channels are independent: side by side in one register.
    auto sweep = [&] (auto output)
    {
        streamInLanes (buffer, {}, [&]
        {
            return [&blocks, output, state = SvfState()] (Frame* frames, int start, int count) mutable
            {
                for (int i = 0; i < count;)
                {
                    // A run of samples under one block's coefficients.
                    const int b = (start + i) / sweepUpdateInterval;
                    const int end = std::min (count, (b + 1) * sweepUpdateInterval - start);
                    const SvfLaneCoefficients c (blocks[(size_t) b]);
                    for (; i < end; ++i)
                    {
                        Lanes band, low;
                        const Lanes x = frames[i].load();
                        state.tick (c, x, band, low);
                        frames[i].store (output (c, x, band, low));
                    }
                }
            };
        });
    };
    if (type == FilterType::lowPass)
        sweep ([] (const SvfLaneCoefficients&, Lanes, Lanes, Lanes low) { return low; });
    else if (type == FilterType::highPass)
        sweep ([] (const SvfLaneCoefficients& c, Lanes x, Lanes band, Lanes low) { return x - c.k * band - low; });
    else
        sweep ([] (const SvfLaneCoefficients&, Lanes, Lanes band, Lanes) { return band; });
}
} // namespace tessilo
