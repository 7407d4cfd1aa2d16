#include "dsp/DspToolkit.h"
#include "render/RenderJob.h"
#include <cmath>

namespace tessilo
{
void finishRender (RenderResult& result, const RenderRequest& request)
{
    auto& audio = result.audio;
    const int frames = audio.getNumSamples();

    for (int c = 0; c < audio.getNumChannels() && frames > 0; ++c)
    {
        auto* data = audio.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }

    // Compared in float so that a peak of exactly 0.00001f counts as sound. What is left once DC
    // and sub-sonic offset are out is what the peak scaling sees; a take that was nothing but an
    // offset is silent too.
    const float before = peakLevel (audio);
    if (before >= 0.00001f)
        removeDcZeroPhase (audio, request.sampleRate, result.loopable, request.parallelism);
    const float peak = peakLevel (audio);
    if (! (before >= 0.00001f) || ! (peak >= 0.000005f))
    {
        result.error = "That came out silent. Try another position or source.";
        return;
    }

    // Divide first, in double: the peak sample becomes exactly 0.891f rather than one step off.
    constexpr double target = 0.891;
    const double peakD = (double) peak;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto* data = audio.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            data[i] = (float) ((double) data[i] / peakD * target);
    }

    if (! result.loopable)
    {
        const int fade = (int) (request.sampleRate * 0.002);
        applyFades (audio, fade, fade);
    }

    // Drum transients can still overshoot between samples: then the true peak, not the sample
    // peak, is brought to 0 dBTP, and the peak sample sits a little below 0.891.
    const double truePeak = (double) truePeakLevel (audio, result.loopable, request.parallelism);
    if (truePeak > 1.0)
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            auto* data = audio.getWritePointer (c);
            for (int i = 0; i < frames; ++i)
                data[i] = (float) ((double) data[i] / truePeak);
        }
}
} // namespace tessilo
