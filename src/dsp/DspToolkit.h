#pragma once
// Stateless offline building blocks that every engine is made of. Each works on whole buffers
// on the render thread; randomness always comes from a caller-owned juce::Random.
#include "dsp/Interpolation.h"
#include "dsp/ParallelFor.h"
#include "dsp/SpectralFrame.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <functional>
#include <type_traits>
#include <vector>

namespace tessilo
{
using Buffer = juce::AudioBuffer<float>;
class ChunkSource;

/** Filters samples [from, from + count) of a buffer's channels in place, carrying on from the chunk
    before: one stage or more, each to run over a chunk after the stage before it has (so that they
    may run a chunk apart on different threads). */
struct ChunkFilter
{
    using Stage = std::function<void (int from, int count)>;
    std::vector<Stage> stages;
    /** When given, readies what the stages need for a chunk without touching the buffer, so that it
        may run ahead of whatever is still filling the buffer; called for each chunk before the stages. */
    Stage prepare;
    /** Each of these reads (never writes) a chunk once the reverb that follows the stages, if one
        runs, has finished it (otherwise once the stages have), in order, the chunks from the buffer's start. */
    std::vector<Stage> after;

    ChunkFilter() = default;
    explicit ChunkFilter (std::vector<Stage> s) : stages (std::move (s)) {}
    template <typename F, typename = std::enable_if_t<std::is_invocable_v<F&, int, int>>>
    ChunkFilter (F stage) : stages { Stage (std::move (stage)) }
    {
    }

    explicit operator bool() const { return ! stages.empty(); }

    /** Every stage over the chunk, in order. */
    void operator() (int from, int count) const
    {
        if (prepare)
            prepare (from, count);
        for (const auto& stage : stages)
            stage (from, count);
    }
};

/** One pitched copy of a sound: playback-speed ratio and gain. */
struct Voice
{
    double ratio = 1.0;
    float gain = 1.0f;
};

/** Quarter-sine fade-in over the first fadeIn samples and fade-out over the last fadeOut samples;
    the same samples for every thread count. */
void applyFades (Buffer& buffer, int fadeIn, int fadeOut, const Parallelism& parallelism = {});

/** Largest absolute sample over all channels; 0 for an empty or cleared buffer. */
float peakLevel (const Buffer& buffer, const Parallelism& parallelism = {});

/** The largest |x| of count samples (NaN never counts). */
float peakOf (const float* data, int count);

/** Scales the buffer so that its peak becomes target, unless it is (nearly) silent. */
void normalisePeak (Buffer& buffer, float target, const Parallelism& parallelism = {});

/** normalisePeak, then applyFades, in one pass over the take: the same samples. */
void normalisePeakThenFade (Buffer& buffer, float target, int fadeIn, int fadeOut, const Parallelism& parallelism = {});

/** normalisePeakThenFade for a buffer whose peak (peakLevel) is already known. */
void normaliseKnownPeakThenFade (Buffer& buffer, float target, float peak, int fadeIn, int fadeOut,
                                 const Parallelism& parallelism = {});

/** One channel holding half of channel 0 plus half of channel min(1, channels - 1). */
Buffer mixToMono (const Buffer& buffer);

/** Tilt of -1 (low-pass down to about 221 Hz) to +1 (high-pass up to about 3.6 kHz), 24 dB/oct. */
void applyTone (Buffer& buffer, float tone, double sampleRate, const Parallelism& parallelism = {});

/** The output that a state-variable stage gives. */
enum class FilterType { lowPass, highPass, bandPass };

/** One state-variable stage whose cutoff follows cutoffAt(p) for p from 0 to 1 over the buffer,
    updated every 32 samples. */
void applySweepFilter (Buffer& buffer, FilterType type, double sampleRate, float q,
                       const std::function<double (double)>& cutoffAt);

/** applySweepFilter with a cutoff that never moves: the same samples, its coefficients computed once. */
void applyFixedFilter (Buffer& buffer, FilterType type, double sampleRate, float q, double cutoff);

/** applySweepThenTone a chunk at a time: called for consecutive chunks from sample 0 to the end, the
    returned filter leaves the buffer with the same samples; cutoffAt is copied and called as the chunks
    are prepared, after this returns, so whatever it refers to must outlive the filter. On
    the render's threads the sweep and the tone are two stages, so that they can run side by side. */
ChunkFilter sweepThenToneInChunks (Buffer& buffer, FilterType type, double sampleRate, float q,
                                   const std::function<double (double)>& cutoffAt, float tone, const Parallelism& parallelism);

/** applySweepFilter and then applyTone, in one pass over the buffer: the same samples. cutoffAt may be
    called from several of the render's threads at once. */
void applySweepThenTone (Buffer& buffer, FilterType type, double sampleRate, float q,
                         const std::function<double (double)>& cutoffAt, float tone, const Parallelism& parallelism = {});

/** Takes DC and sub-sonic offset out: a 10 Hz Butterworth high-pass run forwards and backwards
    (zero phase), each pass settled on the mean of its first 20 ms, or around the seam when the
    buffer loops. */
void removeDcZeroPhase (Buffer& buffer, double sampleRate, bool loops, const Parallelism& parallelism = {});

/** The largest |x| removeDcZeroPhase read and the largest it wrote. */
struct DcRemoval
{
    float inputPeak, outputPeak;
};

/** removeDcZeroPhase as the finishing runs it: non-finite input counts as 0 if scrub, and a take whose
    input peak stays below minimumPeak is left unfiltered (only scrubbed); also returns both peaks. */
DcRemoval removeDcZeroPhase (Buffer& buffer, double sampleRate, bool loops, float minimumPeak, bool scrub,
                             const Parallelism& parallelism);

/** Narrows the stereo image: width 0 is mono, 1 leaves it unchanged. */
void applyWidth (Buffer& buffer, float width, const Parallelism& parallelism = {});

/** juce::Reverb's network at the buffer's rate over channels 0 and 1 within the buffer's length (with the
    processor flushing denormals in place of its rounding step: within -110 dB of it); room below 0
    picks it from amount; its combs and all-passes may run on the render's threads. before, when
    given, filters the buffer chunk by chunk from its start just ahead of the reverb (on the render's
    threads side by side with it, each stage a chunk behind the one before), and over the whole
    buffer when no reverb runs. A source, when given, is still filling the buffer: the filters and the
    reverb of a stereo buffer follow it chunk by chunk, and otherwise start once it is done. */
void applySpace (Buffer& buffer, float amount, double sampleRate, float room, float damping,
                 const Parallelism& parallelism = {}, const ChunkFilter& before = {}, ChunkSource* source = nullptr);

/** Reverb that may lengthen the buffer by its audible tail (at most 12 s, trimmed near -66 dB). */
void applySpaceWithTail (Buffer& buffer, float amount, double sampleRate, float room, float damping,
                         const Parallelism& parallelism = {});

/** tanh saturation normalised so that full scale stays full scale, run at 4x the rate so that its
    harmonics neither fold back nor overshoot between samples; the same samples for every thread count. */
void applyDrive (Buffer& buffer, float drive, const Parallelism& parallelism = {});

/** The largest absolute level of the signal reconstructed at 4x the rate (the true peak), silence
    around it, or the buffer repeated when it loops. */
float truePeakLevel (const Buffer& buffer, bool loops, const Parallelism& parallelism = {});

/** Samples of a channel the true peak works out as one span. */
constexpr int truePeakSpan = 64;

/** The largest |x| span b of the true peak reads in a channel of n samples: the span's own samples and
    the reconstruction's reach either side, less than a span. */
float truePeakReach (const float* x, int n, bool loops, int b);

/** truePeakLevel given every span's truePeakReach, channel c's span b at reaches[c * spans + b]. */
float truePeakLevel (const Buffer& buffer, bool loops, float samplePeak, const std::vector<float>& reaches,
                     const Parallelism& parallelism);

/** Magnitude-only STFT resynthesis with random phases per channel: a new stereo buffer of n samples,
    the same for every thread count.
    positionAt(p) gives the source centre for the output fraction p; framesToAverage analysis frames
    around it are averaged; voices shift the spectrum by their ratios and add as powers. */
Buffer spectralResynth (const Buffer& monoSource, int n, int order,
                        const std::function<double (double)>& positionAt,
                        const std::vector<Voice>& voices, int framesToAverage, juce::Random& random,
                        const Parallelism& parallelism = {});

/** A stereo buffer of n samples: the source copied, or repeated every source length, each repeat
    crossfaded in from a continuation of the one before (the best-matching point in the source's last
    quarter), so the level holds across the joins. */
Buffer tileToLength (const Buffer& source, int n);

/** Root mean square of count samples of one channel from start, summed in double precision. */
float rmsOf (const Buffer& buffer, int channel, int start, int count);

/** Semitones above the tonic of a scale degree (negative degrees go down octaves). */
int degreeToSemitone (int degree, bool minor);

/** A random index chosen with probability proportional to its weight (uniform if all are 0). */
int weightedPick (const std::vector<float>& weights, juce::Random& random);

/** Adds one transposed, enveloped, panned note of a stereo source into a stereo output. */
void addNote (Buffer& out, const Buffer& source, int start, int sourceLength, bool reverse, double step,
              int outStart, int maxLength, float gain, float pan, double sampleRate, double decaySeconds);

/** count successive nextUnitFloat draws into out, computed in bulk; the generator ends where
    those draws would leave it. */
void drawUnitFloats (juce::Random& random, float* out, int count);

/** One draw as its 32 bits / 2^32 in single precision, limited to 0.9999999 (strictly below 1). */
inline float nextUnitFloat (juce::Random& random)
{
    return juce::jmin ((float) (juce::uint32) random.nextInt() / 4294967296.0f, 0.9999999f);
}
} // namespace tessilo
