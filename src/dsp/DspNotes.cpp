// Scale arithmetic, weighted random choice and the note writer.
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
// Maps a scale degree, which may be negative or beyond one octave, to semitones from the root.
// Degree 9 in major is octave 1, step 2, so 4 + 12 = 16; degree -1 is octave -1, step 6, so 11 -
// 12 = -1.
int degreeToSemitone (int degree, bool minor)
{
    static constexpr int majorSteps[7] = { 0, 2, 4, 5, 7, 9, 11 };
    static constexpr int minorSteps[7] = { 0, 2, 3, 5, 7, 8, 10 };

    // Floor division, so degree -1 is the seventh of the octave below.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int step = degree - 7 * octave;
    return (minor ? minorSteps : majorSteps)[step] + 12 * octave;
}

int weightedPick (const std::vector<float>& weights, juce::Random& random)
{
    // Drawn before the empty check, so every call advances the generator once whatever the weights
    // are.
    const auto draw = (juce::uint32) random.nextInt();
    if (weights.empty())
        return 0;

    float sum = 0.0f;
    for (auto w : weights)
        sum += w > 0.0f ? w : 0.0f;

    const int count = (int) weights.size();
    // With no positive weight every index is equally likely: draw is below 2^32, so the scaled
    // product shifted down stays below count.
    if (sum == 0.0f)
        return (int) (((juce::uint64) draw * (juce::uint64) count) >> 32);

    // A draw near the top rounds up to 2^32 as a float, so the cap keeps the fraction below 1.
    float v = juce::jmin ((float) draw / 4294967296.0f, 0.9999999f) * sum; // same as nextUnitFloat
    for (int i = 0; i < count; ++i)
    {
        v -= weights[(size_t) i] > 0.0f ? weights[(size_t) i] : 0.0f;
        // Strictly below zero, so a draw of 0 passes over leading zero weights. With weights 1, 0,
        // 3 and v = 2, v goes 1, 1, -2 and index 2 is picked.
        if (v < 0.0f)
            return i;
    }
    return count - 1;
}

// Mixes one enveloped, panned note into out, adding to what is there. start and sourceLength bound
// the slice of source, step is source samples per output sample, and outStart may be negative.
void addNote (Buffer& out, const Buffer& source, int start, int sourceLength, bool reverse, double step,
              int outStart, int maxLength, float gain, float pan, double sampleRate, double decaySeconds)
{
    if (source.getNumChannels() == 0 || source.getNumSamples() == 0 || out.getNumChannels() == 0)
        return;
    // A step that is not positive would never advance through the source.
    if (! (step > 0.0) || ! std::isfinite (step))
        return;

    const double available = std::floor ((double) (sourceLength - 1) / step);
    // Clamped while still a double, since a tiny step can give a quotient no int holds. A slice of
    // 1001 samples at step 2 allows 500 outputs.
    const int count = (int) juce::jlimit (-1.0, (double) juce::jmax (0, maxLength), available);
    if (count <= 4)
        return;

    // count is at least 5 here, so a quarter of it is at least 1 and the fade's divisor is never
    // zero.
    const int attack = juce::jmin (juce::jmax ((int) (0.0015 * sampleRate), 1), count / 4);
    // At most 30% of the note, so with the attack's 25% the two fades cannot overlap.
    const int release = juce::jmax ((int) juce::jmin ((juce::int64) count * 3 / 10, (juce::int64) (0.008 * sampleRate)), 1);

    // Constant-power pan: the centre gives each side about 1, a hard pan about 1.414 on one side.
    const double angle = ((double) pan + 1.0) * juce::MathConstants<double>::pi / 4.0;
    const float leftGain = (float) (std::cos (angle) * 1.41421 * gain);
    const float rightGain = (float) (std::sin (angle) * 1.41421 * gain);
    const double decayFactor = decaySeconds > 0.0 ? std::exp (-1.0 / (sampleRate * decaySeconds)) : 1.0;

    const int length = source.getNumSamples();
    const auto* sourceLeft = source.getReadPointer (0);
    const auto* sourceRight = source.getReadPointer (juce::jmin (1, source.getNumChannels() - 1));
    auto* outLeft = out.getWritePointer (0);
    auto* outRight = out.getNumChannels() > 1 ? out.getWritePointer (1) : nullptr;
    const int outLength = out.getNumSamples();
    const double reverseStart = (double) start + sourceLength - 1;

    // The reads go a block at a time; the envelope still steps once for every sample from the first.
    const int firstOut = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, -(juce::int64) outStart);
    // With outStart -100, count 500 and outLength 300, only i from 100 to 399 is written, so
    // outStart + i stays within out.
    const int endOut = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, (juce::int64) outLength - outStart);
    StepReader reader;
    reader.setStep (reverse ? -step : step);
    const double origin = reverse ? reverseStart : (double) start;
    constexpr int readBlock = 256;
    float left[readBlock], right[readBlock];

    double envelope = 1.0;
    // Repeated multiplication gives a clipped note the same rounding as a whole one.
    for (int i = 0; i < firstOut; ++i)
        envelope *= decayFactor;
    for (int block = firstOut; block < endOut; block += readBlock)
    {
        const int blockEnd = juce::jmin (endOut, block + readBlock);
        reader.readPair (sourceLeft, sourceRight, length, origin, block, blockEnd, left, right);
        for (int i = block; i < blockEnd; ++i, envelope *= decayFactor)
        {
            double amplitude = envelope;
            if (i < attack)
                amplitude *= (double) i / attack;
            if (i >= count - release)
                amplitude *= (double) (count - i) / release;

            const auto a = (float) amplitude;
            const auto index = (size_t) (outStart + i);
            outLeft[index] += left[i - block] * a * leftGain;
            if (outRight != nullptr)
                outRight[index] += right[i - block] * a * rightGain;
        }
    }
}
} // namespace tessilo
