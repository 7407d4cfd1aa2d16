// Speed of the DSP blocks at 48 kHz, reported as ns per output sample.
#include "dsp/DspToolkit.h"
#include "dsp/SpectralResynthesis.h"
#include "dsp/BlockReverb.h"
#include <benchmark/benchmark.h>
#include <algorithm>

using namespace tessilo;

namespace
{
constexpr double rate = 48000.0;

Buffer noiseBuffer (int channels, int length)
{
    juce::Random random (11);
    Buffer b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

/** Adds "ns/sample": wall time per output sample of one iteration. */
void reportPerSample (benchmark::State& state, double samplesPerIteration)
{
    state.counters["ns/sample"] = benchmark::Counter (samplesPerIteration / 1.0e9,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

/** Stretch-like use: one analysis frame per hop, reading position moving through the source. */
void runStretch (benchmark::State& state, int order, int n)
{
    const auto source = noiseBuffer (1, (int) (30 * rate));
    const auto length = (double) source.getNumSamples();
    const std::vector<Voice> voices { Voice { 1.0, 1.0f }, Voice { 2.0, 0.5f } };
    for (auto _ : state)
    {
        juce::Random random (3);
        auto out = spectralResynth (source, n, order, [length] (double p) { return p * length; }, voices, 1, random);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportPerSample (state, n);
}

void BM_SpectralResynth (benchmark::State& state)
{
    runStretch (state, (int) state.range (0), (int) (10 * rate));
}
BENCHMARK (BM_SpectralResynth)->DenseRange (11, 15)->Unit (benchmark::kMillisecond);

// Impact's noise layer: four analyses averaged a frame, 3.48 s from a 10 s source, the read held at
// the source's start for the first half (as at position 0) or moving throughout.
void BM_SpectralResynthNoiseLayer (benchmark::State& state)
{
    const auto source = noiseBuffer (1, (int) (10 * rate));
    const bool held = state.range (0) != 0;
    const auto positionAt = [held] (double x) { return held ? std::max (0.0, (x - 0.5) * 48000.0) : x * 48000.0; };
    const int n = (int) (3.48 * rate);
    for (auto _ : state)
    {
        juce::Random random (3);
        auto out = spectralResynth (source, n, 11, positionAt, { Voice { 1.0, 1.0f } }, 4, random);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_SpectralResynthNoiseLayer)->ArgName ("heldAtStart")->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

// The heaviest render: Stretch at order 15 over 64 bars at 138 bpm (256 beats).
void BM_SpectralResynthStretch64Bars (benchmark::State& state)
{
    runStretch (state, 15, (int) std::lround (256.0 * 60.0 / 138.0 * rate));
}
BENCHMARK (BM_SpectralResynthStretch64Bars)->Unit (benchmark::kMillisecond)->Iterations (3);

// One frame's random phases at order 15: 16 383 draws from the generator.
void BM_DrawUnitFloatsFrame (benchmark::State& state)
{
    std::vector<float> phases (16383);
    juce::Random random (5);
    for (auto _ : state)
    {
        drawUnitFloats (random, phases.data(), (int) phases.size());
        benchmark::DoNotOptimize (phases.data());
    }
    reportPerSample (state, (double) phases.size());
}
BENCHMARK (BM_DrawUnitFloatsFrame)->Unit (benchmark::kMicrosecond);

// The transforms themselves, as spectralResynth uses them: one forward, one inverse.
void BM_FftForwardReal (benchmark::State& state)
{
    SpectralFrame frame ((int) state.range (0));
    const auto input = noiseBuffer (1, frame.size);
    std::copy (input.getReadPointer (0), input.getReadPointer (0) + frame.size, frame.time.data());
    for (auto _ : state)
    {
        frame.fft.forward (frame.time.data(), frame.bins.data());
        benchmark::DoNotOptimize (frame.bins.data());
    }
}
BENCHMARK (BM_FftForwardReal)->Arg (11)->Arg (15)->Unit (benchmark::kMicrosecond);

void BM_FftInverseReal (benchmark::State& state)
{
    SpectralFrame frame ((int) state.range (0));
    const auto input = noiseBuffer (1, frame.size + 2);
    for (auto _ : state)
    {
        // The inverse uses up its input, so every run starts from the same spectrum.
        std::copy (input.getReadPointer (0), input.getReadPointer (0) + frame.size + 2, frame.bins.data());
        frame.fft.inverseUnscaled (frame.bins.data(), frame.time.data());
        benchmark::DoNotOptimize (frame.time.data());
    }
}
BENCHMARK (BM_FftInverseReal)->Arg (11)->Arg (15)->Unit (benchmark::kMicrosecond);

void BM_FftPairOrder15 (benchmark::State& state)
{
    SpectralFrame frame (15);
    const auto input = noiseBuffer (1, frame.size);
    for (auto _ : state)
    {
        std::copy (input.getReadPointer (0), input.getReadPointer (0) + frame.size, frame.time.data());
        frame.fft.forward (frame.time.data(), frame.bins.data());
        frame.fft.inverseUnscaled (frame.bins.data(), frame.time.data());
        benchmark::DoNotOptimize (frame.time.data());
    }
}
BENCHMARK (BM_FftPairOrder15)->Unit (benchmark::kMicrosecond);

void BM_ApplySpaceWithTail60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    for (auto _ : state)
    {
        auto b = input;
        applySpaceWithTail (b, 0.6f, rate, -1.0f, 0.45f, { (int) state.range (0) });
        benchmark::DoNotOptimize (b.getReadPointer (0));
        state.counters["tail s"] = (b.getNumSamples() - input.getNumSamples()) / rate;
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_ApplySpaceWithTail60s)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

// Texture's default attack and release over 60 s: quarter-sine gains on 30 % of the take.
void BM_ApplyFades60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    auto b = input;
    const int n = input.getNumSamples();
    for (auto _ : state)
    {
        applyFades (b, n / 8, (int) (0.175 * n));
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_ApplyFades60s)->Unit (benchmark::kMillisecond);

void BM_ApplyTone60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    auto b = input;
    for (auto _ : state)
    {
        applyTone (b, -0.6f, rate);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_ApplyTone60s)->Unit (benchmark::kMillisecond);

/** The tone's high-pass side, whose stages' output also needs the band. */
void BM_ApplyToneHighPass60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    auto b = input;
    for (auto _ : state)
    {
        applyTone (b, 0.6f, rate);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_ApplyToneHighPass60s)->Unit (benchmark::kMillisecond);

void BM_ApplySweepFilter60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    auto b = input;
    for (auto _ : state)
    {
        applySweepFilter (b, FilterType::lowPass, rate, 0.9f, [] (double p) { return 18000.0 * std::pow (2.0, -5.5 * p); });
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_ApplySweepFilter60s)->Unit (benchmark::kMillisecond);

// The finish of a 64-bar texture: the movement and tone filter each chunk just ahead of the reverb,
// on range (0) threads kept for the whole run, as a render keeps them.
void BM_SpaceAfterSweepAndTone64Bars (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (111.3 * rate));
    const auto parallelism = withWorkerPool (Parallelism { (int) state.range (0) });
    auto cutoff = [] (double p) { return 18000.0 * std::pow (2.0, -5.5 * p); };
    for (auto _ : state)
    {
        auto b = input;
        applySpace (b, 0.4f, rate, -1.0f, 0.45f, parallelism,
                    sweepThenToneInChunks (b, FilterType::lowPass, rate, 0.9f, cutoff, -0.2f, parallelism));
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_SpaceAfterSweepAndTone64Bars)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// Stretch's resynthesis (size 1, 64 bars) and then its finish (range 1 = 0), against the finish
// following the resynthesis chunk by chunk while it is made (1), on range (0) kept threads.
void BM_SpaceFollowingResynthesis64Bars (benchmark::State& state)
{
    const auto mono = noiseBuffer (1, (int) (10 * rate));
    const int n = (int) (111.3 * rate);
    const auto parallelism = withWorkerPool (Parallelism { (int) state.range (0) });
    const bool following = state.range (1) != 0;
    auto cutoff = [] (double p) { return 18000.0 * std::pow (2.0, -5.5 * p); };
    auto position = [] (double p) { return 1000.0 + 400000.0 * p; };
    for (auto _ : state)
    {
        juce::Random random (1);
        SpectralResynthesis resynthesis (mono, n, 15, position, { Voice {} }, 1, random, parallelism.threads);
        auto& b = resynthesis.output();
        if (! following)
            runChunkStages ({}, {}, &resynthesis, parallelism);
        applySpace (b, 0.4f, rate, -1.0f, 0.45f, parallelism,
                    sweepThenToneInChunks (b, FilterType::lowPass, rate, 0.9f, cutoff, -0.2f, parallelism),
                    following ? &resynthesis : nullptr);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_SpaceFollowingResynthesis64Bars)->ArgsProduct ({ { 1, 2, 4, 8 }, { 0, 1 } })->ArgNames ({ "threads", "following" })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// Texture's movement and tone: two passes (range 0) against one (1).
void BM_SweepThenTone60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    auto b = input;
    auto cutoff = [] (double p) { return 18000.0 * std::pow (2.0, -5.5 * p); };
    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            applySweepFilter (b, FilterType::lowPass, rate, 0.9f, cutoff);
            applyTone (b, -0.2f, rate);
        }
        else
            applySweepThenTone (b, FilterType::lowPass, rate, 0.9f, cutoff, -0.2f);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_SweepThenTone60s)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_ResampleSemitoneUp60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    int outLength = 0;
    for (auto _ : state)
    {
        auto out = resample (input, 1.0594630943592953);
        outLength = out.getNumSamples();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportPerSample (state, outLength);
}
BENCHMARK (BM_ResampleSemitoneUp60s)->Unit (benchmark::kMillisecond);

// A step below 1 keeps the 4-point cubic read.
void BM_ResampleSemitoneDown60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    int outLength = 0;
    for (auto _ : state)
    {
        auto out = resample (input, 1.0 / 1.0594630943592953);
        outLength = out.getNumSamples();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportPerSample (state, outLength);
}
BENCHMARK (BM_ResampleSemitoneDown60s)->Unit (benchmark::kMillisecond);

// Laying a read's kernel out for a new step, as every detuned grain does: the argument is the step in
// millionths (just above 1, a semitone up, an octave up); two steps alternate so that none is kept.
void BM_StepReaderSetStep (benchmark::State& state)
{
    const double step = (double) state.range (0) * 1.0e-6;
    StepReader reader;
    bool other = false;
    for (auto _ : state)
    {
        reader.setStep (other ? step : step * (1.0 + 1.0e-9));
        other = ! other;
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_StepReaderSetStep)->Arg (1001000)->Arg (1059463)->Arg (2000000)->Unit (benchmark::kMicrosecond);

// A grain's read: both channels at one constant step, a run at a time, as the Grains and the notes
// read. The argument is the step in millionths: just above 1 (a detuned grain), an octave up, and
// just below 1 (the cubic read).
void BM_StepReaderPair (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (10 * rate));
    const double step = (double) state.range (0) * 1.0e-6;
    const int count = (int) ((input.getNumSamples() - 64) / step);
    std::vector<float> left ((size_t) count), right ((size_t) count);
    StepReader reader;
    for (auto _ : state)
    {
        reader.setStep (step);
        reader.readPair (input.getReadPointer (0), input.getReadPointer (1), input.getNumSamples(), 32.0, 0, count,
                         left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    reportPerSample (state, count);
}
BENCHMARK (BM_StepReaderPair)->Arg (1003000)->Arg (2000000)->Arg (997000)->Unit (benchmark::kMillisecond);

// The drive runs at 4x the rate.
void BM_ApplyDrive60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    for (auto _ : state)
    {
        auto b = input;
        applyDrive (b, 0.5f);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_ApplyDrive60s)->Unit (benchmark::kMillisecond);

// The finishing's two whole-take passes: the DC high-pass and the true-peak reading.
void BM_FinishingPasses60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    for (auto _ : state)
    {
        auto b = input;
        removeDcZeroPhase (b, rate, false);
        benchmark::DoNotOptimize (truePeakLevel (b, false));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_FinishingPasses60s)->Unit (benchmark::kMillisecond);

// The finishing's passes alone: the DC high-pass, then the true peak on one and on two threads.
void BM_RemoveDc60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    for (auto _ : state)
    {
        auto b = input;
        removeDcZeroPhase (b, rate, false, { (int) state.range (0) });
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_RemoveDc60s)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

void BM_TruePeak60s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (60 * rate));
    for (auto _ : state)
        benchmark::DoNotOptimize (truePeakLevel (input, false, { (int) state.range (0) }));
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_TruePeak60s)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace

/** The reverb alone over 10 s of stereo: juce::Reverb (range 0) against the block reverb (1), and the
    block reverb with its two channels on two threads (2). */
void BM_Reverb10s (benchmark::State& state)
{
    const auto input = noiseBuffer (2, (int) (10 * rate));
    juce::Reverb::Parameters p;
    p.roomSize = 0.8f;
    p.wetLevel = 0.3f;
    for (auto _ : state)
    {
        auto b = input;
        if (state.range (0) == 0)
        {
            juce::Reverb reverb;
            reverb.setParameters (p);
            reverb.setSampleRate (rate);
            reverb.processStereo (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples());
        }
        else
        {
            BlockReverb reverb (p, rate);
            reverb.processStereo (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples(), { (int) state.range (0) });
        }
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    reportPerSample (state, input.getNumSamples());
}
BENCHMARK (BM_Reverb10s)->Arg (0)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();
