// Render speed of the Slicer and the Arp, and of transient detection.
#include "model/ParameterLayout.h"
#include "engines/Engines.h"
#include "engines/Onsets.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{
using namespace tessilo;
constexpr double rate = 48000.0;


/** Decaying noise hits every quarter second with a low sine under them: something to slice and to pitch. */
juce::AudioBuffer<float> hits (int frames, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (2, frames);
    const int period = (int) (0.25 * rate);
    for (int i = 0; i < frames; ++i)
    {
        const float envelope = std::exp (-(float) (i % period) / (0.03f * (float) rate));
        const float tone = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * i / rate);
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, envelope * (random.nextFloat() * 2.0f - 1.0f) * 0.5f + tone);
    }
    return audio;
}

/** A default request with `slots` slots each holding `seconds` of audio. */
RenderRequest benchRequest (int slots, double seconds)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RenderRequest request;
    request.params = defaultParameterValues();
    request.sampleRate = rate;
    request.bpm = 138.0;
    request.seed = 7;
    for (int s = 0; s < slots; ++s)
    {
        auto sample = std::make_shared<Sample>();
        sample->name = "Source " + juce::String (s + 1);
        sample->sampleRate = rate;
        sample->note = (s * 5) % 12;
        sample->audio = hits ((int) (seconds * rate), s + 1);
        request.slots[(size_t) s] = sample;
    }
    return request;
}

void reportRender (benchmark::State& state, const RenderRequest& request, RenderResult (*engine) (const RenderRequest&))
{
    double outputSeconds = 0.0;
    for (auto _ : state)
    {
        auto result = engine (request);
        outputSeconds = result.audio.getNumSamples() / rate;
        benchmark::DoNotOptimize (result.audio.getReadPointer (0));
    }
    struct rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    state.counters["x_realtime"] = benchmark::Counter (outputSeconds * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = (double) usage.ru_maxrss / 1024.0;
}

void BM_SlicerDefault (benchmark::State& state)
{
    auto request = benchRequest (1, 10.0);
    reportRender (state, request, renderSlicer);
}

void BM_SlicerEightSlots64Bars (benchmark::State& state)
{
    auto request = benchRequest (8, 60.0);
    request.params[ids::slcSources] = 255;
    request.params[ids::slcSlice] = (float) state.range (0);
    request.params[ids::slcLength] = 8;
    reportRender (state, request, renderSlicer);
}

void BM_ArpDefault (benchmark::State& state)
{
    auto request = benchRequest (1, 10.0);
    reportRender (state, request, renderArp);
}

void BM_ArpEightSlots64Bars (benchmark::State& state)
{
    auto request = benchRequest (8, 60.0);
    request.params[ids::arpSources] = 255;
    request.params[ids::arpLength] = 8;
    request.params[ids::spaceTail] = (float) state.range (0);
    reportRender (state, request, renderArp);
}

void BM_DetectOnsets60s (benchmark::State& state)
{
    const auto audio = hits ((int) (60.0 * rate), 3);
    for (auto _ : state)
        benchmark::DoNotOptimize (detectOnsets (audio, rate).size());
    state.counters["ns_per_frame"] = benchmark::Counter ((double) audio.getNumSamples() * (double) state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_SlicerDefault)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SlicerEightSlots64Bars)->Arg (2)->Arg (0)->ArgName ("slice")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ArpDefault)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ArpEightSlots64Bars)->Arg (0)->Arg (1)->ArgName ("tail")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DetectOnsets60s)->Unit (benchmark::kMillisecond);
