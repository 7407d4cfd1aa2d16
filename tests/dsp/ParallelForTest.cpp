// The parallel loops: every index once, worker numbers a task can keep scratch under, loops inside
// loops, failures handed back, with a render's kept helpers and without.
#include "dsp/ParallelFor.h"
#include "dsp/WorkerPool.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tessilo;

namespace
{
/** Watches one loop: how often each index ran, and whether a worker number was ever in use twice at once. */
struct LoopWatch
{
    LoopWatch (int count, int threads) : runs ((size_t) count), busy ((size_t) threads) {}

    void enter (int i, int worker)
    {
        runs[(size_t) i].fetch_add (1);
        if (worker < 0 || worker >= (int) busy.size())
            badWorker = true;
        else if (busy[(size_t) worker].exchange (true))
            sharedWorker = true;
    }

    void leave (int worker)
    {
        if (worker >= 0 && worker < (int) busy.size())
            busy[(size_t) worker].store (false);
    }

    void expectEachIndexOnce (const char* what) const
    {
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ (runs[i].load(), 1) << what << ": index " << i;
        EXPECT_FALSE (badWorker.load()) << what << ": a worker number out of range";
        EXPECT_FALSE (sharedWorker.load()) << what << ": two running tasks had one worker number";
    }

    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<bool>> busy;
    std::atomic<bool> badWorker { false }, sharedWorker { false };
};

/** Work long enough that the threads' tasks overlap. */
float busyWork (int i)
{
    float x = (float) i;
    for (int k = 0; k < 2000; ++k)
        x = x * 0.999f + 0.5f;
    return x;
}

std::atomic<float> sink { 0.0f };
} // namespace

TEST (ParallelFor, EveryIndexRunsOnceUnderAWorkerNumberOfItsOwn)
{
    struct Case
    {
        int threads, count;
        bool kept; // the render's kept helpers, else helpers for each loop
    };
    const Case cases[] = { { 1, 50, true }, { 2, 1, true }, { 2, 97, true }, { 8, 3, true }, { 8, 500, true },
                           { 15, 64, true }, { 8, 500, false }, { 8, 4, false }, { 3, 0, true } };
    for (const auto& c : cases)
    {
        const auto parallelism = c.kept ? withWorkerPool ({ c.threads, true }) : Parallelism { c.threads, true };
        // Many loops on one pool, as a long render runs them; many short-lived pools, as loops without one make.
        for (int loop = 0; loop < (c.kept || c.count < 10 ? 300 : 5); ++loop)
        {
            LoopWatch watch (c.count, std::max (1, std::min (c.threads, c.count)));
            parallelForWorkers (c.count, parallelism, [&] (int i, int worker)
            {
                watch.enter (i, worker);
                sink = busyWork (i);
                watch.leave (worker);
            });
            watch.expectEachIndexOnce (("threads " + std::to_string (c.threads) + " count " + std::to_string (c.count)
                                        + (c.kept ? " kept" : " per loop")).c_str());
        }
    }
}

TEST (ParallelFor, LoopsInsideTasksFinishAndKeepTheirOwnWorkerNumbers)
{
    for (const bool kept : { true, false })
    {
        const auto parallelism = kept ? withWorkerPool ({ 8 }) : Parallelism { 8 };
        constexpr int outer = 16, inner = 40;
        LoopWatch outerWatch (outer, 8);
        std::vector<std::unique_ptr<LoopWatch>> innerWatches;
        for (int o = 0; o < outer; ++o)
            innerWatches.push_back (std::make_unique<LoopWatch> (inner, 8));

        parallelForWorkers (outer, parallelism, [&] (int o, int worker)
        {
            outerWatch.enter (o, worker);
            auto& watch = *innerWatches[(size_t) o];
            parallelForWorkers (inner, parallelism, [&] (int i, int innerWorker)
            {
                watch.enter (i, innerWorker);
                sink = busyWork (i);
                watch.leave (innerWorker);
            });
            outerWatch.leave (worker);
        });
        outerWatch.expectEachIndexOnce (kept ? "outer, kept" : "outer, per loop");
        for (const auto& watch : innerWatches)
            watch->expectEachIndexOnce (kept ? "inner, kept" : "inner, per loop");
    }
}

TEST (ParallelFor, LoopsFromTwoThreadsOnOnePoolEachRunEveryIndex)
{
    const auto parallelism = withWorkerPool ({ 4 });
    std::atomic<bool> allOnce { true };
    auto loops = [&]
    {
        for (int loop = 0; loop < 100; ++loop)
        {
            std::vector<std::atomic<int>> runs (64);
            parallelFor (64, parallelism, [&] (int i) { runs[(size_t) i].fetch_add (1); sink = busyWork (i); });
            for (const auto& r : runs)
                if (r.load() != 1)
                    allOnce = false;
        }
    };
    std::thread other (loops);
    loops();
    other.join();
    EXPECT_TRUE (allOnce.load());
}

TEST (ParallelFor, AFailingTaskReachesTheCallerAndThePoolServesOn)
{
    const auto parallelism = withWorkerPool ({ 4 });
    for (const int failing : { 0, 37, 99 })
    {
        EXPECT_THROW (parallelFor (100, parallelism, [&] (int i)
        {
            sink = busyWork (i);
            if (i == failing)
                throw std::runtime_error ("task failed");
        }), std::runtime_error) << failing;

        std::vector<std::atomic<int>> runs (100);
        parallelFor (100, parallelism, [&] (int i) { runs[(size_t) i].fetch_add (1); });
        for (const auto& r : runs)
            ASSERT_EQ (r.load(), 1) << "after the failure at " << failing;
    }
}
