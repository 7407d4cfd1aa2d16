#pragma once
// Helper threads kept for one render, so that its many parallel loops need not start threads of their own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessilo
{
class WorkerPool
{
public:
    /** Starts up to helpers threads that sleep until a loop needs them; lowPriority lowers each once. */
    WorkerPool (int helpers, bool lowPriority);

    /** Wakes the helpers and waits for them to end; no loop may be running. */
    ~WorkerPool();

    WorkerPool (const WorkerPool&) = delete;
    WorkerPool& operator= (const WorkerPool&) = delete;

    /** The helper threads that started. */
    int helperCount() const { return (int) helpers.size(); }

    /** Calls task (i, worker) for every i in [0, count), the calling thread as worker 0 and up to
        threads - 1 helpers as workers 1.., and returns when every call has returned, rethrowing the
        first exception a task threw. Returns false at once, having run nothing, when called from
        inside a task of any pool or while another thread's loop holds this pool: the caller then
        runs the loop itself. */
    bool run (int count, int threads, const std::function<void (int, int)>& task);

    /** True on a thread that is running a task of some pool's loop. */
    static bool inTask();

private:
    void helperLoop();
    void work (int worker);

    const bool lowered;
    std::vector<std::thread> helpers;
    std::mutex loopOwner; // one loop at a time

    // The current loop, written by its caller before it publishes the loop's generation.
    const std::function<void (int, int)>* task = nullptr;
    int count = 0, wanted = 0;
    std::atomic<int> next { 0 };      // the next index to take
    std::atomic<int> freeSlots { 0 }; // helpers that may still join; a helper joins by taking one
    std::atomic<int> finishedHelpers { 0 };
    std::atomic<std::uint64_t> generation { 0 }; // counts the loops; helpers watch it
    std::atomic<bool> stopping { false };

    // Sleeping, for helpers with no loop and a caller whose helpers are still busy.
    std::mutex sleepMutex;
    std::condition_variable wake, finished;
    std::atomic<int> sleepingHelpers { 0 };
    std::atomic<bool> callerSleeping { false };

    std::mutex errorMutex;
    std::exception_ptr error;
};
} // namespace tessilo
