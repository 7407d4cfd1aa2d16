#include "dsp/BlockReverb.h"
#include <juce_dsp/juce_dsp.h>
#include <algorithm>

namespace tessilo
{
namespace
{
using Vector = juce::dsp::SIMDRegister<float>;
constexpr int lanes = (int) Vector::SIMDNumElements;

// The tunings at 44.1 kHz, and the right channel's extra length.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

/** juce::Reverb's JUCE_UNDENORMALISE on x86: a rounding step that its sums carry. */
inline float undenormalise (float x)
{
   #if JUCE_INTEL
    x += 0.1f;
    x -= 0.1f;
   #endif
    return x;
}

inline Vector undenormalise (Vector x)
{
   #if JUCE_INTEL
    x = x + Vector::expand (0.1f);
    x = x - Vector::expand (0.1f);
   #endif
    return x;
}

/** Calls run (offset into the line, offset into the block, count) for the one or two contiguous
    stretches the next count samples of a ring buffer take, and moves its index on. */
template <typename Run>
void alongRing (std::vector<float>& buffer, int& index, int count, Run&& run)
{
    const int size = (int) buffer.size();
    const int first = std::min (count, size - index);
    run (index, 0, first);
    if (first < count)
        run (0, first, count - first);
    index = (index + count) % size;
}
} // namespace

BlockReverb::BlockReverb (const juce::Reverb::Parameters& parameters, double sampleRate)
{
    // juce::Reverb's setParameters and updateDamping, in its float arithmetic.
    const bool frozen = parameters.freezeMode >= 0.5f;
    const float wet = parameters.wetLevel * 3.0f;
    dry = parameters.dryLevel * 2.0f;
    wet1 = 0.5f * wet * (1.0f + parameters.width);
    wet2 = 0.5f * wet * (1.0f - parameters.width);
    gain = frozen ? 0.0f : 0.015f;
    damping = frozen ? 0.0f : parameters.damping * 0.4f;
    feedback = frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f;

    // Its setSampleRate: the delay lengths follow the integer rate.
    const int rate = (int) sampleRate;
    block = maxBlock;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < combs; ++i)
        {
            comb[c][i].buffer.assign ((size_t) std::max (1, (rate * (combTunings[i] + c * stereoSpread)) / 44100), 0.0f);
            block = std::min (block, (int) comb[c][i].buffer.size());
        }
        for (int i = 0; i < allPasses; ++i)
        {
            allPass[c][i].buffer.assign ((size_t) std::max (1, (rate * (allPassTunings[i] + c * stereoSpread)) / 44100), 0.0f);
            block = std::min (block, (int) allPass[c][i].buffer.size());
        }
    }
}

void BlockReverb::processStereo (float* left, float* right, int count, const Parallelism& parallelism,
                                 const std::function<void (int, int)>& before)
{
    if (parallelism.threads >= 2)
        return processStereoPipelined (left, right, count, parallelism, before);
    if (before)
        before (0, count);

    float* channels[] = { left, right };
    for (int start = 0; start < count; start += block)
    {
        float* at[] = { channels[0] + start, channels[1] + start };
        processBlock (at, 2, std::min (block, count - start));
    }
}

void BlockReverb::processStereoPipelined (float* left, float* right, int count, const Parallelism& parallelism,
                                          const std::function<void (int, int)>& before)
{
    // The arithmetic of processBlock in stages over chunks: the filter before; the shared input;
    // every register's four combs, their outputs kept comb by comb; each channel's comb sum in comb
    // order and its all-passes; the mix. Step s runs the filter of chunk s + 2, the input of chunk
    // s + 1, the combs of chunk s, the all-passes of chunk s - 1 and the mix of chunk s - 2 side by
    // side: each reads what an earlier step finished and writes what no other task of its step touches.
    constexpr int groups = 2 * combs / lanes;
    if (count <= 0)
        return;
    const int chunk = std::min (count, pipelineChunk);
    const int chunks = (count + chunk - 1) / chunk;
    // Grown only, so that call after call neither allocates nor clears them.
    if ((int) sharedInput.size() < 2 * chunk)
    {
        sharedInput.resize ((size_t) (2 * chunk));
        combOutputs.resize ((size_t) (2 * 2 * combs) * (size_t) chunk);
        for (auto& w : wetSums)
            w.resize ((size_t) (2 * chunk));
    }
    const auto startOf = [chunk] (int k) { return k * chunk; };
    const auto countOf = [chunk, count] (int k) { return std::min (chunk, count - k * chunk); };
    auto* input = sharedInput.data();
    auto* outputs = combOutputs.data();
    auto makeInput = [&] (int k)
    {
        auto* in = input + (size_t) (k % 2) * (size_t) chunk;
        const int from = startOf (k), n = countOf (k);
        for (int i = 0; i < n; ++i)
            in[i] = (left[from + i] + right[from + i]) * gain;
    };
    auto filter = [&] (int k)
    {
        if (before && k < chunks)
            before (startOf (k), countOf (k));
    };
    filter (0);
    filter (1);
    makeInput (0);
    float* channels[] = { left, right };
    for (int step = 0; step < chunks + 2; ++step)
    {
        if (juce::Thread::currentThreadShouldExit())
            return;
        parallelFor (groups + 6, parallelism, [&] (int rawTask)
        {
            // The filter first: with the combs, the longest tasks.
            if (rawTask == 0)
                return filter (step + 2);
            const int task = rawTask - 1;
            if (task < groups)
            {
                const int k = step;
                if (k < chunks)
                    runCombGroup (task, input + (size_t) (k % 2) * (size_t) chunk,
                                  outputs + (size_t) (k % 2) * (size_t) (2 * combs) * (size_t) chunk, countOf (k));
            }
            else if (task < groups + 2)
            {
                const int k = step - 1, channel = task - groups, n = k >= 0 && k < chunks ? countOf (k) : 0;
                if (n == 0)
                    return;
                // Each comb's outputs lie n samples apart, as runCombGroup writes them for a chunk of n.
                const auto* combsOf = outputs + (size_t) (k % 2) * (size_t) (2 * combs) * (size_t) chunk;
                auto* sum = wetSums[channel].data() + (size_t) (k % 2) * (size_t) chunk;
                std::fill (sum, sum + n, 0.0f);
                for (int c = 0; c < combs; ++c)
                    juce::FloatVectorOperations::add (sum, combsOf + (size_t) (channel * combs + c) * (size_t) n, n);
                for (int start = 0; start < n; start += block)
                    runAllPasses (channel, sum + start, std::min (block, n - start));
            }
            else if (task < groups + 4)
            {
                const int k = step - 2, channel = task - groups - 2;
                if (k < 0 || k >= chunks)
                    return;
                const int from = startOf (k), n = countOf (k);
                const auto* own = wetSums[channel].data() + (size_t) (k % 2) * (size_t) chunk;
                const auto* other = wetSums[1 - channel].data() + (size_t) (k % 2) * (size_t) chunk;
                auto* out = channels[channel] + from;
                for (int i = 0; i < n; ++i)
                    out[i] = own[i] * wet1 + other[i] * wet2 + out[i] * dry;
            }
            else if (step + 1 < chunks)
                makeInput (step + 1);
        });
    }
}

void BlockReverb::processMono (float* samples, int count)
{
    for (int start = 0; start < count; start += block)
    {
        float* at[] = { samples + start };
        processBlock (at, 1, std::min (block, count - start));
    }
}

void BlockReverb::processBlock (float* const* channels, int channelCount, int count)
{
    // No delay is shorter than a block, so every read within it sees samples from before it, and
    // each stage can run over the whole block before the next.
    float input[maxBlock], out[2][maxBlock];
    for (int i = 0; i < count; ++i)
        input[i] = (channelCount == 2 ? channels[0][i] + channels[1][i] : channels[0][i]) * gain;

    runCombs (0, channelCount, input, out, count);
    for (int c = 0; c < channelCount; ++c)
        runAllPasses (c, out[c], count);

    if (channelCount == 2)
        for (int i = 0; i < count; ++i)
        {
            const float l = channels[0][i], r = channels[1][i];
            channels[0][i] = out[0][i] * wet1 + out[1][i] * wet2 + l * dry;
            channels[1][i] = out[1][i] * wet1 + out[0][i] * wet2 + r * dry;
        }
    else
        for (int i = 0; i < count; ++i)
            channels[0][i] = out[0][i] * wet1 + channels[0][i] * dry;
}

void BlockReverb::runCombGroup (int group, const float* input, float* outputs, int count)
{
    // The combs of one register alone, block by block, in runCombs' arithmetic: each comb's outputs
    // (its delayed contents) go to outputs, count samples a comb, combs in order.
    const int channel = group / (combs / lanes), first = (group % (combs / lanes)) * lanes;
    auto* lines = &comb[channel][first];
    float* lastOf = &combLast[channel][first];
    const auto oneMinusDamping = Vector::expand (1.0f - damping), damp = Vector::expand (damping);
    const auto feed = Vector::expand (feedback);
    auto last = Vector::fromRawArray (lastOf);
    alignas (Vector::SIMDRegisterSize) float staged[maxBlock * lanes];
    for (int start = 0; start < count; start += block)
    {
        const int n = std::min (block, count - start);
        for (int k = 0; k < lanes; ++k)
        {
            int index = lines[k].index;
            float* out = outputs + (size_t) (channel * combs + first + k) * (size_t) count + start;
            alongRing (lines[k].buffer, index, n, [&] (int from, int to, int length)
            {
                const auto* d = lines[k].buffer.data() + from;
                std::copy (d, d + length, out + to);
                for (int i = 0; i < length; ++i)
                    staged[(to + i) * lanes + k] = d[i];
            });
        }
        for (int i = 0; i < n; ++i)
        {
            const auto output = Vector::fromRawArray (staged + i * lanes);
            last = undenormalise (output * oneMinusDamping + last * damp);
            undenormalise (Vector::expand (input[start + i]) + last * feed).copyToRawArray (staged + i * lanes);
        }
        for (int k = 0; k < lanes; ++k)
            alongRing (lines[k].buffer, lines[k].index, n, [&] (int from, int to, int length)
            {
                auto* d = lines[k].buffer.data() + from;
                for (int i = 0; i < length; ++i)
                    d[i] = staged[(to + i) * lanes + k];
            });
    }
    last.copyToRawArray (lastOf);
}

void BlockReverb::runCombs (int firstChannel, int channelCount, const float* input, float (*sum)[maxBlock], int count)
{
    // The feedback: the damped output plus the input written back, four combs to a register and
    // every register's recurrence in the same loop, so that they overlap. The outputs are staged
    // sample by sample, every comb of a sample side by side.
    const int width = channelCount * combs;
    alignas (Vector::SIMDRegisterSize) float staged[maxBlock * 2 * combs];
    auto* lines = &comb[firstChannel][0];
    float* lastOf = &combLast[firstChannel][0];
    for (int k = 0; k < width; ++k)
    {
        int index = lines[k].index;
        alongRing (lines[k].buffer, index, count, [&] (int from, int to, int n)
        {
            const auto* d = lines[k].buffer.data() + from;
            for (int i = 0; i < n; ++i)
                staged[(to + i) * width + k] = d[i];
        });
    }

    // The combs' outputs are their delayed contents: summed in comb order, as juce::Reverb adds them.
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < count; ++i)
        {
            const auto* row = staged + i * width + c * combs;
            float total = 0.0f;
            for (int k = 0; k < combs; ++k)
                total += row[k];
            sum[c][i] = total;
        }

    const auto oneMinusDamping = Vector::expand (1.0f - damping), damp = Vector::expand (damping);
    const auto feed = Vector::expand (feedback);
    constexpr int maxRegisters = 2 * combs / lanes;
    const int registers = width / lanes;
    Vector last[maxRegisters];
    for (int r = 0; r < registers; ++r)
        last[r] = Vector::fromRawArray (lastOf + r * lanes);
    for (int i = 0; i < count; ++i)
    {
        const auto in = Vector::expand (input[i]);
        auto* row = staged + i * width;
        for (int r = 0; r < registers; ++r)
        {
            const auto output = Vector::fromRawArray (row + r * lanes);
            last[r] = undenormalise (output * oneMinusDamping + last[r] * damp);
            undenormalise (in + last[r] * feed).copyToRawArray (row + r * lanes);
        }
    }
    for (int r = 0; r < registers; ++r)
        last[r].copyToRawArray (lastOf + r * lanes);

    for (int k = 0; k < width; ++k)
        alongRing (lines[k].buffer, lines[k].index, count, [&] (int from, int to, int n)
        {
            auto* d = lines[k].buffer.data() + from;
            for (int i = 0; i < n; ++i)
                d[i] = staged[(to + i) * width + k];
        });
}

void BlockReverb::runAllPasses (int channel, float* samples, int count)
{
    for (auto& line : allPass[channel])
        alongRing (line.buffer, line.index, count, [&] (int from, int to, int n)
        {
            auto* d = line.buffer.data() + from;
            auto* x = samples + to;
            for (int i = 0; i < n; ++i)
            {
                const float buffered = d[i];
                d[i] = undenormalise (x[i] + buffered * 0.5f);
                x[i] = buffered - x[i];
            }
        });
}
} // namespace tessilo
