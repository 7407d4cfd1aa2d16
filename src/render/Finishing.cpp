#include "dsp/DspToolkit.h"
#include "render/RenderJob.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace tessilo
{
namespace
{
constexpr int region = 1 << 16; // samples of a channel one task works on
} // namespace

void finishRender (RenderResult& result, const RenderRequest& request)
{
    auto& audio = result.audio;
    const int frames = audio.getNumSamples();

    // Whole-take passes of one sample at a time, a region of a channel to a task on the render's threads.
    std::vector<float*> channels;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        channels.push_back (audio.getWritePointer (c));
    const int regions = (frames + region - 1) / region;
    auto eachSample = [&] (auto&& change)
    {
        parallelFor ((int) channels.size() * regions, request.parallelism, [&] (int task)
        {
            auto* data = channels[(size_t) (task / regions)];
            const int from = (task % regions) * region, to = std::min (frames, from + region);
            for (int i = from; i < to; ++i)
                data[i] = change (data[i]);
        });
    };

    eachSample ([] (float x) { return std::isfinite (x) ? x : 0.0f; });

    // Compared in float so that a peak of exactly 0.00001f counts as sound. What is left once DC
    // and sub-sonic offset are out is what the peak scaling sees; a take that was nothing but an
    // offset is silent too.
    const float before = peakLevel (audio, request.parallelism);
    if (before >= 0.00001f)
        removeDcZeroPhase (audio, request.sampleRate, result.loopable, request.parallelism);
    const float peak = peakLevel (audio, request.parallelism);
    if (! (before >= 0.00001f) || ! (peak >= 0.000005f))
    {
        result.error = "That came out silent. Try another position or source.";
        return;
    }

    // Divide first, in double: the peak sample becomes exactly 0.891f rather than one step off.
    constexpr double target = 0.891;
    const double peakD = (double) peak;
    eachSample ([peakD] (float x) { return (float) ((double) x / peakD * target); });

    if (! result.loopable)
    {
        const int fade = (int) (request.sampleRate * 0.002);
        applyFades (audio, fade, fade, request.parallelism);
    }

    // Drum transients can still overshoot between samples: then the true peak, not the sample
    // peak, is brought to 0 dBTP, and the peak sample sits a little below 0.891.
    const double truePeak = (double) truePeakLevel (audio, result.loopable, request.parallelism);
    if (truePeak > 1.0)
        eachSample ([truePeak] (float x) { return (float) ((double) x / truePeak); });
}
} // namespace tessilo
