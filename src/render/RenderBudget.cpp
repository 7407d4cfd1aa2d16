#include "render/RenderBudget.h"
#include <cmath>

namespace tessilo
{
namespace
{
// Stereo float buffers of the output's length that an engine holds at once (output, layers,
// effect and finishing copies), measured from the engines' peaks with room to spare.
constexpr double workingBuffers = 4.0;
constexpr double bytesPerStereoFrame = 2.0 * sizeof (float);

const ParamId lengthIds[] = { ids::texLength, ids::morLength, ids::impLength, ids::slcLength, ids::arpLength };
} // namespace

juce::int64 estimateRenderBytes (const RenderRequest& request)
{
    const int engine = request.engine >= 1 && request.engine <= 4 ? request.engine : 0;
    const double outputFrames = std::max (0, request.lengthSamples (lengthIds[engine]));
    double bytes = outputFrames * bytesPerStereoFrame * workingBuffers;

    for (int i = 0; i < (int) request.slots.size(); ++i)
    {
        const auto& sample = request.slots[(size_t) i];
        if (sample == nullptr || ! (sample->sampleRate > 0.0))
            continue;
        // A slot pitched down plays slower, so its resampled copy is longer.
        const double pitch = request.param (ids::slotPitch (i + 1));
        const double step = sample->sampleRate / request.sampleRate * std::pow (2.0, pitch / 12.0);
        if (step > 0.0 && std::isfinite (step))
            bytes += sample->audio.getNumSamples() / step * bytesPerStereoFrame;
    }
    return std::isfinite (bytes) ? (juce::int64) std::min (bytes, 9.0e18) : std::numeric_limits<juce::int64>::max();
}

juce::int64 renderMemoryBudget()
{
    return (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() * 1024 * 1024 / 4;
}

juce::String checkRenderBudget (const RenderRequest& request)
{
    const auto needed = estimateRenderBytes (request);
    if (needed <= renderMemoryBudget())
        return {};
    const double gigabytes = (double) needed / (1024.0 * 1024.0 * 1024.0);
    return "Not enough memory for this render: it needs about " + juce::String (gigabytes, 1)
           + " GB. Try a shorter length, a lower sample rate or fewer sources.";
}

juce::String outOfMemoryMessage()
{
    return "Not enough memory for this render. Try a shorter length, a lower sample rate or fewer sources.";
}
} // namespace tessilo
