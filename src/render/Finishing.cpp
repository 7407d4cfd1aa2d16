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

    // Compared in float so that a peak of exactly 0.00001f counts as sound.
    const float peak = peakLevel (audio);
    if (! (peak >= 0.00001f))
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
}
} // namespace tessilo
