#pragma once
// JUCE's parameter classes, marked as stepped where their values are whole numbers, so hosts show
// integers: JUCE's wrappers give a step count only to a discrete parameter.
#include <juce_audio_processors/juce_audio_processors.h>

namespace tessilo
{
/** A float whose interval is 1 (semitones, octaves): a host steps it. */
class WholeNumberFloat final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;
    bool isDiscrete() const override { return true; }
    // JUCE's float reports no steps whatever its interval: the count comes from the range instead.
    int getNumSteps() const override { return juce::RangedAudioParameter::getNumSteps(); }
};

/** An integer parameter a host steps. */
class SteppedInt final : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};
} // namespace tessilo
