#pragma once
// Source sounds made from plain maths for the listening tests: each clean (starts and ends on zero,
// zero-mean) unless its name says otherwise.
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace testing_support
{
/** A slowly breathing five-partial pad on A2, a little different on each side. */
juce::AudioBuffer<float> padFixture (double rate, double seconds);

/** Kicks on the beats and hats on the eighths at bpm, every hit opening over 2 ms and decaying to
    exactly zero. */
juce::AudioBuffer<float> drumLoopFixture (double rate, double seconds, double bpm);

/** Kicks alone on every beat at bpm, each opening over 2 ms and decaying to exactly zero. */
juce::AudioBuffer<float> kickLoopFixture (double rate, double seconds, double bpm);

/** 1 ms clicks exactly on a grid of stepBeats at bpm. */
juce::AudioBuffer<float> clickLoopFixture (double rate, double seconds, double bpm, double stepBeats);

/** A sum of steady sines of equal amplitude, the same on both sides. */
juce::AudioBuffer<float> tonesFixture (double rate, double seconds, const std::vector<double>& frequencies,
                                       float amplitude);

/** Plucked notes whose excitation is not zero-mean: each note carries a decaying positive offset. */
juce::AudioBuffer<float> offsetPluckFixture (double rate, double seconds);

/** A request-ready copy of b scaled by gain. */
juce::AudioBuffer<float> scaled (const juce::AudioBuffer<float>& b, float gain);
} // namespace testing_support
