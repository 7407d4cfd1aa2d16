#pragma once
// Parameters as plain values without a processor: ranges, defaults and the values a parameter can hold.
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>

namespace tessilo
{
struct PlainRange
{
    juce::NormalisableRange<float> range;
    float defaultValue = 0.0f;
    int choices = 0; // item count of a choice parameter, else 0
};

/** Every parameter's range, default and item count, by ID, read once from the layout. */
const std::map<juce::String, PlainRange>& parameterRanges();

/** The plain value a render snapshot reads after the parameter was set to plain (clamped, snapped,
    through 0..1 and back as the processor stores it); plain itself for an unknown ID. */
float heldPlainValue (const juce::String& id, float plain);
} // namespace tessilo
