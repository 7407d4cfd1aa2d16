#include "dsp/WorkerPool.h"
#include <algorithm>
#include <system_error>
#include <utility>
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

// Set while this thread runs a pool's task: a loop started from there runs on this thread alone, so
// that no task ever waits for helpers that are all busy waiting themselves.
thread_local bool inPoolTask = false;

struct InPoolTask
{
    InPoolTask() { inPoolTask = true; }
    ~InPoolTask() { inPoolTask = false; }
};
} // namespace

WorkerPool::WorkerPool (int helperThreads, bool lowPriority) : lowered (lowPriority)
{
    helpers.reserve ((size_t) std::max (0, helperThreads));
    try
    {
        for (int h = 0; h < helperThreads; ++h)
            helpers.emplace_back ([this] { helperLoop(); });
    }
    catch (const std::system_error&)
    {
        // The threads that did start serve; the caller's own thread always works too.
    }
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& helper : helpers)
        helper.join();
}

void WorkerPool::helperLoop()
{
    if (lowered)
        lowerThisThreadsPriority();
    std::uint64_t joined = 0;
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        wake.wait (lock, [&] { return stopping || (generation != joined && freeSlots > 0); });
        if (stopping)
            return;
        joined = generation;
        const int worker = nextWorker++;
        --freeSlots;
        ++active;
        lock.unlock();
        work (worker);
        lock.lock();
        if (--active == 0)
            finished.notify_one();
    }
}

void WorkerPool::work (int worker)
{
    const InPoolTask scope;
    try
    {
        // Each thread takes the next index until none is left; which thread runs a task never matters.
        for (int i = next.fetch_add (1, std::memory_order_relaxed); i < count; i = next.fetch_add (1, std::memory_order_relaxed))
            (*task) (i, worker);
    }
    catch (...)
    {
        next.store (count, std::memory_order_relaxed); // the others take no new index
        const std::lock_guard<std::mutex> lock (mutex);
        if (error == nullptr)
            error = std::current_exception();
    }
}

bool WorkerPool::inTask()
{
    return inPoolTask;
}

bool WorkerPool::run (int taskCount, int threads, const std::function<void (int, int)>& loopTask)
{
    if (inPoolTask)
        return false;
    std::unique_lock<std::mutex> owner (loopOwner, std::try_to_lock);
    if (! owner.owns_lock())
        return false;

    const int wanted = std::clamp (std::min (threads, taskCount) - 1, 0, helperCount());
    {
        const std::lock_guard<std::mutex> lock (mutex);
        task = &loopTask;
        count = taskCount;
        next.store (0, std::memory_order_relaxed);
        nextWorker = 1;
        freeSlots = wanted;
        ++generation;
    }
    if (wanted == helperCount())
        wake.notify_all();
    else
        for (int h = 0; h < wanted; ++h)
            wake.notify_one();

    work (0);

    std::unique_lock<std::mutex> lock (mutex);
    freeSlots = 0; // a helper that wakes late finds nothing to join
    finished.wait (lock, [this] { return active == 0; });
    task = nullptr;
    if (auto thrown = std::exchange (error, nullptr))
    {
        lock.unlock();
        std::rethrow_exception (thrown);
    }
    return true;
}
} // namespace tessilo
