#include "engines/PreparedSource.h"
#include "engines/SlotLevel.h"
#include "engines/Sources.h"
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
juce::AudioBuffer<float> preparedSource (const RenderRequest& request, int slot)
{
    auto audio = slotAudio (request, slot);
    levelToSlotVolume (audio, request.param (ids::slotVolume (slot + 1)), VolumeRounding::timesPointZeroFive);
    return audio;
}

float drawUnit (juce::Random& random)
{
    return juce::jmin (random.nextFloat(), 0.9999999f);
}
} // namespace tessilo
