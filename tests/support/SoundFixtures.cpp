#include "SoundFixtures.h"
#include <cmath>

namespace testing_support
{
namespace
{
constexpr double twoPi = 6.28318530717958647692;

/** Adds a hit of length frames at start, value v(t) times a raised-cosine opening over attack frames
    and a raised-cosine close over its last fifth. */
template <typename Shape>
void addHit (juce::AudioBuffer<float>& b, double rate, int start, int frames, Shape v, int attack = 0)
{
    const int close = frames / 5;
    for (int i = 0; i < frames && start + i < b.getNumSamples(); ++i)
    {
        double g = 1.0;
        if (i < attack)
            g = 0.5 - 0.5 * std::cos (twoPi * 0.5 * i / attack);
        if (i >= frames - close)
            g = 0.5 + 0.5 * std::cos (twoPi * 0.5 * (i - (frames - close)) / close);
        const double x = v (i / rate) * g;
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.addSample (c, start + i, (float) x);
    }
}

double kick (double t)
{
    // The phase of a sine falling from 170 Hz to 50 Hz, integrated exactly.
    const double phase = twoPi * (50.0 * t + 120.0 * (1.0 - std::exp (-t * 30.0)) / 30.0);
    return 0.9 * std::sin (phase) * std::exp (-t * 14.0);
}
} // namespace

juce::AudioBuffer<float> padFixture (double rate, double seconds)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    const double partials[] = { 110.0, 220.5, 329.6, 440.0, 659.3 };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double l = 0.0, r = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            const double am = 0.6 + 0.4 * std::sin (twoPi * (0.3 + 0.1 * k) * t);
            l += am * std::sin (twoPi * partials[k] * t) / (k + 1);
            r += am * std::sin (twoPi * partials[k] * 1.002 * t + 0.5 * k) / (k + 1);
        }
        const double edge = std::min (1.0, std::min (t, seconds - t) / 0.01); // 10 ms ramps
        b.setSample (0, i, (float) (0.35 * l * edge));
        b.setSample (1, i, (float) (0.35 * r * edge));
    }
    return b;
}

juce::AudioBuffer<float> drumLoopFixture (double rate, double seconds, double bpm)
{
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    b.clear();
    juce::Random random (7);
    const double eighth = 30.0 / bpm;
    for (int k = 0; k * eighth < seconds; ++k)
    {
        const int start = (int) std::lround (k * eighth * rate);
        const int attack = (int) (0.002 * rate);
        if (k % 2 == 0)
            addHit (b, rate, start, (int) (0.2 * rate), kick, attack);
        else
            addHit (b, rate, start, (int) (0.06 * rate),
                    [&random] (double t) { return 0.4 * (2.0 * random.nextDouble() - 1.0) * std::exp (-t * 60.0); }, attack);
    }
    return b;
}

juce::AudioBuffer<float> kickLoopFixture (double rate, double seconds, double bpm)
{
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    b.clear();
    for (int k = 0; k * 60.0 / bpm < seconds; ++k)
        addHit (b, rate, (int) std::lround (k * 60.0 / bpm * rate), (int) (0.25 * rate), kick, (int) (0.002 * rate));
    return b;
}

juce::AudioBuffer<float> clickLoopFixture (double rate, double seconds, double bpm, double stepBeats)
{
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    b.clear();
    const double step = stepBeats * 60.0 / bpm;
    for (int k = 0; k * step < seconds; ++k)
        addHit (b, rate, (int) std::lround (k * step * rate), (int) (0.004 * rate),
                [] (double t) { return 0.8 * std::cos (twoPi * 3000.0 * t) * std::exp (-t * 1500.0); });
    return b;
}

juce::AudioBuffer<float> tonesFixture (double rate, double seconds, const std::vector<double>& frequencies,
                                       float amplitude)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (double f : frequencies)
            v += std::sin (twoPi * f * i / rate);
        b.setSample (0, i, (float) (amplitude * v));
        b.setSample (1, i, (float) (amplitude * v));
    }
    return b;
}

juce::AudioBuffer<float> offsetPluckFixture (double rate, double seconds)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    const double notes[] = { 220.0, 261.6, 329.6, 293.7 };
    const int spacing = (int) (0.5 * rate);
    for (int k = 0; k * spacing < n; ++k)
        addHit (b, rate, k * spacing, std::min (n - k * spacing, (int) (0.9 * rate)), [f = notes[k % 4]] (double t)
        {
            double v = 0.25 * std::exp (-t * 4.0); // the offset an uneven excitation leaves
            for (int h = 1; h <= 5; ++h)
                v += std::sin (twoPi * f * h * t) * std::exp (-t * (3.0 + h)) / h;
            return 0.5 * v * std::min (1.0, t / 0.001);
        });
    return b;
}

juce::AudioBuffer<float> scaled (const juce::AudioBuffer<float>& b, float gain)
{
    juce::AudioBuffer<float> out (b);
    out.applyGain (gain);
    return out;
}
} // namespace testing_support
