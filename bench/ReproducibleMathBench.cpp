// Impact's own float sin, exp and pow a stretch at a time, against the C library's one at a time,
// over a second of frames at 48 kHz (ns per value).
#include "dsp/ReproducibleMath.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int count = 48000, stretch = 256;

std::vector<float> ramp (float from, float to)
{
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = from + (to - from) * (float) i / (float) count;
    return x;
}

template <typename Many, typename One>
void run (benchmark::State& state, const std::vector<float>& x, Many&& many, One&& one)
{
    std::vector<float> out ((size_t) count);
    for (auto _ : state)
    {
        if (state.range (0) == 0)
            for (int i = 0; i < count; i += stretch)
                many (x.data() + i, out.data() + i, std::min (stretch, count - i));
        else
            for (int i = 0; i < count; ++i)
                out[(size_t) i] = one (x[(size_t) i]);
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["ns/value"] = benchmark::Counter ((double) count / 1.0e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument 0: ours, a stretch at a time; 1: the C library's, one at a time.
void BM_Sine (benchmark::State& state)
{
    run (state, ramp (0.0f, 6.283f), tessilo::reproducibleSines, [] (float v) { return std::sin (v); });
}
BENCHMARK (BM_Sine)->Arg (0)->Arg (1);

void BM_Exp (benchmark::State& state)
{
    run (state, ramp (-20.0f, 0.0f), tessilo::reproducibleExps, [] (float v) { return std::exp (v); });
}
BENCHMARK (BM_Exp)->Arg (0)->Arg (1);

void BM_Pow (benchmark::State& state)
{
    run (state, ramp (1.0f, 0.0f), [] (const float* x, float* out, int n) { tessilo::reproduciblePows (x, 1.9f, out, n); },
         [] (float v) { return std::pow (v, 1.9f); });
}
BENCHMARK (BM_Pow)->Arg (0)->Arg (1);
} // namespace
