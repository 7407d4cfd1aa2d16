#pragma once
// A stereo echo that bounces between left and right.
#include <juce_audio_basics/juce_audio_basics.h>

namespace tessilo
{
/** Adds a ping-pong echo of delayFrames in place; nothing when mix < 0.005 or delayFrames <= 0. */
void pingPongEcho (juce::AudioBuffer<float>& buffer, int delayFrames, float feedback, float mix);
} // namespace tessilo
