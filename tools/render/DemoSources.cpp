#include "DemoSources.h"
#include <cmath>
#include <vector>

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

/** 1 until the last fifth of a hit of length frames, then a raised-cosine close to exactly 0, so a hit
    cut off while still ringing does not end on a jump. */
float closing (int i, int length)
{
    const int close = length / 5;
    const int into = i - (length - close);
    return into < 0 ? 1.0f : (float) (0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (into + 1) / close));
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
            const int length = (int) (0.35 * sampleRate);
            for (int i = 0; i < length; ++i)
            {
                const double t = i / sampleRate;
                phase += twoPi * (45.0 + 110.0 * std::exp (-t * 30.0)) / sampleRate;
                const float v = (float) (0.9 * std::exp (-t * 9.0) * std::sin (phase)) * closing (i, length);
                addToBoth (b, start + i, v, v);
            }
        }
        if (step % 8 == 4) // snare: a noise burst over a short tone
            for (int i = 0, length = (int) (0.2 * sampleRate); i < length; ++i)
            {
                const double t = i / sampleRate;
                const float v = (float) (std::exp (-t * 22.0)
                                         * (0.5 * (2.0 * noise.nextFloat() - 1.0) + 0.3 * std::sin (twoPi * 190.0 * t)))
                                * closing (i, length);
                addToBoth (b, start + i, v, v);
            }
        if (step % 2 == 0) // closed hat
            for (int i = 0, length = (int) (0.04 * sampleRate); i < length; ++i)
            {
                const float v = (float) (0.18 * std::exp (-i / sampleRate * 90.0) * (2.0 * noise.nextFloat() - 1.0))
                                * closing (i, length);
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
        // The burst is made zero-mean: an offset in it would circulate as DC under the note.
        std::vector<float> line ((size_t) period);
        double mean = 0.0;
        for (auto& v : line)
        {
            v = 2.0f * excite.nextFloat() - 1.0f;
            mean += v;
        }
        mean /= period;
        for (auto& v : line)
            v = (float) (v - mean);
        const int start = (int) (n * eighth * sampleRate);
        const float pan = n % 2 == 0 ? 0.8f : 1.0f;
        const int length = (int) (0.9 * sampleRate);
        std::vector<float> note ((size_t) length);
        for (int i = 0, k = 0; i < length; ++i)
        {
            const int next = (k + 1) % period;
            note[(size_t) i] = line[(size_t) k];
            line[(size_t) k] = 0.996f * 0.5f * (note[(size_t) i] + line[(size_t) next]);
            k = next;
        }

        // The string's averaging lets a little DC build up as well: the note loses the mean it has
        // under its closing, so it is zero-mean and still ends on 0.
        double weighted = 0.0, weights = 0.0;
        for (int i = 0; i < length; ++i)
        {
            weighted += (double) note[(size_t) i] * closing (i, length);
            weights += closing (i, length);
        }
        const auto offset = (float) (weighted / weights);
        for (int i = 0; i < length; ++i)
        {
            const float heard = (note[(size_t) i] - offset) * closing (i, length);
            addToBoth (b, start + i, 0.35f * heard * pan, 0.35f * heard * (1.8f - pan));
        }
    }
    return b;
}
} // namespace tessilo::cli
