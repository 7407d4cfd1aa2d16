// Magnitude-only short-time Fourier resynthesis with random phases.
#include "dsp/DspToolkit.h"
#include <cmath>
#include <limits>

namespace tessilo
{
void drawUnitFloats (juce::Random& random, float* out, int count)
{
    constexpr juce::uint64 multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;
    auto toUnit = [] (juce::uint64 state) { return juce::jmin ((float) (juce::uint32) (state >> 16) / 4294967296.0f, 0.9999999f); };

    // Four interleaved streams, each stepping four draws at a time (state -> a4 * state + c4),
    // give the same sequence without one long chain of dependent multiplications.
    juce::uint64 a4 = 1, c4 = 0;
    for (int k = 0; k < 4; ++k)
    {
        c4 = (c4 * multiplier + increment) & mask;
        a4 = (a4 * multiplier) & mask;
    }

    auto state = (juce::uint64) random.getSeed();
    juce::uint64 lanes[4];
    for (int k = 0; k < 4; ++k)
        lanes[k] = ((k == 0 ? state : lanes[k - 1]) * multiplier + increment) & mask;

    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            out[i + k] = toUnit (lanes[k]);
            state = lanes[k];
            lanes[k] = (lanes[k] * a4 + c4) & mask;
        }

    // The remaining draws continue the single stream from the last one used.
    for (; i < count; ++i)
    {
        state = (state * multiplier + increment) & mask;
        out[i] = toUnit (state);
    }
    random.setSeed ((juce::int64) state);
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
                       float frames, std::vector<float>& mag, std::vector<float>& scratch)
{
    frame.forward (source, sourceLength, start);
    frame.magnitudes (scratch.data());
    for (int j = 0; j <= frame.size / 2; ++j)
        mag[(size_t) j] += scratch[(size_t) j] / frames;
}

/** Where one voice reads the magnitude spectrum for each output bin: the same in every frame. */
struct VoiceReadout
{
    float gainSquared = 0.0f;
    std::vector<juce::uint32> lower;  // floor(i / ratio) for bins 1 .. end - 1
    std::vector<float> fraction;      // i / ratio - lower
};

/** Bins 1 to the first whose interpolation would read past bin half, for every usable voice. */
std::vector<VoiceReadout> makeVoiceReadouts (const std::vector<Voice>& voices, int half)
{
    std::vector<VoiceReadout> readouts;
    for (const auto& voice : voices)
    {
        // A ratio that is not positive has no meaning as a speed: such a voice adds nothing.
        if (! (voice.ratio > 0.0) || ! std::isfinite (voice.ratio))
            continue;

        VoiceReadout readout;
        readout.gainSquared = voice.gain * voice.gain;
        for (int i = 1; i < half; ++i)
        {
            const double position = i / voice.ratio;
            const double base = std::floor (position);
            if (base + 1.0 > half)
                break;
            readout.lower.push_back ((juce::uint32) base);
            readout.fraction.push_back ((float) (position - base));
        }
        readouts.push_back (std::move (readout));
    }
    return readouts;
}

/** Sums every voice's shifted magnitude spectrum as powers into pow (bins 1 to half - 1). */
void accumulateVoicePowers (const std::vector<float>& mag, const std::vector<VoiceReadout>& readouts,
                            std::vector<float>& pow)
{
    std::fill (pow.begin(), pow.end(), 0.0f);
    for (const auto& readout : readouts)
    {
        const auto* lower = readout.lower.data();
        const auto* fraction = readout.fraction.data();
        auto* out = pow.data() + 1;
        const auto count = readout.lower.size();
        for (size_t b = 0; b < count; ++b)
        {
            const float m = mag[lower[b]] + (mag[lower[b] + 1] - mag[lower[b]]) * fraction[b];
            out[b] += m * m * readout.gainSquared;
        }
    }
}

/** cos and sin of 2 pi turns for turns in [0, 1): quadrant reduction and Taylor polynomials on
    [-pi/4, pi/4], accurate to float precision and free of library calls, so it vectorises. */
inline void cosSinOfTurns (float turns, float& c, float& s)
{
    const int quadrant = (int) (turns * 4.0f + 0.5f);
    const float y = (turns - (float) quadrant * 0.25f) * juce::MathConstants<float>::twoPi;
    const float y2 = y * y;
    const float sinY = y * (1.0f + y2 * (-1.0f / 6.0f + y2 * (1.0f / 120.0f + y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f)))));
    const float cosY = 1.0f + y2 * (-0.5f + y2 * (1.0f / 24.0f + y2 * (-1.0f / 720.0f + y2 * (1.0f / 40320.0f + y2 * (-1.0f / 3628800.0f)))));

    // Rotate by the quadrant: cos(y + q pi/2), sin(y + q pi/2).
    const bool odd = (quadrant & 1) != 0;
    const float a = odd ? sinY : cosY;
    const float b = odd ? cosY : sinY;
    c = ((quadrant + 1) & 2) != 0 ? -a : a;
    s = (quadrant & 2) != 0 ? -b : b;
}

/** Gives every bin 1 to half - 1 its amplitude at a random phase, mirrors the conjugates into
    the upper half and inverse-transforms: work then holds N real samples. */
void synthesiseRandomPhases (SpectralFrame& frame, const std::vector<float>& amplitudes, std::vector<float>& phases,
                             juce::Random& random)
{
    const int size = frame.size;
    const int half = size / 2;
    auto* work = frame.work.data();

    drawUnitFloats (random, phases.data(), half - 1);

    // Bins 0 and half stay 0; the loops below write every other value of the 2N floats.
    work[0] = work[1] = 0.0f;
    work[2 * half] = work[2 * half + 1] = 0.0f;
    for (int j = 1; j < half; ++j)
    {
        float c, s;
        cosSinOfTurns (phases[(size_t) j - 1], c, s);
        work[2 * j] = amplitudes[(size_t) j] * c;
        work[2 * j + 1] = amplitudes[(size_t) j] * s;
    }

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
    std::vector<float> mag ((size_t) half + 1), pow ((size_t) half + 1), phases ((size_t) half), scratch ((size_t) half + 1);
    const auto readouts = makeVoiceReadouts (voices, half);

    const int sourceLength = monoSource.getNumChannels() > 0 ? monoSource.getNumSamples() : 0;
    const float* source = sourceLength > 0 ? monoSource.getReadPointer (0) : nullptr;
    const int frames = juce::jmax (0, framesToAverage);
    const double progressDivisor = length < 2 ? 1.0 : (double) length;

    // The output is the accumulation from index half onwards, so frame k lands at k * hop.
    float* channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };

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
                addAnalysisFrame (frame, source, sourceLength, start, (float) frames, mag, scratch);
            }

        accumulateVoicePowers (mag, readouts, pow);
        sqrtInPlace (pow.data(), half + 1); // both channels share these amplitudes

        for (auto* channel : channels)
        {
            synthesiseRandomPhases (frame, pow, phases, random);

            frame.overlapAdd (channel, length, outputPosition);
        }
    }
    return out;
}
} // namespace tessilo
