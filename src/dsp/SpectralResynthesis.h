#pragma once
// spectralResynth's work as pieces that any thread may take, so that other stages can follow its output.
#include "dsp/ChunkStages.h"
#include "dsp/DspToolkit.h"
#include <functional>
#include <memory>

namespace tessilo
{
/** spectralResynth's output made one frame at a time: a frame is drawn (in frame order), analysed
    and synthesised, and each quarter-frame hop of the output is set once its four frames are made,
    its frames added in frame order, so the samples are the same whichever thread makes which frame. */
class SpectralResynthesis final : public ChunkSource
{
public:
    /** spectralResynth's work, none of it done yet; monoSource and random must outlive it, and
        positionAt and random are used in frame order as it goes on. workers: the most threads that
        will work on it at once, each with its own scratch space. */
    SpectralResynthesis (const Buffer& monoSource, int n, int order, std::function<double (double)> positionAt,
                         const std::vector<Voice>& voices, int framesToAverage, juce::Random& random, int workers);
    ~SpectralResynthesis() override;

    /** Makes the next frame, if its buffers are free, and sets every hop it completes; a worker
        number past those it was made for does nothing. */
    bool work (int worker) override;
    std::int64_t finishedSamples() const override;
    bool done() const override;

    /** Holds buffer (the mono source, or what it was made from: their samples stay where they are)
        until every frame is made, then lets it go on the thread that made the last. Call before any work. */
    void keepUntilDone (Buffer buffer);

    /** The stereo output: its first finishedSamples() samples are final. */
    Buffer& output();

    /** Makes every frame on parallelism's threads and gives up the output; a render stopped part-way
        gets 0 past the samples that were finished. */
    Buffer runToEnd (const Parallelism& parallelism);

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace tessilo
