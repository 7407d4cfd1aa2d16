// Reverb in place, and reverb that lets the buffer ring on by its audible tail.
#include "dsp/DspToolkit.h"
#include "dsp/BlockReverb.h"
#include "dsp/ChunkStages.h"
#include <cmath>

namespace tessilo
{
namespace
{
// The reverb runs in chunks so that an abandoned render can stop between them; the reverb's
// state carries over, so the output equals one pass over the whole buffer.
constexpr int reverbChunk = 1 << 16;

/** Multiplies the count samples before end by j / count, j counted back from the end. */
void fadeOutLinear (Buffer& buffer, int end, int count)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int j = 0; j < count; ++j)
            data[end - 1 - j] *= (float) j / (float) count;
    }
}
} // namespace

void applySpace (Buffer& buffer, float amount, double sampleRate, float room, float damping, const Parallelism& parallelism,
                 const ChunkFilter& before, ChunkSource* source)
{
    const bool stereo = buffer.getNumChannels() >= 2;
    const bool staged = stereo && parallelism.threads >= 2;
    const bool reverbs = amount >= 0.005f && buffer.getNumChannels() > 0 && sampleRate > 0.0;
    // The stereo reverb follows a source as it fills the buffer: otherwise the source finishes first.
    if (source != nullptr && ! (stereo && reverbs))
    {
        runChunkStages ({}, {}, source, parallelism);
        if (juce::Thread::currentThreadShouldExit())
            return;
    }
    if (! reverbs)
    {
        if (before)
            before (0, buffer.getNumSamples());
        for (const auto& stage : before.after)
            stage (0, buffer.getNumSamples());
        return;
    }

    juce::Reverb::Parameters parameters;
    parameters.roomSize = room >= 0.0f ? room : 0.55f + 0.43f * amount;
    parameters.damping = damping;
    parameters.wetLevel = 0.55f * amount;
    parameters.dryLevel = 1.0f - 0.45f * amount;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;

    // juce::Reverb with these parameters set before the rate, so that nothing ramps; the rate scales
    // the delay lines, so the decay lasts as long in seconds at every rate.
    BlockReverb reverb (parameters, sampleRate);

    const int length = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    const auto stereoChunk = [&] (int start, int count, ChunkSource* following)
    {
        std::vector<ChunkFilter::Stage> stages;
        for (const auto& stage : before.stages)
            stages.push_back ([&stage, start] (int from, int n) { stage (start + from, n); });
        ChunkFilter::Stage prepare;
        if (before.prepare)
            prepare = [&before, start] (int from, int n) { before.prepare (start + from, n); };
        std::vector<ChunkFilter::Stage> after;
        for (const auto& stage : before.after)
            after.push_back ([&stage, start] (int from, int n) { stage (start + from, n); });
        reverb.processStereo (left + start, right + start, count, parallelism, stages, prepare, following, after);
    };

    // On one thread the filters and the reverb take each chunk of a source's output as it is
    // finished, while it is still in cache.
    if (stereo && ! staged && source != nullptr)
    {
        std::vector<int> starts;
        for (int start = 0; start < length; start += reverbChunk)
            starts.push_back (start);
        starts.push_back (length);
        ChunkStage stage;
        stage.run = [&] (int k) { stereoChunk (starts[(size_t) k], starts[(size_t) k + 1] - starts[(size_t) k], nullptr); };
        stage.readsSource = true;
        runChunkStages (starts, { stage }, source, parallelism);
        return;
    }

    // On the render's threads the reverb pipelines its own chunks and stops between them.
    const int chunk = staged ? juce::jmax (1, length) : reverbChunk;
    for (int start = 0; start < length; start += chunk)
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        const int count = juce::jmin (chunk, length - start);
        if (stereo)
            stereoChunk (start, count, source);
        else
        {
            if (before)
                before (start, count);
            reverb.processMono (left + start, count);
            for (const auto& stage : before.after)
                stage (start, count);
        }
    }
}

void applySpaceWithTail (Buffer& buffer, float amount, double sampleRate, float room, float damping,
                         const Parallelism& parallelism)
{
    if (amount < 0.005f || buffer.getNumChannels() == 0 || ! (sampleRate > 0.0))
        return;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    Buffer out (channels, n + (int) (12.0 * sampleRate));
    out.clear();
    for (int ch = 0; ch < channels; ++ch)
        out.copyFrom (ch, 0, buffer, ch, 0, n);

    // The dry sound ends at 0 over 5 ms, so the reverb starts its tail from silence.
    fadeOutLinear (out, n, juce::jmin ((int) (0.005 * sampleRate), n));

    applySpace (out, amount, sampleRate, room, damping, parallelism);

    // Keep the tail down to about -66 dB below the peak.
    const float threshold = juce::jmax (peakLevel (out), 1.0e-9f) * 0.0005f;
    int newLength = n;
    for (int i = out.getNumSamples() - 1; i >= n; --i)
    {
        bool audible = false;
        for (int ch = 0; ch < channels && ! audible; ++ch)
            audible = std::abs (out.getSample (ch, i)) > threshold;
        if (audible)
        {
            newLength = i + 1;
            break;
        }
    }

    out.setSize (channels, newLength, true, false, true);
    fadeOutLinear (out, newLength, juce::jmin ((int) (0.05 * sampleRate), newLength - n));
    buffer = std::move (out);
}
} // namespace tessilo
