#include "dsp/ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#if defined(__linux__)
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace tessilo
{
namespace
{
/** Makes the calling thread yield to normal work: on Linux a thread has a nice value of its own. */
void lowerThisThreadsPriority()
{
   #if defined(__linux__)
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 10);
   #endif
}
} // namespace

void parallelForWorkers (int count, const Parallelism& parallelism, const std::function<void (int, int)>& task)
{
    const int threads = std::min (std::max (1, parallelism.threads), count);
    if (threads <= 1)
    {
        for (int i = 0; i < count; ++i)
            task (i, 0);
        return;
    }

    // Each thread takes the next index until none is left; which thread runs a task never matters.
    std::atomic<int> next { 0 };
    auto work = [&] (int worker)
    {
        for (int i = next++; i < count; i = next++)
            task (i, worker);
    };

    std::vector<std::thread> helpers;
    helpers.reserve ((size_t) threads - 1);
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back ([&, t, low = parallelism.lowPriority]
        {
            if (low)
                lowerThisThreadsPriority();
            work (t);
        });
    work (0);
    for (auto& helper : helpers)
        helper.join();
}

void parallelFor (int count, const Parallelism& parallelism, const std::function<void (int)>& task)
{
    parallelForWorkers (count, parallelism, [&task] (int i, int) { task (i); });
}

int defaultRenderThreads()
{
    return std::max (1, (int) std::thread::hardware_concurrency() - 1);
}
} // namespace tessilo
