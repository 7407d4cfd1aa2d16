/*
 * Spreads the indices of a loop over a worker pool, the caller's or a temporary one, and falls
 * back to a plain loop on the calling thread.
 */
#include "dsp/ParallelFor.h"
#include "dsp/WorkerPool.h"
#include <algorithm>
#include <thread>

namespace tessilo
{
void parallelForWorkers (int count, const Parallelism& parallelism, const std::function<void (int, int)>& task)
{
    // Three items with eight threads use three; a count of 0 gives 0 and runs nothing.
    const int threads = std::min (std::max (1, parallelism.threads), count);
    const auto onThisThread = [&]
    {
        for (int i = 0; i < count; ++i)
            task (i, 0);
    };
    // A loop started from inside a pool task stays on its thread, as worker 0.
    if (threads <= 1 || WorkerPool::inTask())
        return onThisThread();

    if (parallelism.pool != nullptr)
    {
        if (! parallelism.pool->run (count, threads, task))
            onThisThread();
        return;
    }

    // No render's pool: helpers for this loop alone.
    WorkerPool once (threads - 1, parallelism.lowPriority);
    if (! once.run (count, threads, task))
        onThisThread();
}

void parallelFor (int count, const Parallelism& parallelism, const std::function<void (int)>& task)
{
    parallelForWorkers (count, parallelism, [&task] (int i, int) { task (i); });
}

Parallelism withWorkerPool (Parallelism parallelism)
{
    if (parallelism.pool == nullptr && parallelism.threads > 1)
        parallelism.pool = std::make_shared<WorkerPool> (parallelism.threads - 1, parallelism.lowPriority);
    return parallelism;
}

int defaultRenderThreads()
{
    // hardware_concurrency may return 0 when unknown, hence the floor of 1.
    return std::max (1, (int) std::thread::hardware_concurrency() - 1);
}
} // namespace tessilo
