/*
 * Turns the rows of parameterTable() into the host's parameters and into plain data taken from the
 * same rows. createParameter is the centre: it picks the JUCE parameter class by kind, and both
 * the layout and the default values go through it, so the defaults match what the host holds. The
 * listing reads the rows directly. A float's value text and its unit label are chosen separately,
 * from d.text and d.unit.
 */
#include "model/ParameterLayout.h"
#include "model/SteppedParameters.h"
#include <cmath>

namespace tessilo
{
namespace
{
// Halves go to even, as the default floating-point rounding mode does.
int roundHalfEven (float v) { return (int) std::nearbyint (v); }

// Zero gets no sign, and a negative number brings its own minus.
juce::String withSign (int n) { return n > 0 ? "+" + juce::String (n) : juce::String (n); }

// Returns a pointer to one of the valueText functions; percent is also the fallback after the
// switch.
juce::String (*textFunction (ValueText text)) (float)
{
    switch (text)
    {
        case ValueText::bipolar: return valueText::bipolar;
        case ValueText::semitones: return valueText::semitones;
        case ValueText::cents: return valueText::cents;
        case ValueText::octaves: return valueText::octaves;
        case ValueText::decibels: return valueText::decibels;
        case ValueText::percent: break;
    }
    return valueText::percent;
}

const char* unitText (Unit unit)
{
    switch (unit)
    {
        case Unit::decibels: return "dB";
        case Unit::percent: return "%";
        case Unit::semitones: return "st";
        case Unit::cents: return "ct";
        case Unit::seconds: return "s";
        case Unit::octaves: return "oct";
        case Unit::none: break;
    }
    return "";
}

const char* kindText (ParamKind kind)
{
    return kind == ParamKind::choice ? "choice" : kind == ParamKind::mask ? "mask" : "float";
}
} // namespace

namespace valueText
{
juce::String percent (float v) { return juce::String (roundHalfEven (v * 100.0f)) + " %"; }
juce::String bipolar (float v) { return withSign (roundHalfEven (v * 100.0f)); }
juce::String semitones (float v) { return withSign (roundHalfEven (v)) + " st"; }
juce::String cents (float v) { return juce::String (roundHalfEven (v)) + " ct"; }
juce::String octaves (float v) { return juce::String (roundHalfEven (v)) + " oct"; }
// -29.95 lies halfway between the bottom of the volume range, -30.0, and the next step, -29.9, so
// whatever would round to -30.0 reads "-inf".
juce::String decibels (float v) { return v <= -29.95f ? juce::String ("-inf") : juce::String (v, 1) + " dB"; }
} // namespace valueText

const juce::StringArray& engineNames() { return itemTexts<Engine>(); }

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDescriptor& d)
{
    // The 1 is JUCE's version hint, the same for every parameter.
    const juce::ParameterID id { d.id, 1 };
    switch (d.kind)
    {
        case ParamKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, d.name, d.items(), (int) d.defaultValue);
        case ParamKind::mask:
            return std::make_unique<SteppedInt> (id, d.name, (int) d.low, (int) d.high, (int) d.defaultValue);
        case ParamKind::floating: break;
    }
    // Hosts show the unit beside the value (the value texts carry it already), and step a float whose
    // values are whole numbers.
    const auto text = textFunction (d.text);
    // The lambda copies the function pointer, so it doesn't depend on d after this call. The
    // unused int is the maximum text length.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([text] (float v, int) { return text (v); })
                          .withLabel (unitText (d.unit));
    const juce::NormalisableRange<float> range (d.low, d.high, d.step);
    // The exact comparison holds because whole-number rows pass the literal 1; the volumes' 0.1
    // goes to the plain float below.
    if (d.step == 1.0f)
        return std::make_unique<WholeNumberFloat> (id, d.name, range, d.defaultValue, attributes);
    return std::make_unique<juce::AudioParameterFloat> (id, d.name, range, d.defaultValue, attributes);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& d : parameterTable())
        layout.add (createParameter (d));
    return layout;
}

std::map<juce::String, float> defaultParameterValues()
{
    // Read back through the host's own parameter, so the value is the one a fresh instance holds.
    std::map<juce::String, float> values;
    for (const auto& d : parameterTable())
    {
        const auto parameter = createParameter (d);
        // The trip through 0..1 applies the range's own conversion, which can alter the table's
        // number slightly.
        values[d.id] = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }
    return values;
}

std::vector<ParameterRow> parameterListing()
{
    std::vector<ParameterRow> rows;
    // The braces fill ParameterRow in field order, so the two must change together. Floats and
    // masks have no items and get an empty list.
    for (const auto& d : parameterTable())
        rows.push_back ({ d.id, d.name, kindText (d.kind), d.low, d.high, d.step, d.defaultValue, unitText (d.unit),
                          d.items != nullptr ? d.items() : juce::StringArray() });
    return rows;
}
} // namespace tessilo
