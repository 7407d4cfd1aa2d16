#include "DemoSources.h"
#include <cmath>

namespace tessilo::cli
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

void addToBoth (juce::AudioBuffer<float>& b, int index, float left, float right)
{
    if (index >= 0 && index < b.getNumSamples())
    {
        b.addSample (0, index, left);
        b.addSample (1, index, right);
    }
}
} // namespace

juce::AudioBuffer<float> makePadChord (double sampleRate)
{
    const int frames = (int) (6.0 * sampleRate);
    juce::AudioBuffer<float> b (2, frames);
    b.clear();
    const double notes[] = { 57, 60, 64, 69 };
    for (int n = 0; n < 4; ++n)
        for (int detune = -1; detune <= 1; detune += 2)
        {
            const double f = midiToHz (notes[n]) * std::pow (2.0, detune * 6.0 / 1200.0);
            for (int i = 0; i < frames; ++i)
            {
                const double t = i / sampleRate;
                const double swell = std::sin (juce::MathConstants<double>::pi * t / 6.0);
                const double v = 0.06 * swell * (std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2 * f * t));
                addToBoth (b, i, (float) (v * (detune < 0 ? 1.0 : 0.6)), (float) (v * (detune < 0 ? 0.6 : 1.0)));
            }
        }
    return b;
}

juce::AudioBuffer<float> makeDrumLoop (double sampleRate, double bpm)
{
    const double beat = 60.0 / bpm;
    const int frames = (int) (8 * beat * sampleRate);
    juce::AudioBuffer<float> b (2, frames);
    b.clear();
    juce::Random noise (20261230);

    for (int step = 0; step < 32; ++step) // sixteenths over two bars
    {
        const int start = (int) (step * beat / 4.0 * sampleRate);
        if (step % 8 == 0 || step == 22) // kick: a falling sine
        {
            double phase = 0;
            for (int i = 0; i < (int) (0.35 * sampleRate); ++i)
            {
                const double t = i / sampleRate;
                phase += twoPi * (45.0 + 110.0 * std::exp (-t * 30.0)) / sampleRate;
                const float v = (float) (0.9 * std::exp (-t * 9.0) * std::sin (phase));
                addToBoth (b, start + i, v, v);
            }
        }
        if (step % 8 == 4) // snare: a noise burst over a short tone
            for (int i = 0; i < (int) (0.2 * sampleRate); ++i)
            {
                const double t = i / sampleRate;
                const float v = (float) (std::exp (-t * 22.0)
                                         * (0.5 * (2.0 * noise.nextFloat() - 1.0) + 0.3 * std::sin (twoPi * 190.0 * t)));
                addToBoth (b, start + i, v, v);
            }
        if (step % 2 == 0) // closed hat
            for (int i = 0; i < (int) (0.04 * sampleRate); ++i)
            {
                const float v = (float) (0.18 * std::exp (-i / sampleRate * 90.0) * (2.0 * noise.nextFloat() - 1.0));
                addToBoth (b, start + i, v * 0.8f, v);
            }
    }
    return b;
}

juce::AudioBuffer<float> makePluckPhrase (double sampleRate, double bpm)
{
    const double eighth = 30.0 / bpm;
    const int phrase[] = { 69, 72, 76, 74, 72, 69, 67, 64, 69, 71, 72, 76, 79, 76, 74, 72 };
    const int frames = (int) ((16 * eighth + 1.0) * sampleRate);
    juce::AudioBuffer<float> b (2, frames);
    b.clear();
    juce::Random excite (138);

    for (int n = 0; n < 16; ++n)
    {
        // Karplus-Strong: a noise burst circulating in a damped delay line.
        const int period = juce::jmax (2, (int) std::round (sampleRate / midiToHz (phrase[n])));
        std::vector<float> line ((size_t) period);
        for (auto& v : line)
            v = 2.0f * excite.nextFloat() - 1.0f;
        const int start = (int) (n * eighth * sampleRate);
        const float pan = n % 2 == 0 ? 0.8f : 1.0f;
        for (int i = 0, k = 0; i < (int) (0.9 * sampleRate); ++i)
        {
            const int next = (k + 1) % period;
            const float out = line[(size_t) k];
            line[(size_t) k] = 0.996f * 0.5f * (out + line[(size_t) next]);
            k = next;
            addToBoth (b, start + i, 0.35f * out * pan, 0.35f * out * (1.8f - pan));
        }
    }
    return b;
}
} // namespace tessilo::cli
