#include "engines/SlotLevel.h"
#include <cmath>

namespace tessilo
{
float slotVolumeGain (float decibels, VolumeRounding rounding)
{
    constexpr float silentVolumeDb = -29.95f;
    if (! (decibels > silentVolumeDb))
        return 0.0f;
    return std::pow (10.0f, rounding == VolumeRounding::timesPointZeroFive ? decibels * 0.05f : decibels / 20.0f);
}

float slotLevelGain (const Buffer& audio, float decibels, VolumeRounding rounding)
{
    const float peak = peakLevel (audio);
    return peak > 1.0e-6f ? 0.7f / peak * slotVolumeGain (decibels, rounding) : 1.0f;
}

void levelToSlotVolume (Buffer& audio, float decibels, VolumeRounding rounding)
{
    // applyGain leaves the samples alone at a gain of 1.
    audio.applyGain (slotLevelGain (audio, decibels, rounding));
}
} // namespace tessilo
