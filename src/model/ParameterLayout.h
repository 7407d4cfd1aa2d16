#pragma once
// The 108 automatable parameters, their IDs, ranges and value texts.
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>

namespace tessilo
{
/** Every parameter of the plug-in, in the order the host sees them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Every parameter's default plain value, by ID, as a render snapshot would store it. */
std::map<juce::String, float> defaultParameterValues();

/** The nine LENGTHS item texts, "1 beat" .. "64 bars". */
const juce::StringArray& lengthItems();

/** The six RATES item texts, "1/4" .. "1/16 triplet". */
const juce::StringArray& rateItems();

/** Beats per step of each RATES item. */
constexpr double rateBeats[6] = { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };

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

/** Slot-suffixed parameter IDs, slot 1..8. */
juce::String slotWeightId (int slotNumber);
juce::String slotPitchId (int slotNumber);
juce::String slotVolumeId (int slotNumber);
} // namespace tessilo
