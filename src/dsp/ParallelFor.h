#pragma once
// Work spread over threads whose result does not depend on how many there are.
#include <functional>
#include <memory>
#include <utility>

namespace tessilo
{
class WorkerPool;

/** How many threads a render may use, whether the helper threads yield to everything else, and the
    helpers kept for the render (none: each loop starts and joins its own). */
struct Parallelism
{
    /** A constructor rather than an aggregate, so that { threads, lowPriority } stays complete. */
    Parallelism (int threadCount = 1, bool yieldToOthers = false, std::shared_ptr<WorkerPool> helpers = {})
        : threads (threadCount), lowPriority (yieldToOthers), pool (std::move (helpers)) {}

    int threads = 1;
    bool lowPriority = false;
    std::shared_ptr<WorkerPool> pool;
};

/** Calls task (i) for every i in [0, count) on up to parallelism.threads threads, the caller's among
    them, and returns when every call has returned. The tasks must write disjoint data, so that the
    result is the same for every thread count. A loop started inside a task runs on that task's thread. */
void parallelFor (int count, const Parallelism& parallelism, const std::function<void (int)>& task);

/** parallelFor whose task also gets the number (0 .. threads - 1) of the thread running it, for
    scratch space of its own; which thread runs a task must not change what it writes. */
void parallelForWorkers (int count, const Parallelism& parallelism, const std::function<void (int, int)>& task);

/** parallelism with threads - 1 helper threads started now and kept until its last copy goes: for
    one render's many loops. Unchanged when it has a pool already or one thread. */
Parallelism withWorkerPool (Parallelism parallelism);

/** The helper threads a render on this machine gets by default: one core left free. */
int defaultRenderThreads();
} // namespace tessilo
