#pragma once
// What the parameter table gives the host, the defaults and the renderer's listing.
#include "model/ParameterDescriptor.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>

namespace tessilo
{
/** Every parameter of the plug-in, in the order the host sees them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The host's parameter of one description, unowned by any processor. */
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDescriptor& descriptor);

/** Every parameter's default plain value, by ID, exactly as the host's parameter reads it back. */
std::map<juce::String, float> defaultParameterValues();

/** One parameter as the renderer lists it. */
struct ParameterRow
{
    juce::String id, name, kind; // kind: "float", "choice" or "mask"
    float low = 0.0f, high = 0.0f, step = 0.0f, defaultValue = 0.0f;
    juce::String unit;           // "dB", "%", "st", "ct", "s", "oct" or empty
    juce::StringArray choices;   // a choice's item texts
};

/** Every parameter in host order, for the renderer's listing. */
std::vector<ParameterRow> parameterListing();

/** The engine names in `engine` order. */
const juce::StringArray& engineNames();

/** Value texts of the float parameters. */
namespace valueText
{
juce::String percent (float v);
juce::String bipolar (float v);
juce::String semitones (float v);
juce::String cents (float v);
juce::String octaves (float v);
juce::String decibels (float v);
} // namespace valueText
} // namespace tessilo
