// Stages that follow a buffer chunk by chunk: each chunk once, in order, never before what it reads
// is ready, the same result at every thread count, and failures and nested loops handled.
#include "dsp/ChunkStages.h"
#include "dsp/WorkerPool.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace tessilo;
using testing_support::StoppingThread;

namespace
{
/** Fills samples in pieces that any thread takes and that may finish out of order; the finished
    prefix only grows over pieces that are all done. */
class PieceSource final : public ChunkSource
{
public:
    // The piece count rounds up, so a short last piece still counts: 40000 samples in pieces of
    // 700 give 58, the last holding 100. The target is kept by reference and must outlive the
    // source.
    PieceSource (std::vector<float>& target, int pieceLength) : data (target), piece (pieceLength),
        pieces (((int) target.size() + pieceLength - 1) / pieceLength), finished ((size_t) pieces)
    {
    }

    // False means no piece is left to claim; other threads may still be filling theirs, so the end
    // is told by done(), not by this result.
    bool work (int) override
    {
        // The atomic counter hands each caller a different piece, so no two threads write the same
        // samples.
        const int p = next.fetch_add (1);
        if (p >= pieces)
            return false;
        // Uneven work, so that later pieces often finish first.
        float x = 0.0f;
        // Pieces 0 to 4 spin for 0, 16000, 12000, 8000 and 4000 rounds, and the pattern repeats.
        for (int k = 0; k < ((p * 7919) % 5) * 4000; ++k)
            x = x * 0.999f + 1.0f;
        spin = x;
        const int end = std::min ((int) data.size(), (p + 1) * piece);
        // Values run from 1 to 97 and are never 0, so a zero still in the buffer marks a sample
        // not yet written.
        for (int i = p * piece; i < end; ++i)
            data[(size_t) i] = (float) (i % 97 + 1);
        // The flag goes up after the samples are written and before the lock is taken, so
        // whichever thread next holds the lock can count this piece. If piece 1 ends before piece
        // 0, the prefix stays at 0, then moves to 2 when piece 0 is done.
        finished[(size_t) p].store (true);
        const std::lock_guard<std::mutex> lock (prefixMutex);
        while (prefix < pieces && finished[(size_t) prefix].load())
            ++prefix;
        // The cap matters when the last piece is short: 58 pieces of 700 would claim 40600 samples
        // out of 40000. Storing under the lock keeps the published count from going backwards.
        finishedUpTo.store (std::min ((std::int64_t) data.size(), (std::int64_t) prefix * piece));
        return true;
    }

    std::int64_t finishedSamples() const override { return finishedUpTo.load(); }
    bool done() const override { return finishedUpTo.load() >= (std::int64_t) data.size(); }

private:
    std::vector<float>& data;
    const int piece, pieces;
    std::vector<std::atomic<bool>> finished;
    std::atomic<int> next { 0 };
    std::mutex prefixMutex;
    // Guarded by prefixMutex; readers on other threads use finishedUpTo instead.
    int prefix = 0;
    std::atomic<std::int64_t> finishedUpTo { 0 };
    std::atomic<float> spin { 0.0f };
};

/** Chunks of uneven lengths over n samples. */
std::vector<int> unevenStarts (int n)
{
    // Chunk k runs from entry k to entry k + 1, so there is one entry more than there are chunks.
    // The list begins 0, 431, 993; lengths stay between 300 and 1199, except that the last is cut
    // to end at n.
    std::vector<int> starts { 0 };
    for (int k = 1; starts.back() < n; ++k)
        starts.push_back (std::min (n, starts.back() + 300 + (k * 131) % 900));
    return starts;
}

/** Three stages over a source's samples: a running sum that carries from chunk to chunk (so it
    must see every chunk in order), a scale of its output through a two-chunk ring of scratch (so it
    must wait for the stage still reading a slot before reusing it), and the ring's reader. Each
    notes any chunk it saw before what it reads was ready. */
struct ThreeStages
{
    // The stages capture this, so the object must stay where it was built. Each of the ring's two
    // slots has 2000 samples, room for the longest chunk unevenStarts makes.
    ThreeStages (const std::vector<float>& in, const std::vector<int>& chunkStarts)
        : input (in), starts (chunkStarts), sums (in.size()), out (in.size()), ring (2 * 2000)
    {
        stages.resize (3);
        stages[0].readsSource = true;
        stages[0].run = [this] (int k)
        {
            noteOrder (0, k);
            for (int i = starts[(size_t) k]; i < starts[(size_t) k + 1]; ++i)
            {
                // A zero here is a sample the source had not filled yet.
                early = early || input[(size_t) i] == 0.0f;
                running += input[(size_t) i];
                sums[(size_t) i] = running;
            }
        };
        // Chunk k needs the sums of chunk k, and its slot must be free of chunk k - 2: chunk 5
        // writes slot 1, which stage 2 must have finished reading for chunk 3.
        stages[1].waits = { { 0, 0 }, { 2, -2 } };
        stages[1].run = [this] (int k)
        {
            noteOrder (1, k);
            for (int i = starts[(size_t) k]; i < starts[(size_t) k + 1]; ++i)
                ring[(size_t) ((k % 2) * 2000 + i - starts[(size_t) k])] = sums[(size_t) i] * 0.5f;
        };
        stages[2].waits = { { 1, 0 } };
        stages[2].run = [this] (int k)
        {
            noteOrder (2, k);
            for (int i = starts[(size_t) k]; i < starts[(size_t) k + 1]; ++i)
                out[(size_t) i] = ring[(size_t) ((k % 2) * 2000 + i - starts[(size_t) k])] + 1.0f;
        };
    }

    // A skipped, repeated or swapped chunk breaks the count and sets the flag for good. The fields
    // are plain, relying on each stage running one chunk at a time.
    void noteOrder (int stage, int k)
    {
        if (nextChunk[stage] != k)
            outOfOrder = true;
        nextChunk[stage] = k + 1;
    }

    const std::vector<float>& input;
    const std::vector<int>& starts;
    std::vector<float> sums, out, ring;
    std::vector<ChunkStage> stages;
    float running = 0.0f;
    int nextChunk[3] {};
    bool early = false, outOfOrder = false;
};

} // namespace

TEST (ChunkStages, EveryChunkRunsOnceInOrderAfterWhatItReadsAtEveryThreadCount)
{
    constexpr int n = 40000;
    const auto starts = unevenStarts (n);
    std::vector<float> expected;
    struct Case
    {
        int threads;
        bool kept;
        int piece;
    };
    // Pieces of 64 make a chunk wait for several of them, while one of 3000 readies several chunks
    // at once.
    const Case cases[] = { { 1, true, 700 }, { 2, true, 700 }, { 8, true, 250 }, { 8, false, 3000 }, { 15, true, 64 } };
    for (const auto& c : cases)
        for (int repeat = 0; repeat < 5; ++repeat)
        {
            // A fresh zeroed buffer for each run, since values left from an earlier one would hide
            // a read that came too early.
            std::vector<float> samples (n, 0.0f);
            PieceSource source (samples, c.piece);
            ThreeStages three (samples, starts);
            const auto parallelism = c.kept ? withWorkerPool ({ c.threads, true }) : Parallelism { c.threads, true };
            runChunkStages (starts, three.stages, &source, parallelism);

            ASSERT_TRUE (source.done()) << c.threads << " threads";
            EXPECT_FALSE (three.early) << c.threads << " threads: a chunk ran before the source finished it";
            EXPECT_FALSE (three.outOfOrder) << c.threads << " threads";
            // With no order fault, ending at the chunk count proves that each chunk ran exactly
            // once.
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ (three.nextChunk[s], (int) starts.size() - 1) << c.threads << " threads, stage " << s;
            // The first run, on one thread, becomes the reference that later runs must match
            // exactly.
            if (expected.empty())
                expected = three.out;
            ASSERT_EQ (three.out, expected) << c.threads << " threads";
        }
}

TEST (ChunkStages, AFailureInAStageOrTheSourceReachesTheCallerAndThePoolServesOn)
{
    constexpr int n = 20000;
    const auto starts = unevenStarts (n);
    for (int threads : { 1, 2, 8 })
        for (bool inSource : { false, true })
        {
            const auto parallelism = withWorkerPool ({ threads, true });
            std::vector<float> samples (n, 0.0f);
            struct FailingSource final : ChunkSource
            {
                explicit FailingSource (std::vector<float>& s) : inner (s, 500) {}
                bool work (int worker) override
                {
                    // fetch_add returns the old count, so the eighth call throws, before it claims
                    // a piece. The 40 pieces here ensure that the source is not used up by then.
                    if (calls.fetch_add (1) == 7)
                        throw std::runtime_error ("source failed");
                    return inner.work (worker);
                }
                std::int64_t finishedSamples() const override { return inner.finishedSamples(); }
                bool done() const override { return inner.done(); }
                PieceSource inner;
                std::atomic<int> calls { 0 };
            };
            FailingSource failing (samples);
            PieceSource plain (samples, 500);
            ThreeStages three (samples, starts);
            if (! inSource)
                three.stages[1].run = [] (int k)
                {
                    if (k == 3)
                        throw std::runtime_error ("stage failed");
                };
            // The two sources are unrelated types, so one side needs the cast to give the
            // conditional a common type.
            ChunkSource* source = inSource ? static_cast<ChunkSource*> (&failing) : &plain;
            EXPECT_THROW (runChunkStages (starts, three.stages, source, parallelism), std::runtime_error) << threads;

            // The same parallelism is used again after the exception, and all 100 tasks must still
            // run.
            std::atomic<int> ran { 0 };
            parallelFor (100, parallelism, [&] (int) { ran.fetch_add (1); });
            EXPECT_EQ (ran.load(), 100) << threads << " threads: the pool after a failure";
        }
}

TEST (ChunkStages, RunsInsideALoopsTaskAndRunsLoopsInsideItsStages)
{
    constexpr int n = 12000;
    const auto starts = unevenStarts (n);
    const auto parallelism = withWorkerPool ({ 4, true });
    std::vector<std::vector<float>> outs (6);
    parallelFor (6, parallelism, [&] (int t)
    {
        // Each task has its own samples, source and stages; what the six share is the parallelism
        // and the chunk starts.
        std::vector<float> samples (n, 0.0f);
        PieceSource source (samples, 400);
        ThreeStages three (samples, starts);
        // A loop inside a stage, as a filter's own parallel loop would be.
        const auto first = three.stages[0].run;
        // The original run is copied out first, because calling it through the stage would now
        // call this wrapper again.
        three.stages[0].run = [&, first] (int k)
        {
            std::atomic<int> inner { 0 };
            parallelFor (8, parallelism, [&] (int) { inner.fetch_add (1); });
            ASSERT_EQ (inner.load(), 8);
            first (k);
        };
        runChunkStages (starts, three.stages, &source, parallelism);
        // The vector is sized beforehand and each task writes its own element, so no lock is
        // needed.
        outs[(size_t) t] = three.out;
    });
    for (const auto& out : outs)
        EXPECT_EQ (out, outs[0]);
}

TEST (ChunkStages, AThreadAskedToStopStopsBeforeTheEnd)
{
    constexpr int n = 400000;
    // Two chunks of 200000 samples: the first cannot be ready until 2000 pieces of 100 are
    // finished, which leaves plenty of work to interrupt.
    const std::vector<int> starts { 0, n / 2, n };
    std::vector<float> samples (n, 0.0f);
    PieceSource source (samples, 100);
    ThreeStages three (samples, starts);
    StoppingThread thread ([&] { runChunkStages (starts, three.stages, &source, withWorkerPool ({ 4, true })); });
    thread.startThread();
    // The thread must have ended before the checks below, as nextChunk is not atomic.
    ASSERT_TRUE (thread.waitForThreadToExit (20000));
    EXPECT_FALSE (source.done());
    // noteOrder counts a chunk as it begins, so less than 2 means the last stage never started its
    // second chunk.
    EXPECT_LT (three.nextChunk[2], 2);
}
