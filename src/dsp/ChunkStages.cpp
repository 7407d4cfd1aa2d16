#include "dsp/ChunkStages.h"
#include <juce_core/juce_core.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
 #include <immintrin.h>
#endif

namespace tessilo
{
namespace
{
struct StageState
{
    std::atomic<int> done { 0 };      // chunks finished
    std::atomic<bool> busy { false }; // a thread is running its next chunk
};

/** A short wait for another thread's work: pauses on x86 while the wait is young, then yields, so
    that a thread of the render the system has set aside (a machine busy with other work) gets the core. */
void pauseBriefly (int waited)
{
   #if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
    if (waited < 256)
    {
        for (int k = 0; k < 16; ++k)
            _mm_pause();
        return;
    }
   #endif
    (void) waited;
    std::this_thread::yield();
}
} // namespace

void runChunkStages (const std::vector<int>& starts, const std::vector<ChunkStage>& stages, ChunkSource* source,
                     const Parallelism& parallelism)
{
    const int chunks = std::max (0, (int) starts.size() - 1);
    const int stageCount = (int) stages.size();
    const auto state = std::make_unique<StageState[]> ((size_t) std::max (1, stageCount));
    std::atomic<bool> ending { false }; // a stop or an exception: no thread takes more work

    const auto ready = [&] (int s, int k)
    {
        for (const auto& wait : stages[(size_t) s].waits)
        {
            const int needed = std::min (k + wait.offset, chunks - 1);
            if (needed >= 0 && state[(size_t) wait.stage].done.load (std::memory_order_acquire) <= needed)
                return false;
        }
        return ! stages[(size_t) s].readsSource || source == nullptr
               || source->finishedSamples() >= (std::int64_t) starts[(size_t) k + 1];
    };

    // Runs stage s's next chunk if it is ready and no other thread has it.
    const auto tryStage = [&] (int s)
    {
        auto& st = state[(size_t) s];
        int k = st.done.load (std::memory_order_acquire);
        if (k >= chunks || st.busy.load (std::memory_order_relaxed) || ! ready (s, k))
            return false;
        bool expected = false;
        if (! st.busy.compare_exchange_strong (expected, true, std::memory_order_acq_rel))
            return false;
        // Another thread may have finished that chunk between the first look and the claim.
        k = st.done.load (std::memory_order_acquire);
        const bool runs = k < chunks && ready (s, k);
        if (runs)
        {
            stages[(size_t) s].run (k);
            st.done.store (k + 1, std::memory_order_release);
        }
        st.busy.store (false, std::memory_order_release);
        return runs;
    };

    const auto finished = [&]
    {
        for (int s = 0; s < stageCount; ++s)
            if (state[(size_t) s].done.load (std::memory_order_acquire) < chunks)
                return false;
        return source == nullptr || source->done();
    };

    const int threads = std::max (1, parallelism.threads);
    parallelForWorkers (threads, parallelism, [&] (int, int worker)
    {
        int waited = 0; // rounds in a row with nothing to do
        while (! ending.load (std::memory_order_relaxed))
        {
            // Helper threads are never asked to exit: the caller's thread looks for the render.
            if (worker == 0 && juce::Thread::currentThreadShouldExit())
            {
                ending = true;
                return;
            }
            bool ran = false;
            try
            {
                for (int s = 0; s < stageCount && ! ran; ++s)
                    ran = tryStage (s);
                if (! ran && source != nullptr)
                    ran = source->work (worker);
            }
            catch (...)
            {
                ending = true;
                throw;
            }
            if (ran)
                waited = 0;
            else
            {
                if (finished())
                    return;
                pauseBriefly (waited++);
            }
        }
    });
}
} // namespace tessilo
