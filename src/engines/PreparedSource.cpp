#include "engines/PreparedSource.h"
#include "model/ParameterLayout.h"
#include "engines/Sources.h"
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
float slotVolumeGain (float decibels)
{
    if (decibels <= -29.95f || ! (decibels > -100.0f))
        return 0.0f;
    return std::pow (10.0f, decibels * 0.05f);
}

juce::AudioBuffer<float> preparedSource (const RenderRequest& request, int slot)
{
    auto audio = slotAudio (request, slot);
    const float peak = peakLevel (audio);
    if (peak > 1.0e-6f)
        audio.applyGain (0.7f / peak * slotVolumeGain (request.param (slotVolumeId (slot + 1))));
    return audio;
}

float drawUnit (juce::Random& random)
{
    return juce::jmin (random.nextFloat(), 0.9999999f);
}
} // namespace tessilo
