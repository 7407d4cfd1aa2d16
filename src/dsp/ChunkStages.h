#pragma once
// Stages that each run over a buffer chunk by chunk, as soon as what they read is ready, while other
// work may still be filling the buffer from its start.
#include "dsp/ParallelFor.h"
#include <cstdint>
#include <functional>
#include <vector>

namespace tessilo
{
/** Work that fills a buffer from its start a piece at a time, on whichever thread asks for a piece. */
class ChunkSource
{
public:
    virtual ~ChunkSource() = default;

    /** Does one piece of the work, on scratch space of worker's own, if one can start now; false if none can. */
    virtual bool work (int worker) = 0;

    /** How many samples from the start are finished: nothing writes them again. */
    virtual std::int64_t finishedSamples() const = 0;

    /** True once every piece is done. */
    virtual bool done() const = 0;
};

/** One stage's pass over consecutive chunks: its chunk k runs after its chunk k - 1, and after the
    chunks of other stages it waits for. */
struct ChunkStage
{
    /** Chunk k waits for chunk k + offset of stage `stage`: for nothing when that is below 0, for the
        stage's last chunk when it is past it. */
    struct Wait
    {
        int stage = 0, offset = 0;
    };

    std::function<void (int chunk)> run;
    std::vector<Wait> waits;
    bool readsSource = false; // chunk k also waits until the source has finished it
};

/** Runs every stage over every chunk (chunk k from starts[k] to starts[k + 1]) and the source (when
    given) to its end, on up to parallelism.threads threads: whichever thread is free takes the first
    stage whose next chunk is ready, else a piece of the source. A stage writes only what no other
    runs on at the same time, so the result never depends on the thread count. Stops early, leaving
    the rest undone, when the calling thread is asked to exit; the first exception a stage or the
    source throws reaches the caller. */
void runChunkStages (const std::vector<int>& starts, const std::vector<ChunkStage>& stages, ChunkSource* source,
                     const Parallelism& parallelism);
} // namespace tessilo
