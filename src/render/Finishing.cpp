#include "dsp/DspToolkit.h"
#include "dsp/Avx2.h"
#include "render/RenderJob.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace tessilo
{
namespace
{
constexpr int region = 1 << 16; // samples of a channel one task works on

/** x = (float) ((double) x / divisor * gain) over count samples: divided first, in double. */
void divideThrough (float* x, int count, double divisor, double gain)
{
    for (int i = 0; i < count; ++i)
        x[i] = (float) ((double) x[i] / divisor * gain);
}

#if TESSILO_AVX2_KERNELS
/** divideThrough on AVX2's wider registers: division and products round the same in any width. */
__attribute__ ((target ("avx2"))) void divideThroughAvx2 (float* x, int count, double divisor, double gain)
{
    for (int i = 0; i < count; ++i)
        x[i] = (float) ((double) x[i] / divisor * gain);
}
#endif

/** divideThrough on the widest registers the processor has; the same samples on every one. */
void divideThroughFastest (float* x, int count, double divisor, double gain)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return divideThroughAvx2 (x, count, divisor, gain);
   #endif
    divideThrough (x, count, divisor, gain);
}
} // namespace

void finishRender (RenderResult& result, const RenderRequest& request)
{
    auto& audio = result.audio;
    const int frames = audio.getNumSamples();

    // Non-finite samples become 0 as the DC removal reads them. Compared in float so that a peak of
    // exactly 0.00001f counts as sound. What is left once DC and sub-sonic offset are out is what the
    // peak scaling sees; a take that was nothing but an offset is silent too.
    constexpr float sound = 0.00001f;
    const auto dc = removeDcZeroPhase (audio, request.sampleRate, result.loopable, sound, true, request.parallelism);
    if (! (dc.inputPeak >= sound) || ! (dc.outputPeak >= 0.000005f))
    {
        result.error = "That came out silent. Try another position or source.";
        return;
    }

    // Whole-take passes of one sample at a time, a region of a channel to a task on the render's threads.
    std::vector<float*> channels;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        channels.push_back (audio.getWritePointer (c));
    const int regions = (frames + region - 1) / region;
    static_assert (region % truePeakSpan == 0, "a region holds whole spans");
    const int spans = (frames + truePeakSpan - 1) / truePeakSpan, spansPerRegion = region / truePeakSpan;
    std::vector<float> reaches ((size_t) channels.size() * (size_t) spans);

    // One pass: divide first, in double, so that the peak sample becomes exactly 0.891f rather than
    // one step off; then the 2 ms edge fades (the fade-out multiplying what the fade-in left where they
    // meet); then, while the region is in cache, the loudest sample each true-peak span reads. Those
    // spans reach less than a span into their neighbours: the ones next to a region's ends, which read
    // the regions either side (or, for a loop, the take's other end), follow once every region is done.
    constexpr double target = 0.891;
    const double peakD = (double) dc.outputPeak;
    const int fade = result.loopable ? 0 : std::min (frames, (int) (request.sampleRate * 0.002));
    const double halfPi = juce::MathConstants<double>::halfPi;
    auto spansOf = [&] (int task, auto&& each)
    {
        const int from = (task % regions) * region, to = std::min (frames, from + region);
        const int first = (task % regions) * spansPerRegion, end = std::min (spans, first + spansPerRegion);
        for (int b = first; b < end; ++b)
            each (b, b > first && (b + 2) * truePeakSpan <= to);
    };
    parallelFor ((int) channels.size() * regions, request.parallelism, [&] (int task)
    {
        auto* data = channels[(size_t) (task / regions)];
        const int from = (task % regions) * region, to = std::min (frames, from + region);
        divideThroughFastest (data + from, to - from, peakD, target);
        for (int j = from; j < std::min (to, fade); ++j)
            data[j] *= (float) std::sin (j * (halfPi / fade));
        for (int i = std::max (from, frames - fade); i < to; ++i)
            data[i] *= (float) std::sin ((frames - 1 - i) * (halfPi / fade));
        float* reach = reaches.data() + (size_t) (task / regions) * (size_t) spans;
        spansOf (task, [&] (int b, bool inside)
        {
            if (inside)
                reach[b] = truePeakReach (data, frames, result.loopable, b);
        });
    });
    for (int task = 0; task < (int) channels.size() * regions; ++task)
        spansOf (task, [&] (int b, bool inside)
        {
            if (! inside)
                reaches[(size_t) (task / regions) * (size_t) spans + (size_t) b]
                    = truePeakReach (channels[(size_t) (task / regions)], frames, result.loopable, b);
        });
    // The spans' reads cover every sample, so the loudest of them is the sample peak.
    float samplePeak = 0.0f;
    for (float r : reaches)
        samplePeak = std::max (samplePeak, r);

    // Drum transients can still overshoot between samples: then the true peak, not the sample
    // peak, is brought to 0 dBTP, and the peak sample sits a little below 0.891.
    const double truePeak = (double) truePeakLevel (audio, result.loopable, samplePeak, reaches, request.parallelism);
    if (truePeak > 1.0)
        parallelFor ((int) channels.size() * regions, request.parallelism, [&] (int task)
        {
            auto* data = channels[(size_t) (task / regions)];
            const int from = (task % regions) * region, to = std::min (frames, from + region);
            divideThroughFastest (data + from, to - from, truePeak, 1.0); // times 1 is exact
        });
}
} // namespace tessilo
