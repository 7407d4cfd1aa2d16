#pragma once
// One description per parameter: everything the host, Mutate, the editor and the renderer know of it.
#include "model/ParameterIds.h"
#include "model/ParameterKinds.h"
#include <optional>
#include <vector>

namespace tessilo
{
/** How the host stores a parameter: a float, a choice index or a slot bit mask (1..255). */
enum class ParamKind { floating, choice, mask };

/** How a float parameter's value reads as text. */
enum class ValueText { percent, bipolar, semitones, cents, octaves, decibels };

/** A float parameter's unit, for metadata (the value texts carry it already). */
enum class Unit { none, decibels, percent, semitones, cents, seconds, octaves };

/** How Mutate draws a new value. */
enum class MutateRule
{
    range,     // uniformly between mutateLow and mutateHigh
    choice,    // any item
    length,    // "1 beat" .. "16 bars"
    mask,      // any non-empty set of the loaded slots
    pitchStep, // octaves, fifths and fourths, unison likeliest
};

struct ParameterDescriptor
{
    ParamId id;
    juce::String name;                           // as the host shows it
    ParamKind kind = ParamKind::floating;
    float low = 0.0f, high = 1.0f, step = 0.0f;  // plain range; choices run 0 .. items - 1
    float defaultValue = 0.0f;                   // plain value (choice index, mask)
    const juce::StringArray& (*items)() = nullptr; // a choice's item texts
    ValueText text = ValueText::percent;         // a float's value text
    Unit unit = Unit::percent;
    MutateRule mutate = MutateRule::range;
    float mutateLow = 0.0f, mutateHigh = 1.0f;
    int defaultLockPosition = 0;                 // place in a new instance's saved lock list, from 1; 0: unlocked
    std::optional<Engine> engine {};             // the engine page it belongs to; none: shared
    juce::String label {}, tooltip {};           // the editor's control label and tooltip

    /** The same parameter belonging to an engine. */
    ParameterDescriptor of (Engine e) const;
    /** The same parameter with Mutate drawing between low and high. */
    ParameterDescriptor mutating (float low, float high) const;
    /** The same parameter locked in a new instance, at the given place of the lock list. */
    ParameterDescriptor lockedAt (int position) const;
    /** The same parameter with the editor's label and tooltip. */
    ParameterDescriptor shows (const juce::String& label, const juce::String& tooltip) const;
};

/** Every parameter, in the order the host sees them. */
const std::vector<ParameterDescriptor>& parameterTable();

/** The description of a parameter named by its constant. */
const ParameterDescriptor& describe (ParamId id);

/** The description of a parameter named by text (a command line, a saved state), or nullptr if none has that ID. */
const ParameterDescriptor* findParameter (const juce::String& id);
} // namespace tessilo
