// Texture render time per mode, as a multiple of real time. Peak memory is the process's maximum
// resident size, so read it from a run filtered to one case (--benchmark_filter=...).
#include "model/ParameterLayout.h"
#include "engines/Engines.h"
#include "dsp/SpectralFrame.h"
#include "render/RenderJob.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <chrono>
#include <cmath>

namespace ids = tessilo::ids;

namespace
{
constexpr double rate = 48000.0;

// Ten seconds of a stereo pad-like source: a few partials over a little noise.
tessilo::SamplePtr tenSecondSource()
{
    auto sample = std::make_shared<tessilo::Sample>();
    sample->name = "Bench";
    sample->sampleRate = rate;
    const int n = (int) (10 * rate);
    sample->audio.setSize (2, n);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const double v = 0.3 * std::sin (2 * juce::MathConstants<double>::pi * 220.0 * t)
                             + 0.2 * std::sin (2 * juce::MathConstants<double>::pi * (330.0 + c) * t)
                             + 0.1 * (random.nextDouble() - 0.5);
            sample->audio.setSample (c, i, (float) v);
        }
    return sample;
}

tessilo::RenderRequest benchRequest (int mode, int length, float size, float density)
{
    static const auto params = tessilo::defaultParameterValues();
    static const auto source = tenSecondSource();
    tessilo::RenderRequest request;
    request.params = params;
    request.sampleRate = rate;
    request.params[ids::texMode] = (float) mode;
    request.params[ids::texLength] = (float) length;
    if (size >= 0.0f)
        request.params[ids::texSize] = size;
    if (density >= 0.0f)
        request.params[ids::texDensity] = density;
    request.slots[0] = source;
    request.seed = 99;
    return request;
}

void renderCase (benchmark::State& state, int mode, int length, float size, float density)
{
    const auto request = benchRequest (mode, length, size, density);
    const double seconds = request.lengthSamples (ids::texLength) / rate;
    for (auto _ : state)
    {
        auto result = tessilo::renderTexture (request);
        benchmark::DoNotOptimize (result.audio.getReadPointer (0));
    }
    state.counters["audioSeconds"] = seconds;
    // Rendered seconds per second of wall time: the multiple of real time.
    state.counters["xRealTime"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    state.counters["peakRssMB"] = (double) usage.ru_maxrss / 1024.0;
}

constexpr int fourBars = 4, sixtyFourBars = 8;
constexpr float keep = -1.0f;
} // namespace

BENCHMARK_CAPTURE (renderCase, GrainsDefault4Bars, 0, fourBars, keep, keep)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderCase, FreezeDefault4Bars, 1, fourBars, keep, keep)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderCase, StretchDefault4Bars, 2, fourBars, keep, keep)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderCase, GrainsDensity1Size1_64Bars, 0, sixtyFourBars, 1.0f, 1.0f)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (renderCase, FreezeSize1_64Bars, 1, sixtyFourBars, 1.0f, keep)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (renderCase, StretchSize1_64Bars, 2, sixtyFourBars, 1.0f, keep)
    ->Unit (benchmark::kMillisecond)->Iterations (1);

namespace
{
/** The transforms alone of StretchSize1_64Bars, with the same plans: per frame one forward
    (the analysis) and one inverse per channel, each inverse from a fresh spectrum. Only the transforms
    are timed, not the copies that give each inverse its fresh spectrum (the inverse overwrites its
    input). Set beside that render, this is how much of it the FFTs are. */
void stretchFftsAlone (benchmark::State& state)
{
    const auto request = benchRequest (2, sixtyFourBars, 1.0f, keep);
    const int order = 15, n = request.lengthSamples (ids::texLength);
    tessilo::SpectralFrame frame (order);
    const int frames = n / (frame.size / 4) + 5; // as spectralResynth places them
    tessilo::FftBuffer spectrum ((size_t) frame.size + 2), out ((size_t) frame.size);
    juce::Random random (5);
    for (int i = 0; i < frame.size; ++i)
        frame.time[(size_t) i] = random.nextFloat() - 0.5f;
    frame.fft.forward (frame.time.data(), spectrum.data());
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        Clock::duration transforms {};
        for (int f = 0; f < frames; ++f)
        {
            auto start = Clock::now();
            frame.fft.forward (frame.time.data(), frame.bins.data());
            transforms += Clock::now() - start;
            for (int c = 0; c < 2; ++c)
            {
                std::copy (spectrum.data(), spectrum.data() + spectrum.size(), frame.bins.data());
                start = Clock::now();
                frame.fft.inverseUnscaled (frame.bins.data(), out.data());
                transforms += Clock::now() - start;
            }
            benchmark::DoNotOptimize (out.data());
        }
        state.SetIterationTime (std::chrono::duration<double> (transforms).count());
    }
    state.counters["ffts"] = 3.0 * frames;
}

/** The whole job of StretchSize1_64Bars as the plug-in and the renderer run it: engine and the
    common finishing, without the file. */
void stretchFinished (benchmark::State& state)
{
    tessilo::RenderJob job;
    job.request = benchRequest (2, sixtyFourBars, 1.0f, keep);
    job.writeFile = false;
    for (auto _ : state)
    {
        auto outcome = tessilo::runRenderJob (job);
        benchmark::DoNotOptimize (outcome.result.audio.getReadPointer (0));
    }
}
} // namespace

BENCHMARK (stretchFftsAlone)->Name ("renderCase/StretchSize1_64BarsFftsAlone")->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();
BENCHMARK (stretchFinished)->Name ("renderCase/StretchSize1_64BarsFinished")->Unit (benchmark::kMillisecond)->Iterations (1);

namespace
{
/** The heaviest Grains and Stretch over 64 bars on range (1) threads: the scaling of a long render. */
void threadScaling (benchmark::State& state)
{
    auto request = benchRequest ((int) state.range (0), sixtyFourBars, 1.0f, 1.0f);
    request.parallelism.threads = (int) state.range (1);
    const double seconds = request.lengthSamples (ids::texLength) / rate;
    for (auto _ : state)
    {
        // The helper threads live for one render, as a render job keeps them.
        auto pooled = request;
        pooled.parallelism = tessilo::withWorkerPool (request.parallelism);
        auto result = tessilo::renderTexture (pooled);
        benchmark::DoNotOptimize (result.audio.getReadPointer (0));
    }
    state.counters["threads"] = (double) state.range (1);
    state.counters["xRealTime"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (threadScaling)->Name ("Threads64Bars")->ArgsProduct ({ { 0, 2 }, { 1, 2, 4, 8 } })
    ->ArgNames ({ "mode", "threads" })->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
