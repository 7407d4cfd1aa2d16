// Morph (each mode) and Impact (each type) render time at the default length and at 64 bars, from
// 10 s sources at 48 kHz, as a multiple of real time. Peak memory is the process's maximum resident
// size, so read it from a run filtered to one case (--benchmark_filter=...).
#include "model/ParameterLayout.h"
#include "engines/Engines.h"
#include "engines/MorphModes.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <chrono>
#include <cmath>

namespace ids = tessilo::ids;

namespace
{
constexpr double rate = 48000.0;
// Values for the length parameter, not counts of samples or bars: -1 tells the cases below to
// leave the parameter at its default, and 8 is the setting written for the 64-bar renders.
constexpr int defaultLength = -1, sixtyFourBars = 8;

// Ten seconds of stereo: a decaying, retriggered tone over noise (noisy = louder noise in bursts).
tessilo::SamplePtr tenSecondSource (bool noisy)
{
    auto sample = std::make_shared<tessilo::Sample>();
    sample->name = noisy ? "Noise" : "Tone";
    sample->sampleRate = rate;
    const int n = (int) (10 * rate);
    // Resizing leaves the samples undefined, so the loops below have to write all n of them in
    // both channels.
    sample->audio.setSize (2, n);
    // Fixed seeds give the same material in every run, and two different ones keep the noise in
    // the two sources from being identical.
    juce::Random random (noisy ? 5 : 7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            // beat restarts at 0 every half second and so retriggers the decay: at t = 1.3 s it is
            // 0.3, where the envelope is exp(-1.2), about 0.30, and the tone peaks near 0.12.
            const double t = i / rate, beat = std::fmod (t, 0.5);
            // The right channel sounds at 221 Hz against 220 on the left, so the two channels are
            // not copies of each other.
            const double tone = 0.4 * std::exp (-4.0 * beat) * std::sin (juce::MathConstants<double>::twoPi * (220.0 + c) * t);
            // The centred draw lies within 0.5 of zero. The noisy source therefore has hiss up to
            // 0.4 for the first 250 ms of each half second and 0.025 for the rest, while the tone
            // source has a steady 0.05. With the tone added, both sources stay below 0.5.
            const double hiss = (random.nextDouble() - 0.5) * (noisy ? (beat < 0.25 ? 0.8 : 0.05) : 0.1);
            sample->audio.setSample (c, i, (float) ((noisy ? 0.2 : 1.0) * tone + hiss));
        }
    return sample;
}

// Callers change the returned request's parameters for their own case, so each case starts again
// from the defaults.
tessilo::RenderRequest benchRequest()
{
    // Built on the first call and reused by later ones. The cases call this before their timed
    // loop, so making the sources is not part of any measured time.
    static const auto params = tessilo::defaultParameterValues();
    static const auto tone = tenSecondSource (false), noisy = tenSecondSource (true);
    tessilo::RenderRequest request;
    request.params = params;
    request.sampleRate = rate;
    request.slots[0] = tone;
    request.slots[1] = noisy;
    // With one seed for all cases, repeated runs ask for the same render.
    request.seed = 99;
    return request;
}

void report (benchmark::State& state, double seconds)
{
    state.counters["audioSeconds"] = seconds;
    // The library multiplies this by the iteration count and divides by the measured time: 8 s of
    // audio rendered 4 times in 2 s reads 16. That time is CPU time, since the cases reporting
    // here do not ask for real time.
    state.counters["xRealTime"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 524288 becomes 512. It is a high-water mark and does not
    // fall when a render's buffers are freed.
    state.counters["peakRssMB"] = (double) usage.ru_maxrss / 1024.0;
}

// A negative length or detail keeps the default value. The request is complete before the loop, so
// an iteration times the render and the release of its result.
void morphCase (benchmark::State& state, int mode, int length, float detail)
{
    auto request = benchRequest();
    request.params[ids::morMode] = (float) mode;
    if (length >= 0)
        request.params[ids::morLength] = (float) length;
    // Zero has to pass this test, because Detail 0 is a setting of its own, used by
    // SmearDetail0_64Bars.
    if (detail >= 0.0f)
        request.params[ids::morDetail] = detail;
    for (auto _ : state)
    {
        auto result = tessilo::renderMorph (request);
        benchmark::DoNotOptimize (result.audio.getReadPointer (0));
    }
    // The length is asked of the request after the overrides, so the real-time figure follows the
    // length parameter in force.
    report (state, request.lengthSamples (ids::morLength) / rate);
}

// Works as morphCase does, but through Impact's own type and length parameters.
void impactCase (benchmark::State& state, int type, int length)
{
    auto request = benchRequest();
    request.params[ids::impType] = (float) type;
    if (length >= 0)
        request.params[ids::impLength] = (float) length;
    for (auto _ : state)
    {
        auto result = tessilo::renderImpact (request);
        benchmark::DoNotOptimize (result.audio.getReadPointer (0));
    }
    report (state, request.lengthSamples (ids::impLength) / rate);
}

// One Morph mode's work buffer alone, from the two sources tiled to the length, without the finishing
// chain: the engine's own share of the render (Gate's figure includes copying its two inputs).
void morphModeAlone (benchmark::State& state, int mode, int length)
{
    auto request = benchRequest();
    if (length >= 0)
        request.params[ids::morLength] = (float) length;
    // Read only after the length has been set, as both tiled inputs and the reported seconds
    // depend on it.
    const int w = request.lengthSamples (ids::morLength);
    const auto a = tessilo::tileToLength (request.slots[0]->audio, w);
    const auto b = tessilo::tileToLength (request.slots[1]->audio, w);
    const tessilo::MorphShape shape { request.param (ids::morAmount), request.param (ids::morSweep), request.param (ids::morDetail) };
    for (auto _ : state)
    {
        // Declared inside the loop, so each iteration also pays for allocating and freeing its
        // output.
        tessilo::Buffer out;
        // The numbers match those morphCase writes to the mode parameter; 3, Smear, arrives
        // through the default branch.
        switch (mode)
        {
            case 0: out = tessilo::morphImprint (a, b, shape, rate); break;
            case 1: out = tessilo::morphBlend (a, b, shape); break;
            case 2: out = tessilo::morphGate (a, b, shape, rate); break;
            default: out = tessilo::morphSmear (a, b, shape, rate); break;
        }
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    report (state, w / rate);
}

// Direct convolution with the 1.5 s impulse of Smear at Detail 0, over a short stretch; the counter
// extrapolates it to both channels of a 64-bar render for comparison with SmearDetail0_64Bars.
void directSmearEstimate (benchmark::State& state)
{
    // 72000 taps for 2048 outputs make about 147 million multiply-adds an iteration, enough to
    // time without convolving a whole render.
    const int taps = (int) (1.5 * rate), outputs = 2048;
    const auto request = benchRequest();
    const auto& source = request.slots[0]->audio;
    std::vector<float> impulse ((size_t) taps);
    // The product with -4.0 comes first, so the division is in floating point. The gain falls from
    // 1 at the first tap to about 0.018 at the last.
    for (int k = 0; k < taps; ++k)
        impulse[(size_t) k] = request.slots[1]->audio.getSample (0, k) * (float) std::exp (-4.0 * k / taps);
    const float* x = source.getReadPointer (0);
    std::vector<float> y ((size_t) outputs);
    // Sums wall time over all iterations, because the extrapolation below needs a figure in
    // seconds within the function.
    double elapsed = 0.0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < outputs; ++i)
        {
            // k runs from 72000 to 74047, so k - j stays between 1 and 74047, well inside the
            // 480000 samples of the source.
            const int k = taps + i; // every tap lies inside the source
            float sum = 0.0f;
            for (int j = 0; j < taps; ++j)
                sum += x[k - j] * impulse[(size_t) j];
            y[(size_t) i] = sum;
        }
        benchmark::DoNotOptimize (y.data());
        elapsed += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    }
    // A copy, as request is const; it serves only to turn the 64-bar setting into a sample count.
    auto sixtyFour = request;
    sixtyFour.params[ids::morLength] = (float) sixtyFourBars;
    const double renderOutputs = 2.0 * sixtyFour.lengthSamples (ids::morLength);
    // Mean time per iteration, then per output, times the outputs of the full render: 0.1 s an
    // iteration is about 49 µs an output, or some 490 s for ten million outputs.
    state.counters["secondsFor64Bars"] = elapsed / (double) state.iterations() / outputs * renderOutputs;
}
} // namespace

BENCHMARK_CAPTURE (morphCase, ImprintDefault, 0, defaultLength, -1.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphCase, BlendDefault, 1, defaultLength, -1.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphCase, GateDefault, 2, defaultLength, -1.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphCase, SmearDefault, 3, defaultLength, -1.0f)->Unit (benchmark::kMillisecond);
// One iteration is fixed for the long renders; otherwise the library picks the count itself to
// reach its minimum time.
BENCHMARK_CAPTURE (morphCase, Imprint64Bars, 0, sixtyFourBars, -1.0f)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (morphCase, Blend64Bars, 1, sixtyFourBars, -1.0f)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (morphCase, Gate64Bars, 2, sixtyFourBars, -1.0f)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (morphCase, Smear64Bars, 3, sixtyFourBars, -1.0f)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (morphCase, SmearDetail0_64Bars, 3, sixtyFourBars, 0.0f)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (directSmearEstimate)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphModeAlone, Imprint, 0, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphModeAlone, Blend, 1, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphModeAlone, Gate, 2, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphModeAlone, Smear, 3, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (morphModeAlone, Gate64Bars, 2, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_CAPTURE (impactCase, DownlifterDefault, 0, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, ReverseSwellDefault, 1, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, BoomDefault, 2, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, WhooshUpDefault, 3, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, WhooshDownDefault, 4, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, SubDropDefault, 5, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, FilterUpDefault, 6, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, FilterDownDefault, 7, defaultLength)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (impactCase, Downlifter64Bars, 0, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, ReverseSwell64Bars, 1, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, Boom64Bars, 2, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, WhooshUp64Bars, 3, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, WhooshDown64Bars, 4, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, SubDrop64Bars, 5, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, FilterUp64Bars, 6, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (impactCase, FilterDown64Bars, 7, sixtyFourBars)->Unit (benchmark::kMillisecond)->Iterations (1);
