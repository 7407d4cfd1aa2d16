#pragma once
// Work spread over threads whose result does not depend on how many there are.
#include <functional>

namespace tessilo
{
/** How many threads a render may use, and whether the helper threads yield to everything else. */
struct Parallelism
{
    int threads = 1;
    bool lowPriority = false;
};

/** Calls task (i) for every i in [0, count) on up to parallelism.threads threads, the caller's among
    them, and returns when every call has returned. The tasks must write disjoint data, so that the
    result is the same for every thread count. */
void parallelFor (int count, const Parallelism& parallelism, const std::function<void (int)>& task);

/** parallelFor whose task also gets the number (0 .. threads - 1) of the thread running it, for
    scratch space of its own; which thread runs a task must not change what it writes. */
void parallelForWorkers (int count, const Parallelism& parallelism, const std::function<void (int, int)>& task);

/** The helper threads a render on this machine gets by default: one core left free. */
int defaultRenderThreads();
} // namespace tessilo
