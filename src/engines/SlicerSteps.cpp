#include "engines/SlicerSteps.h"
#include "engines/PreparedSource.h"
#include "dsp/DspToolkit.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
namespace
{
constexpr float topDogBeatChance = 0.85f;
constexpr float subStepDecay = 0.12f; // each stutter sub-step this much quieter than the one before
constexpr float swingShift = 0.33f;   // odd steps move by swing x this fraction of a step

bool isOnBeat (int a, double stepBeats)
{
    const double beats = a * stepBeats;
    return std::abs (beats - std::round (beats)) < 1.0e-6;
}

int stutterCount (float t)
{
    return t < 0.5f ? 2 : (t < 0.7f ? 3 : 4);
}
} // namespace

double stepBeatsOfRate (StepRate rate)
{
    return rateBeats (rate);
}

SlicerTiming slicerTiming (double stepBeats, double beatFrames, int totalFrames, SlicerRepeat repeat)
{
    SlicerTiming t;
    t.stepFrames = stepBeats * beatFrames;
    t.steps = std::max (1, (int) std::ceil (totalFrames / t.stepFrames - 1.0e-6));

    static constexpr double repeatBeats[] = { 0.0, 1.0, 4.0, 8.0 };
    t.cycle = repeat == SlicerRepeat::never ? t.steps
                                            : std::max (1, (int) std::lround (repeatBeats[(int) repeat] / stepBeats));
    return t;
}

void writeSlicerStep (juce::AudioBuffer<float>& out, const SlicerStep& step, int g, const SlicerTiming& timing,
                      const Slice& slice, const juce::AudioBuffer<float>& source, float gate, float swing,
                      double sampleRate)
{
    const double ratio = std::pow (2.0, step.pitch / 12.0);
    const double sub = timing.stepFrames / step.repeats;
    const double at = g * timing.stepFrames + (g % 2 == 1 ? swing * timing.stepFrames * swingShift : 0.0);
    const int want = (int) std::lround (gate * sub);

    // Every sub-step replays the slice from its start, each one quieter. Played forwards, a slice's
    // lead starts ahead of the step (at the slice's pitch) so that its hit lands on the step.
    const int lead = step.reverse ? 0 : (int) std::lround (slice.lead / ratio);
    for (int i = 0; i < step.repeats; ++i)
    {
        const int start = (int) std::lround (i * sub + at) - lead;
        const float gain = (1.0f - subStepDecay * (float) i) * step.gain;
        addNote (out, source, slice.start, slice.length, step.reverse, ratio, start, want + lead, gain, step.pan,
                 sampleRate, 0.0);
    }
}

SlicerStep decideStep (int a, const StepChances& chances, const SliceSet& slices, juce::Random& random)
{
    SlicerStep step;
    step.play = a == 0 || drawUnit (random) < chances.density;

    const bool onBeat = isOnBeat (a, chances.stepBeats);
    const auto& dog = slices.topDogSlices;
    bool chosen = false;
    if (onBeat && ! dog.empty() && drawUnit (random) < topDogBeatChance)
    {
        const int index = drawUnit (random) < chances.shuffle ? random.nextInt ((int) dog.size()) : a % (int) dog.size();
        step.slice = dog[(size_t) index];
        chosen = true;
    }
    if (! chosen)
    {
        const auto& order = slices.orderList;
        step.slice = drawUnit (random) < chances.shuffle ? weightedPick (slices.sliceWeights, random)
                                                        : order[(size_t) (a % (int) order.size())];
    }

    step.reverse = drawUnit (random) < chances.reverse;

    if (drawUnit (random) < chances.stutter)
        step.repeats = stutterCount (drawUnit (random));

    if (chances.pitch > 0.0f && drawUnit (random) < chances.pitch)
    {
        const int range = (int) std::nearbyint (6.0f * chances.pitch) + 1; // halves to even
        const int degree = random.nextInt (2 * range + 1) - range;
        step.pitch = degreeToSemitone (degree, chances.minor);
    }

    step.pan = (2.0f * drawUnit (random) - 1.0f) * chances.width;
    if (! onBeat)
        step.gain = 0.8f + 0.2f * drawUnit (random);
    return step;
}
} // namespace tessilo
