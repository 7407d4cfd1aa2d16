// What a parallel loop costs beyond its tasks: waking the render's kept helpers against starting
// threads for every loop, for loops as short as the reverb's pipelined steps and shorter.
#include "dsp/ParallelFor.h"
#include <benchmark/benchmark.h>
#include <atomic>

namespace
{
/** range (0) threads run ten tasks of range (1) multiply-adds each; range (2): 1 with kept helpers. */
void loopOverhead (benchmark::State& state)
{
    const int threads = (int) state.range (0), work = (int) state.range (1);
    const auto parallelism = state.range (2) != 0 ? tessilo::withWorkerPool ({ threads }) : tessilo::Parallelism { threads };
    std::atomic<float> sink { 0.0f };
    for (auto _ : state)
        tessilo::parallelFor (10, parallelism, [&] (int i)
        {
            float x = (float) i;
            for (int k = 0; k < work; ++k)
                x = x * 0.9999f + 0.5f;
            sink.store (x, std::memory_order_relaxed);
        });
}
} // namespace

BENCHMARK (loopOverhead)->Name ("ParallelForLoop")->ArgsProduct ({ { 2, 8 }, { 0, 20000 }, { 0, 1 } })
    ->ArgNames ({ "threads", "work", "kept" })->Unit (benchmark::kMicrosecond)->UseRealTime();
