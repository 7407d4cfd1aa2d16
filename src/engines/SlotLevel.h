#pragma once
// How every engine levels a slot's audio before using it: a 0.7 peak, then the slot's volume.
#include "dsp/DspToolkit.h"

namespace tessilo
{
/** How 10^(dB / 20) is rounded. The pattern engines (Slicer, Arp) were made with dB * 0.05 and the
    others with dB / 20; in single precision these differ for some volumes, so each keeps its own. */
enum class VolumeRounding { timesPointZeroFive, overTwenty };

/** Linear gain of a slot volume in dB: 0 at the bottom of the range (-29.95 dB) and for no number. */
float slotVolumeGain (float decibels, VolumeRounding rounding);

/** The gain levelToSlotVolume gives audio: 1 for audio that is (nearly) silent. */
float slotLevelGain (const Buffer& audio, float decibels, VolumeRounding rounding);

/** Scales audio to a 0.7 peak times its slot volume; audio that is (nearly) silent stays unscaled. */
void levelToSlotVolume (Buffer& audio, float decibels, VolumeRounding rounding);
} // namespace tessilo
