// Magnitude-only short-time Fourier resynthesis with random phases.
#include "render/DspToolkit.h"
#include <cmath>
#include <limits>

namespace tessilo
{
SpectralFrame::SpectralFrame (int fftOrder)
    : order (fftOrder), size (1 << fftOrder), fft (fftOrder), work ((size_t) (2 * size), 0.0f),
      window ((size_t) size)
{
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
}

namespace
{
/** Truncates a position to an int, keeping wild or non-finite values inside the int range. */
int truncatePosition (double position)
{
    if (std::isnan (position))
        return 0;
    constexpr double limit = (double) (std::numeric_limits<int>::max() / 2);
    return (int) juce::jlimit (-limit, limit, position);
}

/** Adds |X(j)| / frames of one windowed, transformed stretch of the source to mag. */
void addAnalysisFrame (SpectralFrame& frame, const float* source, int sourceLength, juce::int64 start,
                       float frames, std::vector<float>& mag)
{
    const int size = frame.size;
    auto* work = frame.work.data();
    std::fill (work, work + 2 * size, 0.0f);

    // Copy only the part of the frame that overlaps the source; the rest stays 0.
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, (juce::int64) sourceLength - start);
    for (auto i = from; i < to; ++i)
        work[i] = source[start + i] * frame.window[(size_t) i];

    frame.fft.performRealOnlyForwardTransform (work, true);

    const int half = size / 2;
    for (int j = 0; j <= half; ++j)
    {
        const float re = work[2 * j], im = work[2 * j + 1];
        mag[(size_t) j] += std::sqrt (re * re + im * im) / frames;
    }
}

/** Sums every voice's shifted magnitude spectrum as powers into pow (bins 1 to half - 1). */
void accumulateVoicePowers (const std::vector<float>& mag, const std::vector<Voice>& voices, int half,
                            std::vector<float>& pow)
{
    std::fill (pow.begin(), pow.end(), 0.0f);
    for (const auto& voice : voices)
    {
        // A ratio that is not positive has no meaning as a speed: such a voice adds nothing.
        if (! (voice.ratio > 0.0) || ! std::isfinite (voice.ratio))
            continue;

        const float gainSquared = voice.gain * voice.gain;
        for (int i = 1; i < half; ++i)
        {
            const double position = i / voice.ratio;
            const double base = std::floor (position);
            if (base + 1.0 > half)
                break;

            const auto lower = (size_t) base;
            const auto fraction = (float) (position - base);
            const float m = mag[lower] + (mag[lower + 1] - mag[lower]) * fraction;
            pow[(size_t) i] += m * m * gainSquared;
        }
    }
}

/** Draws a random phase for every bin 1 to half - 1, inverse-transforms, and fills work with
    N real samples. */
void synthesiseRandomPhases (SpectralFrame& frame, const std::vector<float>& pow, juce::Random& random)
{
    const int size = frame.size;
    const int half = size / 2;
    auto* work = frame.work.data();
    std::fill (work, work + 2 * size, 0.0f);

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    for (int j = 1; j < half; ++j)
    {
        const float angle = nextUnitFloat (random) * twoPi;
        const float amplitude = std::sqrt (pow[(size_t) j]);
        work[2 * j] = amplitude * std::cos (angle);
        work[2 * j + 1] = amplitude * std::sin (angle);
    }

    // The upper half mirrors the lower as complex conjugates, as a real signal's spectrum does.
    for (int j = 1; j < half; ++j)
    {
        work[2 * (size - j)] = work[2 * j];
        work[2 * (size - j) + 1] = -work[2 * j + 1];
    }

    frame.fft.performRealOnlyInverseTransform (work);
}
} // namespace

Buffer spectralResynth (const Buffer& monoSource, int n, int order,
                        const std::function<double (double)>& positionAt,
                        const std::vector<Voice>& voices, int framesToAverage, juce::Random& random)
{
    const int length = juce::jmax (0, n);
    Buffer out (2, length);
    out.clear();

    SpectralFrame frame (order);
    const int size = frame.size;
    const int half = size / 2;
    const int hop = size / 4;
    std::vector<float> mag ((size_t) half + 1), pow ((size_t) half + 1);

    const int sourceLength = monoSource.getNumChannels() > 0 ? monoSource.getNumSamples() : 0;
    const float* source = sourceLength > 0 ? monoSource.getReadPointer (0) : nullptr;
    const int frames = juce::jmax (0, framesToAverage);
    const double progressDivisor = length < 2 ? 1.0 : (double) length;

    // The output is the accumulation from index half onwards, so frame k lands at k * hop.
    float* channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };
    constexpr float overlapGain = 0.6666667f; // squared Hann windows at a quarter hop sum to 1.5

    for (int k = -3; k <= length / hop + 1; ++k)
    {
        if (juce::Thread::currentThreadShouldExit())
            break;

        const juce::int64 outputPosition = (juce::int64) k * hop;
        const double p = juce::jlimit (0.0, 1.0, (double) outputPosition / progressDivisor);
        const int centre = positionAt ? truncatePosition (positionAt (p)) : 0;

        std::fill (mag.begin(), mag.end(), 0.0f);
        if (source != nullptr)
            for (int a = 0; a < frames; ++a)
            {
                const auto start = (juce::int64) centre + (juce::int64) hop * (a - frames / 2) - half;
                addAnalysisFrame (frame, source, sourceLength, start, (float) frames, mag);
            }

        accumulateVoicePowers (mag, voices, half, pow);

        for (auto* channel : channels)
        {
            synthesiseRandomPhases (frame, pow, random);

            // Overlap-add only where the frame meets the output.
            const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -outputPosition);
            const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, (juce::int64) length - outputPosition);
            const auto* work = frame.work.data();
            for (auto i = from; i < to; ++i)
                channel[outputPosition + i] += frame.window[(size_t) i] * work[i] * overlapGain;
        }
    }
    return out;
}
} // namespace tessilo
