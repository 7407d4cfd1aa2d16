#include "dsp/WorkerPool.h"
#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
 #include <immintrin.h>
#endif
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

/** Spins up to a few tens of microseconds until done() holds, and says whether it did: the loops of
    a render often follow one another closely, and a thread still awake takes a loop without the
    kernel waking it; past that it sleeps, so an idle render costs nothing. */
template <typename Done>
bool spinUntil (Done&& done)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto spinFor = std::chrono::microseconds (50);
    const auto start = Clock::now();
    for (int k = 1;; ++k)
    {
        if (done())
            return true;
       #if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
        _mm_pause();
       #else
        std::this_thread::yield();
       #endif
        if (k % 64 == 0 && Clock::now() - start > spinFor)
            return done();
    }
}

/** Wakes sleepers of cv: taking their lock once first means a thread that has checked and is about
    to sleep is asleep by then, so it gets the notification. */
void notifySleepers (std::mutex& mutex, std::condition_variable& cv, int howMany)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    if (howMany < 0)
        cv.notify_all();
    else
        for (int k = 0; k < howMany; ++k)
            cv.notify_one();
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
    stopping = true;
    generation.fetch_add (1); // ends the helpers' spinning
    notifySleepers (sleepMutex, wake, -1);
    for (auto& helper : helpers)
        helper.join();
}

void WorkerPool::helperLoop()
{
    if (lowered)
        lowerThisThreadsPriority();
    std::uint64_t seen = 0;
    while (! stopping)
    {
        // A loop is joined by taking one of its free slots; its number is the helper's worker number.
        const auto current = generation.load();
        if (current != seen)
        {
            int slots = freeSlots.load();
            while (slots > 0 && ! freeSlots.compare_exchange_weak (slots, slots - 1))
            {
            }
            if (slots > 0)
            {
                work (wanted - slots + 1);
                // Read before this helper counts as finished: the caller may start the next loop at once.
                seen = generation.load();
                finishedHelpers.fetch_add (1);
                if (callerSleeping.load())
                    notifySleepers (sleepMutex, finished, 1);
                continue;
            }
            seen = current;
        }

        // Awake a little first, then asleep until the next loop.
        const auto due = [&] { return generation.load (std::memory_order_acquire) != seen || stopping; };
        if (spinUntil (due))
            continue;
        std::unique_lock<std::mutex> lock (sleepMutex);
        sleepingHelpers.fetch_add (1);
        wake.wait (lock, due);
        sleepingHelpers.fetch_sub (1);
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
        const std::lock_guard<std::mutex> lock (errorMutex);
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

    task = &loopTask;
    count = taskCount;
    wanted = std::clamp (std::min (threads, taskCount) - 1, 0, helperCount());
    next.store (0, std::memory_order_relaxed);
    finishedHelpers.store (0, std::memory_order_relaxed);
    freeSlots.store (wanted);
    generation.fetch_add (1);
    // Helpers still awake from the last loop see the new generation themselves.
    if (const int sleeping = sleepingHelpers.load(); sleeping > 0)
        notifySleepers (sleepMutex, wake, wanted >= sleeping ? -1 : wanted);

    work (0);

    // No helper joins from here on; those that did are waited for.
    const int joined = wanted - freeSlots.exchange (0);
    if (! spinUntil ([&] { return finishedHelpers.load (std::memory_order_acquire) == joined; }))
    {
        std::unique_lock<std::mutex> lock (sleepMutex);
        callerSleeping = true;
        finished.wait (lock, [&] { return finishedHelpers.load() == joined; });
        callerSleeping = false;
    }
    task = nullptr;

    const std::lock_guard<std::mutex> lock (errorMutex);
    if (auto thrown = std::exchange (error, nullptr))
        std::rethrow_exception (thrown);
    return true;
}
} // namespace tessilo
