#include "model/ParameterLayout.h"
#include "model/Limits.h"
#include "model/NoteNames.h"
#include <cmath>

namespace tessilo
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = juce::String (*) (float);

// Halves go to even, as the default floating-point rounding mode does.
int roundHalfEven (float v) { return (int) std::nearbyint (v); }

juce::String withSign (int n) { return n > 0 ? "+" + juce::String (n) : juce::String (n); }

void addFloat (Layout& layout, const juce::String& id, const juce::String& name,
               float low, float high, float step, float defaultValue, TextFunction text)
{
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [text] (float v, int) { return text (v); });
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             juce::NormalisableRange<float> (low, high, step),
                                                             defaultValue, attributes));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& items, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, items,
                                                              defaultIndex));
}

void addMask (Layout& layout, const juce::String& id, const juce::String& name)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, 1, 255, 1));
}

juce::StringArray slotItems (bool withNone)
{
    juce::StringArray items;
    if (withNone)
        items.add ("None");
    for (int i = 1; i <= slotCount; ++i)
        items.add ("Slot " + juce::String (i));
    return items;
}

juce::StringArray keyItems()
{
    juce::StringArray items { "Auto" };
    for (const bool minor : { true, false })
        for (int tonic = 0; tonic < 12; ++tonic)
            items.add (keyName (tonic, minor));
    return items;
}

void addTexture (Layout& l)
{
    using namespace valueText;
    addMask (l, "texSources", "Texture Sources");
    addChoice (l, "texCombine", "Texture Combine", { "Layer", "Chain", "Weave" }, 0);
    addChoice (l, "texMode", "Texture Mode", { "Grains", "Freeze", "Stretch" }, 0);
    addChoice (l, "texLength", "Texture Length", lengthItems(), 4);
    addFloat (l, "texPosition", "Texture Position", 0, 1, 0, 0.3f, percent);
    addFloat (l, "texSpread", "Texture Spread", 0, 1, 0, 0.25f, percent);
    addFloat (l, "texSize", "Texture Size", 0, 1, 0, 0.5f, percent);
    addFloat (l, "texDensity", "Texture Density", 0, 1, 0, 0.6f, percent);
    addFloat (l, "texPitch", "Texture Pitch", -24, 24, 1, 0, semitones);
    addChoice (l, "texHarmony", "Texture Harmony",
               { "Unison", "Octave up", "Octave down", "Fifth", "Octaves + 5th", "Triad (in key)", "Sus4",
                 "Wide", "Minor triad", "Major triad", "7th + 9th" },
               0);
    addFloat (l, "texReverse", "Texture Reverse", 0, 1, 0, 0.2f, percent);
    addFloat (l, "texDetune", "Texture Detune", 0, 50, 0, 8, cents);
    addFloat (l, "texTone", "Texture Tone", -1, 1, 0, -0.2f, bipolar);
    addFloat (l, "texMovement", "Texture Movement", 0, 1, 0, 0.3f, percent);
    addFloat (l, "texWidth", "Texture Width", 0, 1, 0, 0.8f, percent);
    addFloat (l, "texSpace", "Texture Space", 0, 1, 0, 0.4f, percent);
    addFloat (l, "texAttack", "Texture Attack", 0, 1, 0, 0.25f, percent);
    addFloat (l, "texRelease", "Texture Release", 0, 1, 0, 0.35f, percent);
}

void addMorph (Layout& l)
{
    using namespace valueText;
    addChoice (l, "morSourceA", "Morph Source A", slotItems (false), 0);
    addChoice (l, "morSourceB", "Morph Source B", slotItems (false), 1);
    addChoice (l, "morMode", "Morph Mode", { "Imprint", "Blend", "Gate", "Smear" }, 0);
    addChoice (l, "morLength", "Morph Length", lengthItems(), 3);
    addFloat (l, "morAmount", "Morph Amount", 0, 1, 0, 0.8f, percent);
    addFloat (l, "morSweep", "Morph Sweep", -1, 1, 0, 0, bipolar);
    addFloat (l, "morDetail", "Morph Detail", 0, 1, 0, 0.5f, percent);
    addFloat (l, "morPitchA", "Morph Pitch A", -24, 24, 1, 0, semitones);
    addChoice (l, "morReverse", "Morph Reverse", { "None", "Reverse A", "Reverse B", "Both" }, 0);
    addFloat (l, "morTone", "Morph Tone", -1, 1, 0, 0, bipolar);
    addFloat (l, "morWidth", "Morph Width", 0, 1, 0, 0.8f, percent);
    addFloat (l, "morSpace", "Morph Space", 0, 1, 0, 0.2f, percent);
}

// The Impact block; `morEnds` sits among it for the host's order, after `impFilter`.
void addImpactAndShared (Layout& l)
{
    using namespace valueText;
    addChoice (l, "impType", "Impact Type",
               { "Downlifter", "Reverse swell", "Boom", "Whoosh up", "Whoosh down", "Sub drop", "Filter up",
                 "Filter down" },
               0);
    addChoice (l, "impSource", "Impact Source", slotItems (false), 0);
    addChoice (l, "impLength", "Impact Length", lengthItems(), 3);
    addFloat (l, "impPosition", "Impact Position", 0, 1, 0, 0, percent);
    addFloat (l, "impPitch", "Impact Pitch", 0, 36, 1, 12, semitones);
    addFloat (l, "impCurve", "Impact Curve", -1, 1, 0, 0, bipolar);
    addFloat (l, "impSub", "Impact Sub", 0, 1, 0, 0.5f, percent);
    addFloat (l, "impNoise", "Impact Noise", 0, 1, 0, 0.4f, percent);
    addFloat (l, "impDrive", "Impact Drive", 0, 1, 0, 0.2f, percent);
    addFloat (l, "impTone", "Impact Tone", -1, 1, 0, 0, bipolar);
    addFloat (l, "impSpace", "Impact Space", 0, 1, 0, 0.5f, percent);
    addFloat (l, "impTail", "Impact Tail", 0, 1, 0, 0.6f, percent);
    addChoice (l, "impFilter", "Impact Filter", { "Auto", "Low-pass", "High-pass", "Band-pass" }, 0);
    addChoice (l, "morEnds", "Morph Ends", { "Fade", "Ping-pong", "Loop" }, 0);
    addFloat (l, "impResonance", "Impact Resonance", 0, 1, 0, 0.35f, percent);
    addChoice (l, "spaceTail", "Reverb Tail", { "Reverb fades with sound", "Reverb rings out" }, 0);
    addChoice (l, "topDog", "Top Dog", slotItems (true), 0);

    for (int n = 1; n <= slotCount; ++n)
    {
        const auto prefix = "Sample " + juce::String (n);
        addFloat (l, slotWeightId (n), prefix + " Weight", 0, 1, 0, 1.0f, percent);
        addFloat (l, slotPitchId (n), prefix + " Pitch", -24, 24, 1, 0, semitones);
        addFloat (l, slotVolumeId (n), prefix + " Volume", -30, 6, 0.1f, 0, decibels);
    }
}

void addSlicer (Layout& l)
{
    using namespace valueText;
    addMask (l, "slcSources", "Slicer Sources");
    addChoice (l, "slcSlice", "Slicer Slice", { "Transients", "1/8 grid", "1/16 grid", "1/32 grid" }, 2);
    addChoice (l, "slcRate", "Slicer Rate", rateItems(), 2);
    addChoice (l, "slcRepeat", "Slicer Repeat", { "Never", "Every beat", "Every bar", "Every 2 bars" }, 2);
    addChoice (l, "slcLength", "Slicer Length", lengthItems(), 3);
    addFloat (l, "slcShuffle", "Slicer Shuffle", 0, 1, 0, 0.5f, percent);
    addFloat (l, "slcDensity", "Slicer Density", 0, 1, 0, 0.85f, percent);
    addFloat (l, "slcReverse", "Slicer Reverse", 0, 1, 0, 0.15f, percent);
    addFloat (l, "slcStutter", "Slicer Stutter", 0, 1, 0, 0.15f, percent);
    addFloat (l, "slcPitch", "Slicer Pitch", 0, 1, 0, 0, percent);
    addFloat (l, "slcGate", "Slicer Gate", 0.1f, 1, 0, 0.9f, percent);
    addFloat (l, "slcSwing", "Slicer Swing", 0, 1, 0, 0, percent);
    addFloat (l, "slcVariation", "Slicer Variation", 0, 1, 0, 0.25f, percent);
    addFloat (l, "slcTone", "Slicer Tone", -1, 1, 0, 0, bipolar);
    addFloat (l, "slcWidth", "Slicer Width", 0, 1, 0, 0.3f, percent);
    addFloat (l, "slcSpace", "Slicer Space", 0, 1, 0, 0.15f, percent);
    addFloat (l, "slcDrive", "Slicer Drive", 0, 1, 0, 0, percent);
}

void addArp (Layout& l)
{
    using namespace valueText;
    addMask (l, "arpSources", "Arp Sources");
    addChoice (l, "arpPattern", "Arp Pattern", { "Up", "Down", "Up-down", "Random", "Pedal" }, 0);
    addChoice (l, "arpNotes", "Arp Notes",
               { "Triad (in key)", "7th", "Sus4", "Pentatonic", "Scale", "Minor triad", "Octaves only",
                 "5ths + 8ths", "Major triad", "7th + 9th" },
               0);
    addChoice (l, "arpChords", "Arp Chords", { "Hold", "i VI III VII", "i VII VI VII", "i iv VI v", "i VI iv v" },
               1);
    addChoice (l, "arpRate", "Arp Rate", rateItems(), 2);
    addChoice (l, "arpLength", "Arp Length", lengthItems(), 4);
    addFloat (l, "arpPosition", "Arp Position", 0, 1, 0, 0.2f, percent);
    addFloat (l, "arpOctaves", "Arp Octaves", 1, 3, 1, 2, octaves);
    addFloat (l, "arpGate", "Arp Gate", 0.1f, 1, 0, 0.6f, percent);
    addFloat (l, "arpDecay", "Arp Decay", 0, 1, 0, 0.4f, percent);
    addFloat (l, "arpDensity", "Arp Density", 0, 1, 0, 1.0f, percent);
    addFloat (l, "arpAccent", "Arp Accent", 0, 1, 0, 0.4f, percent);
    addFloat (l, "arpSwing", "Arp Swing", 0, 1, 0, 0, percent);
    addFloat (l, "arpPitch", "Arp Pitch", -24, 24, 1, 0, semitones);
    addFloat (l, "arpEcho", "Arp Echo", 0, 1, 0, 0.3f, percent);
    addFloat (l, "arpTone", "Arp Tone", -1, 1, 0, 0, bipolar);
    addFloat (l, "arpWidth", "Arp Width", 0, 1, 0, 0.4f, percent);
    addFloat (l, "arpSpace", "Arp Space", 0, 1, 0, 0.25f, percent);
}
} // namespace

namespace valueText
{
juce::String percent (float v) { return juce::String (roundHalfEven (v * 100.0f)) + " %"; }
juce::String bipolar (float v) { return withSign (roundHalfEven (v * 100.0f)); }
juce::String semitones (float v) { return withSign (roundHalfEven (v)) + " st"; }
juce::String cents (float v) { return juce::String (roundHalfEven (v)) + " ct"; }
juce::String octaves (float v) { return juce::String (roundHalfEven (v)) + " oct"; }
juce::String decibels (float v) { return v <= -29.95f ? juce::String ("-inf") : juce::String (v, 1) + " dB"; }
} // namespace valueText

const juce::StringArray& lengthItems()
{
    static const juce::StringArray items { "1 beat", "2 beats", "1 bar", "2 bars", "4 bars",
                                           "8 bars", "16 bars", "32 bars", "64 bars" };
    return items;
}

const juce::StringArray& rateItems()
{
    static const juce::StringArray items { "1/4", "1/8", "1/16", "1/32", "1/8 triplet", "1/16 triplet" };
    return items;
}

const juce::StringArray& engineNames()
{
    static const juce::StringArray items { "Texture", "Morph", "Impact", "Slicer", "Arp" };
    return items;
}

juce::String slotWeightId (int slotNumber) { return "slotWeight" + juce::String (slotNumber); }
juce::String slotPitchId (int slotNumber) { return "slotPitch" + juce::String (slotNumber); }
juce::String slotVolumeId (int slotNumber) { return "slotVolume" + juce::String (slotNumber); }

std::map<juce::String, float> defaultParameterValues()
{
    // A layout's parameters can only be read once a processor owns them; this one does nothing else.
    struct Holder final : juce::AudioProcessor
    {
        using juce::AudioProcessor::processBlock;
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } holder;
    juce::AudioProcessorValueTreeState state (holder, nullptr, "Defaults", createParameterLayout());
    std::map<juce::String, float> values;
    for (auto* p : holder.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    return values;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    addChoice (layout, "engine", "Engine", engineNames(), 0);
    addChoice (layout, "key", "Key", keyItems(), 0);
    addTexture (layout);
    addMorph (layout);
    addImpactAndShared (layout);
    addSlicer (layout);
    addArp (layout);
    return layout;
}
} // namespace tessilo
