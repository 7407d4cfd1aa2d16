// Magnitude-only short-time Fourier resynthesis with random phases.
#include "dsp/Avx2.h"
#include "dsp/DspToolkit.h"
#include <cmath>
#include <limits>
#include <memory>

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
/** Moves the generator on by count draws without making them: the LCG's steps composed by squaring. */
void skipDraws (juce::Random& random, juce::uint64 count)
{
    constexpr juce::uint64 mask = 0xffffffffffffULL;
    juce::uint64 multiplier = 0x5deece66dULL, increment = 11, totalMultiplier = 1, totalIncrement = 0;
    for (; count > 0; count >>= 1)
    {
        if ((count & 1) != 0)
        {
            totalMultiplier = (totalMultiplier * multiplier) & mask;
            totalIncrement = (totalIncrement * multiplier + increment) & mask;
        }
        increment = (increment * (multiplier + 1)) & mask;
        multiplier = (multiplier * multiplier) & mask;
    }
    random.setSeed ((juce::int64) ((((juce::uint64) random.getSeed() & mask) * totalMultiplier + totalIncrement) & mask));
}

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

/** Bins 1 to half - 1 of amplitudes at the angles of phases (in turns, one per bin from bin 1). */
__attribute__ ((always_inline)) inline void placeAtPhases (const float* amplitudes, const float* phases, float* bins, int half)
{
    for (int j = 1; j < half; ++j)
    {
        float c, s;
        cosSinOfTurns (phases[j - 1], c, s);
        bins[2 * j] = amplitudes[j] * c;
        bins[2 * j + 1] = amplitudes[j] * s;
    }
}

void placeAtPhasesPortably (const float* amplitudes, const float* phases, float* bins, int half)
{
    placeAtPhases (amplitudes, phases, bins, half);
}

#if TESSILO_AVX2_KERNELS
// The same operations eight at a time, in the portable loop's order.
__attribute__ ((target ("avx2"))) void placeAtPhasesAvx2 (const float* amplitudes, const float* phases, float* bins, int half)
{
    placeAtPhases (amplitudes, phases, bins, half);
}
#endif

void placeAtPhasesFastest (const float* amplitudes, const float* phases, float* bins, int half)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return placeAtPhasesAvx2 (amplitudes, phases, bins, half);
   #endif
    placeAtPhasesPortably (amplitudes, phases, bins, half);
}

/** Gives every bin 1 to half - 1 its amplitude at a random phase and inverse-transforms into out:
    N times the N real samples. */
void synthesiseRandomPhases (SpectralFrame& frame, const std::vector<float>& amplitudes, std::vector<float>& phases,
                             juce::Random& random, float* out)
{
    const int half = frame.size / 2;
    auto* bins = frame.bins.data();

    drawUnitFloats (random, phases.data(), half - 1);

    // Bins 0 and half stay 0.
    bins[0] = bins[1] = 0.0f;
    bins[2 * half] = bins[2 * half + 1] = 0.0f;
    placeAtPhasesFastest (amplitudes.data(), phases.data(), bins, half);

    frame.fft.inverseUnscaled (bins, out);
}
} // namespace

Buffer spectralResynth (const Buffer& monoSource, int n, int order,
                        const std::function<double (double)>& positionAt,
                        const std::vector<Voice>& voices, int framesToAverage, juce::Random& random,
                        const Parallelism& parallelism)
{
    const int length = juce::jmax (0, n);
    Buffer out (2, length);
    clearOnThreads (out, parallelism);

    const int size = 1 << order;
    const int half = size / 2;
    const int hop = size / 4;
    const auto readouts = makeVoiceReadouts (voices, half);

    const int sourceLength = monoSource.getNumChannels() > 0 ? monoSource.getNumSamples() : 0;
    const float* source = sourceLength > 0 ? monoSource.getReadPointer (0) : nullptr;
    const int frames = juce::jmax (0, framesToAverage);
    const double progressDivisor = length < 2 ? 1.0 : (double) length;

    // One frame's analysis and synthesis on its own: each worker has its frame and scratch.
    struct Worker
    {
        explicit Worker (int order, int half)
            : frame (order), mag ((size_t) half + 1), pow ((size_t) half + 1), phases ((size_t) half), scratch ((size_t) half + 1) {}
        SpectralFrame frame;
        std::vector<float> mag, pow, phases, scratch;
    };
    const int workerCount = juce::jlimit (1, 64, parallelism.threads);
    Parallelism used = parallelism;
    used.threads = workerCount;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < workerCount; ++w)
        workers.push_back (std::make_unique<Worker> (order, half));

    // A frame as drawn in order: where it reads and the generator's state for each channel's phases.
    struct Drawn
    {
        juce::int64 outputPosition = 0;
        int centre = 0;
        juce::int64 seeds[2] {};
    };
    const int batch = 4 * workerCount;
    std::vector<Drawn> drawn ((size_t) batch);
    std::vector<FftBuffer> synthesised;
    for (int k = 0; k < 2 * batch; ++k)
        synthesised.emplace_back ((size_t) size);
    const auto& window = workers[0]->frame.window;

    // The output is the accumulation from index half onwards, so frame k lands at k * hop.
    float* channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };

    const int lastFrame = length / hop + 1;
    for (int batchStart = -3; batchStart <= lastFrame; batchStart += batch)
    {
        if (juce::Thread::currentThreadShouldExit())
            break;

        // The draws stay in the order one frame after another makes them.
        const int count = juce::jmin (batch, lastFrame - batchStart + 1);
        for (int b = 0; b < count; ++b)
        {
            auto& d = drawn[(size_t) b];
            d.outputPosition = (juce::int64) (batchStart + b) * hop;
            const double p = juce::jlimit (0.0, 1.0, (double) d.outputPosition / progressDivisor);
            d.centre = positionAt ? truncatePosition (positionAt (p)) : 0;
            for (auto& seed : d.seeds)
            {
                seed = random.getSeed();
                skipDraws (random, (juce::uint64) (half - 1));
            }
        }

        parallelForWorkers (count, used, [&] (int b, int w)
        {
            auto& worker = *workers[(size_t) w];
            const auto& d = drawn[(size_t) b];
            std::fill (worker.mag.begin(), worker.mag.end(), 0.0f);
            if (source != nullptr)
                for (int a = 0; a < frames; ++a)
                {
                    const auto start = (juce::int64) d.centre + (juce::int64) hop * (a - frames / 2) - half;
                    addAnalysisFrame (worker.frame, source, sourceLength, start, (float) frames, worker.mag, worker.scratch);
                }

            accumulateVoicePowers (worker.mag, readouts, worker.pow);
            sqrtInPlace (worker.pow.data(), half + 1); // both channels share these amplitudes

            for (int c = 0; c < 2; ++c)
            {
                juce::Random phaseRandom (d.seeds[c]);
                synthesiseRandomPhases (worker.frame, worker.pow, worker.phases, phaseRandom,
                                        synthesised[(size_t) (2 * b + c)].data());
            }
        });

        // Overlap-added a hop of one channel to a task, each hop's frames in frame order, as one frame
        // at a time would add them. The inverse transforms' 1/N, a power of two, folds into the gain
        // without changing a sample.
        const juce::int64 firstHop = drawn[0].outputPosition / hop;
        const int hops = (int) ((drawn[(size_t) count - 1].outputPosition + size) / hop - firstHop);
        parallelFor (2 * hops, used, [&] (int task)
        {
            const int c = task % 2;
            const juce::int64 from = juce::jmax ((juce::int64) 0, (firstHop + task / 2) * hop);
            const juce::int64 to = juce::jmin ((juce::int64) length, (firstHop + task / 2 + 1) * hop);
            if (from >= to)
                return;
            for (int b = 0; b < count; ++b)
            {
                const auto position = drawn[(size_t) b].outputPosition;
                if (position < to && position + size > from)
                    overlapAddFrame (synthesised[(size_t) (2 * b + c)].data(), window.data(), size, channels[c] + from,
                                     to - from, position - from, SpectralFrame::quarterHopOverlapGain / (float) size);
            }
        });
    }
    return out;
}
} // namespace tessilo
