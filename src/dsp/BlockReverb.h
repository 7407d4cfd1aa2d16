#pragma once
// juce::Reverb's network run a block at a time, for parameters that hold for the whole buffer.
#include "dsp/ChunkStages.h"
#include "dsp/ParallelFor.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <memory>
#include <vector>

namespace tessilo
{
/** The eight combs and four all-passes per channel of juce::Reverb with fixed parameters, with its
    arithmetic in its order per sample but for one step: where juce::Reverb adds and subtracts 0.1 to
    keep denormals out (a rounding on the combs' feedback chain), the reverb's loops run with the
    processor flushing denormals, so its samples stay within about -110 dB of the peak of juce::Reverb's.
    The combs' feedback runs several combs to a SIMD register and everything else a block of samples
    at a time. */
class BlockReverb
{
public:
    /** Set up as juce::Reverb is after setParameters (parameters) and then setSampleRate (sampleRate). */
    BlockReverb (const juce::Reverb::Parameters& parameters, double sampleRate);

    /** juce::Reverb::processStereo, continuing from the previous call; on the render's threads each
        channel's combs, each channel's all-passes and the mix run side by side on successive
        chunks, and a render that is asked to stop stops between chunks. Each of the stages before
        (in order) is first called for consecutive chunks of samples from 0 to count (offsets from
        left and right), each chunk just after the stage before it and ahead of the reverb's reading it.
        prepare, when given, is called for each chunk ahead of the stages and touches neither channel.
        A source, when given, is still filling left and right: the first stage (or the reverb) reads
        each chunk once the source has finished it, and on one thread only once it is done. Each of
        the stages after is called for the same chunks once the reverb has finished them, and only reads. */
    void processStereo (float* left, float* right, int count, const Parallelism& parallelism = {},
                        const std::vector<std::function<void (int, int)>>& before = {},
                        const std::function<void (int, int)>& prepare = {}, ChunkSource* source = nullptr,
                        const std::vector<std::function<void (int, int)>>& after = {});

    /** juce::Reverb::processMono, continuing from the previous call. */
    void processMono (float* samples, int count);

    static constexpr int combs = 8, allPasses = 4, maxBlock = 1024, pipelineChunk = 1 << 16;

private:
    struct DelayLine
    {
        std::vector<float> buffer;
        int index = 0;
    };

    void processStereoStaged (float* left, float* right, int count, const Parallelism& parallelism,
                              const std::vector<std::function<void (int, int)>>& before,
                              const std::function<void (int, int)>& prepare, ChunkSource* source,
                              const std::vector<std::function<void (int, int)>>& after);
    void processBlock (float* const* channels, int channelCount, int count);
    void runCombs (int firstChannel, int channelCount, const float* input, float* const* sums, int count);
    void runAllPasses (int channel, float* samples, int count);

    DelayLine comb[2][combs], allPass[2][allPasses];
    std::unique_ptr<float[]> sharedInput, wetSums[2]; // the threaded path's scratch (three and four chunks), kept from call to call
    int scratchChunk = 0;                             // the chunk they are sized for
    alignas (16) float combLast[2][combs] {};
    float gain = 0.0f, damping = 0.0f, feedback = 0.0f, dry = 0.0f, wet1 = 0.0f, wet2 = 0.0f;
    int shortestComb = 1;        // samples in the shortest comb line
};
} // namespace tessilo
