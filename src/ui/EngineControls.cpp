#include "ui/EngineControls.h"
#include "processor/HostName.h"

namespace tessilo
{
namespace
{
EngineControls textureControls()
{
    EngineControls controls;
    controls.title = "2   TEXTURE";
    controls.topRow = {
        { "texSources", "SOURCES", {}, "Which samples to use. Tick several to layer them, chain them one after another, or weave bits of each together over time", juce::String ("texCombine") },
        { "texMode", "MODE", {}, "Grains: a cloud of slices. Freeze: an endless drone. Stretch: the region slowed right down", std::nullopt },
        { "texHarmony", "HARMONY", {}, "Stacks pitched copies: octaves, fifths, a triad (in key, major or minor), 7th + 9th in key, sus4 or a wide spread", std::nullopt },
        { "texLength", "LENGTH", {}, "Length of the render, at the project tempo", std::nullopt },
    };
    controls.dials = {
        { "texPosition", "POSITION", "Where in the sample to take sound from" },
        { "texSpread", "SPREAD", "How much of the sample around Position is used" },
        { "texSize", "SIZE", "Grains: grain length. Freeze and Stretch: smear (bigger = smoother)" },
        { "texDensity", "DENSITY", "Grains: how many overlap. Freeze: how far it wanders. Stretch: jitter" },
        { "texPitch", "PITCH", "Transpose in semitones" },
        { "texReverse", "REVERSE", "Grains: share played backwards. Stretch: past 50 % runs backwards" },
        { "texDetune", "DETUNE", "Spreads the copies out of tune for a wider, chorused sound" },
        { "texMovement", "MOVEMENT", "A low-pass sweep that breathes once every 2 bars" },
        { "texTone", "TONE", "Darker (-) or thinner and brighter (+)" },
        { "texWidth", "WIDTH", "Stereo width" },
        { "texSpace", "SPACE", "Reverb" },
        { "texAttack", "ATTACK", "Fade in, as a share of the length" },
        { "texRelease", "RELEASE", "Fade out, as a share of the length" },
    };
    return controls;
}

EngineControls morphControls()
{
    EngineControls controls;
    controls.title = "2   MORPH";
    controls.topRow = {
        { "morSourceA", "SOURCE A", {}, "The sound you hear", std::nullopt },
        { "morSourceB", "SOURCE B", {}, "The sound that shapes it", std::nullopt },
        { "morMode", "MODE", {}, "How B shapes A", std::nullopt },
        { "morReverse", "REVERSE", {}, "Play A, B or both backwards first", std::nullopt },
        { "morLength", "LENGTH", {}, "Length of the render; both sources loop to fill it", std::nullopt },
        { "morEnds", "ENDS", {}, "Fade: fades in and out. Ping-pong: plays forward then back, loops seamlessly. Loop: the end crossfades into the start, so it loops seamlessly in " + hostName(), std::nullopt },
    };
    controls.dials = {
        { "morAmount", "AMOUNT", "How strongly B shapes A" },
        { "morSweep", "SWEEP", "+ : the effect grows across the length. - : it fades away" },
        { "morDetail", "DETAIL", "Imprint: bands and speed. Gate: how fast it closes. Smear: shorter (+) or longer (-) smear" },
        { "morPitchA", "PITCH A", "Transpose A in semitones" },
        { "morTone", "TONE", "Darker (-) or thinner and brighter (+)" },
        { "morWidth", "WIDTH", "Stereo width" },
        { "morSpace", "SPACE", "Reverb" },
    };
    return controls;
}

EngineControls impactControls()
{
    EngineControls controls;
    controls.title = "2   IMPACT";
    controls.topRow = {
        { "impType", "TYPE", {}, "What kind of effect to make", std::nullopt },
        { "impSource", "SOURCE", {}, "Which sample slot to use", std::nullopt },
        { "impFilter", "FILTER", {}, "For the Whoosh and Filter types. Auto: band-pass for Whoosh, low-pass for Filter", std::nullopt },
        { "impLength", "LENGTH", {}, "Length of the render, at the project tempo", std::nullopt },
    };
    controls.dials = {
        { "impPosition", "POSITION", "Where in the sample the hit or material starts" },
        { "impPitch", "PITCH", "How far it drops (or how wide the sweep is), in semitones" },
        { "impCurve", "CURVE", "+ : holds back, then moves late. - : moves early" },
        { "impSub", "SUB", "Level of the sine tuned to the key's root" },
        { "impNoise", "NOISE", "Noise coloured by the source" },
        { "impDrive", "DRIVE", "Saturation" },
        { "impTone", "TONE", "Darker (-) or thinner and brighter (+)" },
        { "impSpace", "SPACE", "Reverb (for Reverse swell: the size of the swell)" },
        { "impTail", "TAIL", "How long it hangs on" },
        { "impResonance", "RESONANCE", "Filter resonance, for the Whoosh and Filter types" },
    };
    return controls;
}

EngineControls slicerControls()
{
    EngineControls controls;
    controls.title = "2   SLICER";
    controls.topRow = {
        { "slcSources", "SOURCES", {}, "Which samples to slice. With several, Weight (in Sample settings) sets how often each is used", juce::String() },
        { "slcSlice", "SLICE", {}, "Where to cut: at each hit (Transients), or on a grid at the project tempo", std::nullopt },
        { "slcRate", "RATE", {}, "How long each step of the pattern is", std::nullopt },
        { "slcRepeat", "REPEAT", {}, "How often the pattern repeats. Never: a new step every time", std::nullopt },
        { "slcLength", "LENGTH", {}, "Length of the render, at the project tempo", std::nullopt },
    };
    controls.dials = {
        { "slcShuffle", "SHUFFLE", "0: slices play in their own order. Up: more of them picked at random" },
        { "slcDensity", "DENSITY", "How many steps play; the rest are rests" },
        { "slcReverse", "REVERSE", "How many steps play backwards" },
        { "slcStutter", "STUTTER", "How many steps repeat 2, 3 or 4 times" },
        { "slcPitch", "PITCH", "How many steps move up or down the scale, and how far" },
        { "slcGate", "GATE", "How much of each step sounds: low for tight, choppy hits" },
        { "slcSwing", "SWING", "Pushes every second step late" },
        { "slcVariation", "VARIATION", "How much each repeat of the pattern differs" },
        { "slcTone", "TONE", "Darker (-) or thinner and brighter (+)" },
        { "slcWidth", "WIDTH", "Spreads the steps across the stereo field" },
        { "slcSpace", "SPACE", "Reverb" },
        { "slcDrive", "DRIVE", "Saturation" },
    };
    return controls;
}

EngineControls arpControls()
{
    EngineControls controls;
    controls.title = "2   ARP";
    controls.topRow = {
        { "arpSources", "SOURCES", {}, "Which samples play the notes. The Top dog plays the beats; Weight sets how often the others play", juce::String() },
        { "arpPattern", "PATTERN", {}, "The order of the notes. Pedal alternates the root with the notes above it", std::nullopt },
        { "arpNotes", "NOTES", {}, "Which notes are in the run. Triad (in key), 7th, 7th + 9th, Sus4, Pentatonic and Scale use the key's notes; Major / Minor triad, Octaves only and 5ths + 8ths are fixed chords on each chord's root", std::nullopt },
        { "arpChords", "CHORDS", {}, "A chord progression, one chord a bar. Hold stays on the key's root", std::nullopt },
        { "arpRate", "RATE", {}, "How fast the notes go", std::nullopt },
        { "arpLength", "LENGTH", {}, "Length of the render, at the project tempo", std::nullopt },
    };
    controls.dials = {
        { "arpPosition", "POSITION", "Where in the sample each note starts" },
        { "arpOctaves", "OCTAVES", "How many octaves the pattern climbs" },
        { "arpGate", "GATE", "How long each note lasts" },
        { "arpDecay", "DECAY", "Low: short plucks. High: notes hold" },
        { "arpDensity", "DENSITY", "How many notes play; the rest are rests" },
        { "arpAccent", "ACCENT", "How much harder the beats hit than the notes between" },
        { "arpSwing", "SWING", "Pushes every second note late" },
        { "arpPitch", "PITCH", "Transpose in semitones" },
        { "arpEcho", "ECHO", "A dotted-eighth ping-pong delay" },
        { "arpTone", "TONE", "Darker (-) or thinner and brighter (+)" },
        { "arpWidth", "WIDTH", "Spreads the notes left and right" },
        { "arpSpace", "SPACE", "Reverb" },
    };
    return controls;
}
} // namespace

EngineControls engineControls (int engine)
{
    switch (engine)
    {
        case 1: return morphControls();
        case 2: return impactControls();
        case 3: return slicerControls();
        case 4: return arpControls();
        default: return textureControls();
    }
}
} // namespace tessilo
