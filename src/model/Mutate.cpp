#include "model/Mutate.h"
#include "model/PlainValues.h"
#include <map>
#include <optional>

namespace tessilo
{
namespace
{
struct Range
{
    float low, high;
};

// Narrower ranges than the parameters' own, so Mutate stays musical.
const std::map<juce::String, Range>& mutateRanges()
{
    static const std::map<juce::String, Range> ranges {
        { "texSpread", { 0.05f, 0.7f } },   { "texDensity", { 0.2f, 1.0f } },   { "texReverse", { 0.0f, 0.7f } },
        { "texDetune", { 0.0f, 25.0f } },   { "texTone", { -0.7f, 0.4f } },     { "texWidth", { 0.5f, 1.0f } },
        { "texSpace", { 0.1f, 0.8f } },     { "texAttack", { 0.05f, 0.6f } },   { "texRelease", { 0.1f, 0.7f } },
        { "morAmount", { 0.4f, 1.0f } },    { "morTone", { -0.6f, 0.5f } },     { "morWidth", { 0.5f, 1.0f } },
        { "morSpace", { 0.0f, 0.6f } },     { "impPitch", { 5.0f, 30.0f } },    { "impTone", { -0.6f, 0.4f } },
        { "impSpace", { 0.2f, 0.9f } },     { "impTail", { 0.3f, 1.0f } },      { "impDrive", { 0.0f, 0.6f } },
        { "impResonance", { 0.1f, 0.75f } }, { "slcDensity", { 0.5f, 1.0f } },  { "slcReverse", { 0.0f, 0.5f } },
        { "slcStutter", { 0.0f, 0.6f } },   { "slcPitch", { 0.0f, 0.6f } },     { "slcGate", { 0.4f, 1.0f } },
        { "slcSwing", { 0.0f, 0.5f } },     { "slcTone", { -0.6f, 0.4f } },     { "slcSpace", { 0.0f, 0.5f } },
        { "slcDrive", { 0.0f, 0.5f } },     { "arpGate", { 0.3f, 1.0f } },      { "arpDensity", { 0.6f, 1.0f } },
        { "arpSwing", { 0.0f, 0.4f } },     { "arpEcho", { 0.0f, 0.6f } },      { "arpTone", { -0.6f, 0.4f } },
        { "arpSpace", { 0.05f, 0.6f } },
    };
    return ranges;
}

// Octaves, fifths and fourths, with unison the likeliest.
constexpr float pitchSteps[13] = { -24, -12, -12, -7, -5, 0, 0, 0, 0, 5, 7, 12, 12 };

bool isSourceMask (const juce::String& id) { return id == "texSources" || id == "slcSources" || id == "arpSources"; }
bool isLength (const juce::String& id) { return id.endsWith ("Length"); }
bool isPitchStep (const juce::String& id) { return id == "texPitch" || id == "morPitchA" || id == "arpPitch"; }

// The new plain value for one parameter, or nothing when it is to be left alone.
std::optional<float> drawValue (const juce::String& id, const juce::NormalisableRange<float>& range, int choices,
                                juce::Random& random, int loadedMask)
{
    if (isSourceMask (id))
    {
        if (loadedMask == 0)
            return std::nullopt;
        for (;;)
            if (const int m = random.nextInt (256) & loadedMask; m != 0)
                return (float) m;
    }
    if (isLength (id))
        return (float) random.nextInt (7); // "1 beat" .. "16 bars"
    if (choices > 0)
        return (float) random.nextInt (choices);
    if (isPitchStep (id))
        return pitchSteps[random.nextInt (13)];

    Range r { range.start, std::max (range.start, range.end) };
    if (const auto it = mutateRanges().find (id); it != mutateRanges().end())
        r = it->second;
    return r.low + (r.high - r.low) * random.nextFloat();
}
} // namespace

const juce::StringArray& defaultLockedParameters()
{
    static const juce::StringArray ids { "texSources", "texCombine", "texLength", "morSourceA", "morSourceB",
                                         "morLength",  "morEnds",    "impSource", "impLength",  "impType",
                                         "slcSources", "slcLength",  "arpSources", "arpLength" };
    return ids;
}

const juce::StringArray& engineParameterIds (int engine)
{
    static const juce::StringArray ids[5] = {
        { "texSources", "texCombine", "texMode", "texLength", "texPosition", "texSpread", "texSize", "texDensity",
          "texPitch", "texHarmony", "texReverse", "texDetune", "texTone", "texMovement", "texWidth", "texSpace",
          "texAttack", "texRelease" },
        { "morSourceA", "morSourceB", "morMode", "morLength", "morAmount", "morSweep", "morDetail", "morPitchA",
          "morReverse", "morTone", "morWidth", "morSpace", "morEnds" },
        { "impType", "impSource", "impLength", "impPosition", "impPitch", "impCurve", "impSub", "impNoise",
          "impDrive", "impTone", "impSpace", "impTail", "impFilter", "impResonance" },
        { "slcSources", "slcSlice", "slcRate", "slcRepeat", "slcLength", "slcShuffle", "slcDensity", "slcReverse",
          "slcStutter", "slcPitch", "slcGate", "slcSwing", "slcVariation", "slcTone", "slcWidth", "slcSpace",
          "slcDrive" },
        { "arpSources", "arpPattern", "arpNotes", "arpChords", "arpRate", "arpLength", "arpPosition", "arpOctaves",
          "arpGate", "arpDecay", "arpDensity", "arpAccent", "arpSwing", "arpPitch", "arpEcho", "arpTone", "arpWidth",
          "arpSpace" },
    };
    return ids[engine >= 1 && engine <= 4 ? engine : 0];
}

void randomiseEngine (juce::AudioProcessorValueTreeState& parameters, int engine, const juce::StringArray& lockedIds,
                      juce::Random& random, int loadedMask)
{
    for (const auto& id : engineParameterIds (engine))
    {
        auto* parameter = parameters.getParameter (id);
        if (lockedIds.contains (id) || parameter == nullptr)
            continue;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        const auto& range = parameter->getNormalisableRange();
        if (const auto value = drawValue (id, range, choice != nullptr ? choice->choices.size() : 0, random, loadedMask))
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (*value)));
    }
}

void randomiseValues (std::map<juce::String, float>& values, int engine, const juce::StringArray& lockedIds,
                      juce::Random& random, int loadedMask)
{
    for (const auto& id : engineParameterIds (engine))
    {
        const auto known = parameterRanges().find (id);
        if (lockedIds.contains (id) || known == parameterRanges().end())
            continue;
        if (const auto value = drawValue (id, known->second.range, known->second.choices, random, loadedMask))
            values[id] = heldPlainValue (id, *value);
    }
}
} // namespace tessilo
