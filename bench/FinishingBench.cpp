// The common finishing of a 64-bar take (111.3 s of stereo at 48 kHz) on one and on eight threads.
#include "dsp/DspToolkit.h"
#include "render/RenderJob.h"
#include <benchmark/benchmark.h>
#include <cmath>

using namespace tessilo;

namespace
{
constexpr double rate = 48000.0;
const int sixtyFourBars = (int) std::lround (256.0 * 60.0 / 138.0 * rate);

/** Noise under a slow swell, on an offset and a 3 Hz drift: what the finishing has to take out. */
const Buffer& take()
{
    static const Buffer audio = []
    {
        juce::Random random (5);
        Buffer b (2, sixtyFourBars);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sixtyFourBars; ++i)
            {
                const double t = i / rate;
                const double swell = 0.5 + 0.4 * std::sin (0.7 * t + ch);
                b.setSample (ch, i, (float) (swell * (2.0 * random.nextFloat() - 1.0) + 0.05 + 0.02 * std::sin (6.0 * juce::MathConstants<double>::pi * t)));
            }
        return b;
    }();
    return audio;
}

/** Puts the take back into a buffer of its size, whose pages are already mapped. */
void refill (Buffer& b)
{
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::copy (b.getWritePointer (ch), take().getReadPointer (ch), sixtyFourBars);
}

void BM_FinishRender64Bars (benchmark::State& state)
{
    RenderRequest request;
    request.sampleRate = rate;
    request.parallelism.threads = (int) state.range (0);
    RenderResult result;
    result.audio = take();
    for (auto _ : state)
    {
        state.PauseTiming();
        refill (result.audio);
        result.error.clear();
        state.ResumeTiming();
        finishRender (result, request);
        benchmark::DoNotOptimize (result.audio.getReadPointer (0));
    }
}
BENCHMARK (BM_FinishRender64Bars)->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_RemoveDc64Bars (benchmark::State& state)
{
    auto b = take();
    for (auto _ : state)
    {
        state.PauseTiming();
        refill (b);
        state.ResumeTiming();
        removeDcZeroPhase (b, rate, false, { (int) state.range (0) });
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
}
BENCHMARK (BM_RemoveDc64Bars)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_TruePeak64Bars (benchmark::State& state)
{
    auto b = take();
    normalisePeak (b, 0.891f);
    for (auto _ : state)
        benchmark::DoNotOptimize (truePeakLevel (b, false, { (int) state.range (0) }));
}
BENCHMARK (BM_TruePeak64Bars)->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
