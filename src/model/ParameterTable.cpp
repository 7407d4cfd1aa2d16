// The 108 parameters, one description each, in the order the host sees them.
#include "model/ParameterDescriptor.h"
#include "model/Limits.h"

namespace tessilo
{
namespace
{
using Table = std::vector<ParameterDescriptor>;

// The base of the float rows: the host's range also becomes Mutate's range, which a later
// mutating() may narrow. The kind and the Mutate rule stay at the struct's defaults, floating and
// range. A step of 0 leaves the value continuous.
ParameterDescriptor number (ParamId id, const juce::String& name, float low, float high, float step, float defaultValue,
                            ValueText text, Unit unit)
{
    // Fills the first two fields by position, so id and name must stay first in the struct.
    ParameterDescriptor d { id, name };
    d.low = d.mutateLow = low;
    d.high = d.mutateHigh = high;
    d.step = step;
    d.defaultValue = defaultValue;
    d.text = text;
    d.unit = unit;
    return d;
}

// A share 0..1 (from low), shown as a percentage.
ParameterDescriptor amount (ParamId id, const juce::String& name, float defaultValue, float low = 0.0f)
{
    return number (id, name, low, 1.0f, 0.0f, defaultValue, ValueText::percent, Unit::percent);
}

// -1..1, shown as a signed percentage without the sign.
ParameterDescriptor bipolar (ParamId id, const juce::String& name, float defaultValue)
{
    return number (id, name, -1.0f, 1.0f, 0.0f, defaultValue, ValueText::bipolar, Unit::percent);
}

// The step of 1 makes createParameter choose the whole-number class. Both limits are arguments
// because Impact Pitch runs 0..36 and the others -24..24.
ParameterDescriptor semitones (ParamId id, const juce::String& name, float low, float high, float defaultValue)
{
    return number (id, name, low, high, 1.0f, defaultValue, ValueText::semitones, Unit::semitones);
}

// items is a function, called here for the count and again later for the texts, so the list exists
// in one place. The highest value is the last index: the 25 key items give 0..24.
ParameterDescriptor choiceOf (ParamId id, const juce::String& name, const juce::StringArray& (*items)(), int defaultIndex)
{
    ParameterDescriptor d { id, name };
    d.kind = ParamKind::choice;
    d.items = items;
    d.high = d.mutateHigh = (float) (items().size() - 1);
    d.step = 1.0f;
    d.defaultValue = (float) defaultIndex;
    d.unit = Unit::none;
    d.mutate = MutateRule::choice;
    return d;
}

// Takes the default as an enum value and gets the texts from the same enum, so the two can't be
// mismatched. The enum's numeric value is the stored index: Length::fourBars becomes 4.
template <typename Enum>
ParameterDescriptor choiceOf (ParamId id, const juce::String& name, Enum defaultValue)
{
    auto d = choiceOf (id, name, &itemTexts<Enum>, (int) defaultValue);
    // Length rows get their own rule here, so no row has to ask for it: Mutate then draws "1 beat"
    // to "16 bars", though the host offers up to "64 bars".
    if (std::is_same_v<Enum, Length>)
        d.mutate = MutateRule::length;
    return d;
}

// A set of slots held as a number, one bit for each of eight slots. The default, 1, has a single
// slot in it.
ParameterDescriptor mask (ParamId id, const juce::String& name)
{
    ParameterDescriptor d { id, name };
    d.kind = ParamKind::mask;
    // Starting at 1 keeps the empty set, 0, out of the range; the top, 255, has all eight bits
    // set.
    d.low = d.mutateLow = d.defaultValue = 1.0f;
    d.high = d.mutateHigh = 255.0f;
    d.step = 1.0f;
    d.unit = Unit::none;
    d.mutate = MutateRule::mask;
    return d;
}

// Switches a semitone row from the plain range to the rule that favours octaves, fifths and
// fourths.
ParameterDescriptor pitchSteps (ParameterDescriptor d)
{
    d.mutate = MutateRule::pitchStep;
    return d;
}

// Shared by the five TONE rows. These texts reach juce::String as plain char pointers, which JUCE
// expects to be ASCII.
constexpr const char* toneTip = "Darker (-) or thinner and brighter (+)";
// Used by four engines; Morph has its own text, which adds that its sources loop to fill the
// length.
constexpr const char* lengthTip = "Length of the render, at the project tempo";

// These rows have no of() call, so their engine stays empty, which marks them as shared.
void addShared (Table& t)
{
    // The first row overall, and so also the one describe falls back to.
    t.push_back (choiceOf (ids::engine, "Engine", Engine::texture));
    t.push_back (choiceOf (ids::key, "Key", &keyItems, 0)
                     .shows ("KEY", "Auto uses the key detected from the tonal samples. Used by the Arp and Slicer pitches and by the sub in Impact."));
}

// Rows start from a builder and add what they need by chained calls that return changed copies: of
// for the page, lockedAt for the lock list, mutating for a narrower draw, shows for the editor.
// The push order is the host's order.
void addTexture (Table& t)
{
    const auto e = Engine::texture;
    // Lock places run on across the engines: Texture has 1 to 3, Morph 4 to 7, Impact 8 to 10,
    // Slicer 11 and 12, Arp 13 and 14. The numbers set the order of a new instance's lock list.
    t.push_back (mask (ids::texSources, "Texture Sources").of (e).lockedAt (1)
                     .shows ("SOURCES", "Which samples to use. Tick several to layer them, chain them one after another, or weave bits of each together over time"));
    // Without shows, the label and tooltip stay empty.
    t.push_back (choiceOf (ids::texCombine, "Texture Combine", TextureCombine::layer).of (e).lockedAt (2));
    t.push_back (choiceOf (ids::texMode, "Texture Mode", TextureMode::grains).of (e)
                     .shows ("MODE", "Grains: a cloud of slices. Freeze: an endless drone. Stretch: the region slowed right down"));
    t.push_back (choiceOf (ids::texLength, "Texture Length", Length::fourBars).of (e).lockedAt (3).shows ("LENGTH", lengthTip));
    t.push_back (amount (ids::texPosition, "Texture Position", 0.3f).of (e).shows ("POSITION", "Where in the sample to take sound from"));
    // The host's range stays 0..1 while Mutate draws from 0.05 to 0.7, so both extremes are left
    // to the user.
    t.push_back (amount (ids::texSpread, "Texture Spread", 0.25f).of (e).mutating (0.05f, 0.7f)
                     .shows ("SPREAD", "How much of the sample around Position is used"));
    t.push_back (amount (ids::texSize, "Texture Size", 0.5f).of (e)
                     .shows ("SIZE", "Grains: grain length. Freeze and Stretch: smear (bigger = smoother)"));
    t.push_back (amount (ids::texDensity, "Texture Density", 0.6f).of (e).mutating (0.2f, 1.0f)
                     .shows ("DENSITY", "Grains: how many overlap. Freeze: how far it wanders. Stretch: jitter"));
    t.push_back (pitchSteps (semitones (ids::texPitch, "Texture Pitch", -24, 24, 0)).of (e).shows ("PITCH", "Transpose in semitones"));
    t.push_back (choiceOf (ids::texHarmony, "Texture Harmony", TextureHarmony::unison).of (e)
                     .shows ("HARMONY", "Stacks pitched copies: octaves, fifths, a triad (in key, major or minor), 7th + 9th in key, sus4 or a wide spread"));
    t.push_back (amount (ids::texReverse, "Texture Reverse", 0.2f).of (e).mutating (0.0f, 0.7f)
                     .shows ("REVERSE", "Grains: share played backwards. Stretch: past 50 % runs backwards"));
    // Continuous, yet the text rounds to whole cents: 8.4 reads "8 ct". Mutate stays in the lower
    // half of the range.
    t.push_back (number (ids::texDetune, "Texture Detune", 0, 50, 0, 8, ValueText::cents, Unit::cents).of (e).mutating (0.0f, 25.0f)
                     .shows ("DETUNE", "Spreads the copies out of tune for a wider, chorused sound"));
    // The default reads "-20", and Mutate's range runs from "-70" to "+40", leaning to the darker
    // side.
    t.push_back (bipolar (ids::texTone, "Texture Tone", -0.2f).of (e).mutating (-0.7f, 0.4f).shows ("TONE", toneTip));
    t.push_back (amount (ids::texMovement, "Texture Movement", 0.3f).of (e).shows ("MOVEMENT", "A low-pass sweep that breathes once every 2 bars"));
    t.push_back (amount (ids::texWidth, "Texture Width", 0.8f).of (e).mutating (0.5f, 1.0f).shows ("WIDTH", "Stereo width"));
    t.push_back (amount (ids::texSpace, "Texture Space", 0.4f).of (e).mutating (0.1f, 0.8f).shows ("SPACE", "Reverb"));
    t.push_back (amount (ids::texAttack, "Texture Attack", 0.25f).of (e).mutating (0.05f, 0.6f)
                     .shows ("ATTACK", "Fade in, as a share of the length"));
    t.push_back (amount (ids::texRelease, "Texture Release", 0.35f).of (e).mutating (0.1f, 0.7f)
                     .shows ("RELEASE", "Fade out, as a share of the length"));
}

// The rows here are not the whole Morph page: morEnds is pushed in addImpact to keep its place in
// the host's order.
void addMorph (Table& t)
{
    const auto e = Engine::morph;
    // Slot choices store the slot number less one, so A starts on Slot 1 and B, below, on Slot 2.
    t.push_back (choiceOf (ids::morSourceA, "Morph Source A", &slotItems, 0).of (e).lockedAt (4).shows ("SOURCE A", "The sound you hear"));
    t.push_back (choiceOf (ids::morSourceB, "Morph Source B", &slotItems, 1).of (e).lockedAt (5).shows ("SOURCE B", "The sound that shapes it"));
    t.push_back (choiceOf (ids::morMode, "Morph Mode", MorphMode::imprint).of (e).shows ("MODE", "How B shapes A"));
    t.push_back (choiceOf (ids::morLength, "Morph Length", Length::twoBars).of (e).lockedAt (6)
                     .shows ("LENGTH", "Length of the render; both sources loop to fill it"));
    t.push_back (amount (ids::morAmount, "Morph Amount", 0.8f).of (e).mutating (0.4f, 1.0f).shows ("AMOUNT", "How strongly B shapes A"));
    // The signed range has its neutral point at 0, the default, and Mutate draws over all of
    // -1..1.
    t.push_back (bipolar (ids::morSweep, "Morph Sweep", 0).of (e)
                     .shows ("SWEEP", "+ : the effect grows across the length. - : it fades away"));
    t.push_back (amount (ids::morDetail, "Morph Detail", 0.5f).of (e)
                     .shows ("DETAIL", "Imprint: bands and speed. Gate: how fast it closes. Smear: shorter (+) or longer (-) smear"));
    t.push_back (pitchSteps (semitones (ids::morPitchA, "Morph Pitch A", -24, 24, 0)).of (e).shows ("PITCH A", "Transpose A in semitones"));
    t.push_back (choiceOf (ids::morReverse, "Morph Reverse", MorphReverse::none).of (e)
                     .shows ("REVERSE", "Play A, B or both backwards first"));
    t.push_back (bipolar (ids::morTone, "Morph Tone", 0).of (e).mutating (-0.6f, 0.5f).shows ("TONE", toneTip));
    t.push_back (amount (ids::morWidth, "Morph Width", 0.8f).of (e).mutating (0.5f, 1.0f).shows ("WIDTH", "Stereo width"));
    t.push_back (amount (ids::morSpace, "Morph Space", 0.2f).of (e).mutating (0.0f, 0.6f).shows ("SPACE", "Reverb"));
}

// The Impact block; morEnds, the shared choices and the slots follow it in the host's order.
void addImpact (Table& t)
{
    const auto e = Engine::impact;
    // The lock places here, 10, 8 and 9, don't follow the rows: the lock list's order and the
    // host's order are independent.
    t.push_back (choiceOf (ids::impType, "Impact Type", ImpactType::downlifter).of (e).lockedAt (10)
                     .shows ("TYPE", "What kind of effect to make"));
    t.push_back (choiceOf (ids::impSource, "Impact Source", &slotItems, 0).of (e).lockedAt (8).shows ("SOURCE", "Which sample slot to use"));
    t.push_back (choiceOf (ids::impLength, "Impact Length", Length::twoBars).of (e).lockedAt (9).shows ("LENGTH", lengthTip));
    t.push_back (amount (ids::impPosition, "Impact Position", 0).of (e)
                     .shows ("POSITION", "Where in the sample the hit or material starts"));
    // Runs upwards from 0 and defaults to an octave, 12. It isn't wrapped in pitchSteps, so Mutate
    // draws evenly between 5 and 30 instead of favouring musical intervals.
    t.push_back (semitones (ids::impPitch, "Impact Pitch", 0, 36, 12).of (e).mutating (5.0f, 30.0f)
                     .shows ("PITCH", "How far it drops (or how wide the sweep is), in semitones"));
    t.push_back (bipolar (ids::impCurve, "Impact Curve", 0).of (e).shows ("CURVE", "+ : holds back, then moves late. - : moves early"));
    t.push_back (amount (ids::impSub, "Impact Sub", 0.5f).of (e).shows ("SUB", "Level of the sine tuned to the key's root"));
    t.push_back (amount (ids::impNoise, "Impact Noise", 0.4f).of (e).shows ("NOISE", "Noise coloured by the source"));
    t.push_back (amount (ids::impDrive, "Impact Drive", 0.2f).of (e).mutating (0.0f, 0.6f).shows ("DRIVE", "Saturation"));
    t.push_back (bipolar (ids::impTone, "Impact Tone", 0).of (e).mutating (-0.6f, 0.4f).shows ("TONE", toneTip));
    t.push_back (amount (ids::impSpace, "Impact Space", 0.5f).of (e).mutating (0.2f, 0.9f)
                     .shows ("SPACE", "Reverb (for Reverse swell: the size of the swell)"));
    t.push_back (amount (ids::impTail, "Impact Tail", 0.6f).of (e).mutating (0.3f, 1.0f).shows ("TAIL", "How long it hangs on"));
    t.push_back (choiceOf (ids::impFilter, "Impact Filter", ImpactFilter::automatic).of (e)
                     .shows ("FILTER", "For the Whoosh and Filter types. Auto: band-pass for Whoosh, low-pass for Filter"));
    // A Morph row in the middle of Impact's: Engine::morph puts it on Morph's page, while its
    // position here fixes where the host sees it. Passing e would put it on Impact's page. Its
    // lock place, 7, follows Morph Length's 6.
    t.push_back (choiceOf (ids::morEnds, "Morph Ends", MorphEnds::fade).of (Engine::morph).lockedAt (7)
                     .shows ("ENDS", "Fade: fades in and out. Ping-pong: plays forward then back, loops seamlessly. Loop: the end crossfades into the start, so it loops seamlessly in your DAW"));
    t.push_back (amount (ids::impResonance, "Impact Resonance", 0.35f).of (e).mutating (0.1f, 0.75f)
                     .shows ("RESONANCE", "Filter resonance, for the Whoosh and Filter types"));
}

// No row here names an engine or a lock place, so these count as shared and start unlocked.
void addSharedSettingsAndSlots (Table& t)
{
    // The braces give an empty label, leaving only the tooltip.
    t.push_back (choiceOf (ids::spaceTail, "Reverb Tail", SpaceTail::fadesWithSound)
                     .shows ({}, "Fades with sound: the reverb fades out with the sound, so the file is exactly the chosen length. Rings out: only the sound fades and the reverb carries on past the end, as long as it takes to die away."));
    // Here 0 is "None", so the first slot is index 1, unlike in the source choices above.
    t.push_back (choiceOf (ids::topDog, "Top Dog", &topDogItems, 0));

    // Slots are numbered from 1, and the weight, pitch and volume of one slot are pushed together,
    // so the host sees them side by side. slotCount must not exceed 8, the size of the ID arrays.
    for (int n = 1; n <= slotCount; ++n)
    {
        // Gives host names such as "Sample 3 Pitch", while the editor's label is just "PITCH".
        const auto prefix = "Sample " + juce::String (n);
        t.push_back (amount (ids::slotWeight (n), prefix + " Weight", 1.0f)
                         .shows ("WEIGHT", "How often this sample is used in Weave, Slicer and Arp. At 0 it's left out everywhere. Double-click for 100 %"));
        // Not wrapped in pitchSteps, so it keeps the plain range rule.
        t.push_back (semitones (ids::slotPitch (n), prefix + " Pitch", -24, 24, 0)
                         .shows ("PITCH", "Transposes this sample in every engine, in semitones. Double-click for 0"));
        // Moves in steps of 0.1 dB from -30 to 6. The lowest value reads "-inf", the default "0.0
        // dB".
        t.push_back (number (ids::slotVolume (n), prefix + " Volume", -30, 6, 0.1f, 0, ValueText::decibels, Unit::decibels)
                         .shows ("VOLUME", "How loud this sample is when mixed with others (Layer, Chain, Weave, Slicer, Arp). All the way down is silent. Double-click for 0 dB"));
    }
}

void addSlicer (Table& t)
{
    const auto e = Engine::slicer;
    t.push_back (mask (ids::slcSources, "Slicer Sources").of (e).lockedAt (11)
                     .shows ("SOURCES", "Which samples to slice. With several, Weight (in Sample settings) sets how often each is used"));
    t.push_back (choiceOf (ids::slcSlice, "Slicer Slice", SlicerSlice::sixteenthGrid).of (e)
                     .shows ("SLICE", "Where to cut: at each hit (Transients), or on a grid at the project tempo"));
    // The default is 0.25 beat a step, so the default length below, 2 bars or 8 beats, holds 32
    // steps.
    t.push_back (choiceOf (ids::slcRate, "Slicer Rate", StepRate::sixteenth).of (e).shows ("RATE", "How long each step of the pattern is"));
    t.push_back (choiceOf (ids::slcRepeat, "Slicer Repeat", SlicerRepeat::everyBar).of (e)
                     .shows ("REPEAT", "How often the pattern repeats. Never: a new step every time"));
    t.push_back (choiceOf (ids::slcLength, "Slicer Length", Length::twoBars).of (e).lockedAt (12).shows ("LENGTH", lengthTip));
    t.push_back (amount (ids::slcShuffle, "Slicer Shuffle", 0.5f).of (e)
                     .shows ("SHUFFLE", "0: slices play in their own order. Up: more of them picked at random"));
    t.push_back (amount (ids::slcDensity, "Slicer Density", 0.85f).of (e).mutating (0.5f, 1.0f)
                     .shows ("DENSITY", "How many steps play; the rest are rests"));
    t.push_back (amount (ids::slcReverse, "Slicer Reverse", 0.15f).of (e).mutating (0.0f, 0.5f)
                     .shows ("REVERSE", "How many steps play backwards"));
    t.push_back (amount (ids::slcStutter, "Slicer Stutter", 0.15f).of (e).mutating (0.0f, 0.6f)
                     .shows ("STUTTER", "How many steps repeat 2, 3 or 4 times"));
    t.push_back (amount (ids::slcPitch, "Slicer Pitch", 0).of (e).mutating (0.0f, 0.6f)
                     .shows ("PITCH", "How many steps move up or down the scale, and how far"));
    // The arguments are the default, then the low end: the gate starts at 0.9 and can't go below
    // 0.1. Mutate stays at 0.4 or above.
    t.push_back (amount (ids::slcGate, "Slicer Gate", 0.9f, 0.1f).of (e).mutating (0.4f, 1.0f)
                     .shows ("GATE", "How much of each step sounds: low for tight, choppy hits"));
    t.push_back (amount (ids::slcSwing, "Slicer Swing", 0).of (e).mutating (0.0f, 0.5f).shows ("SWING", "Pushes every second step late"));
    t.push_back (amount (ids::slcVariation, "Slicer Variation", 0.25f).of (e)
                     .shows ("VARIATION", "How much each repeat of the pattern differs"));
    t.push_back (bipolar (ids::slcTone, "Slicer Tone", 0).of (e).mutating (-0.6f, 0.4f).shows ("TONE", toneTip));
    t.push_back (amount (ids::slcWidth, "Slicer Width", 0.3f).of (e).shows ("WIDTH", "Spreads the steps across the stereo field"));
    t.push_back (amount (ids::slcSpace, "Slicer Space", 0.15f).of (e).mutating (0.0f, 0.5f).shows ("SPACE", "Reverb"));
    t.push_back (amount (ids::slcDrive, "Slicer Drive", 0).of (e).mutating (0.0f, 0.5f).shows ("DRIVE", "Saturation"));
}

void addArp (Table& t)
{
    const auto e = Engine::arp;
    t.push_back (mask (ids::arpSources, "Arp Sources").of (e).lockedAt (13)
                     .shows ("SOURCES", "Which samples play the notes. The Top dog plays the beats; Weight sets how often the others play"));
    t.push_back (choiceOf (ids::arpPattern, "Arp Pattern", ArpPattern::up).of (e)
                     .shows ("PATTERN", "The order of the notes. Pedal alternates the root with the notes above it"));
    t.push_back (choiceOf (ids::arpNotes, "Arp Notes", ArpNotes::triadInKey).of (e)
                     .shows ("NOTES", "Which notes are in the run. Triad (in key), 7th, 7th + 9th, Sus4, Pentatonic and Scale use the key's notes; Major / Minor triad, Octaves only and 5ths + 8ths are fixed chords on each chord's root"));
    t.push_back (choiceOf (ids::arpChords, "Arp Chords", ArpChords::sixThreeSeven).of (e)
                     .shows ("CHORDS", "A chord progression, one chord a bar. Hold stays on the key's root"));
    // Shares StepRate with the Slicer, so a change to that enum's items alters what the stored
    // indexes mean in both engines.
    t.push_back (choiceOf (ids::arpRate, "Arp Rate", StepRate::sixteenth).of (e).shows ("RATE", "How fast the notes go"));
    t.push_back (choiceOf (ids::arpLength, "Arp Length", Length::fourBars).of (e).lockedAt (14).shows ("LENGTH", lengthTip));
    t.push_back (amount (ids::arpPosition, "Arp Position", 0.2f).of (e).shows ("POSITION", "Where in the sample each note starts"));
    // A step of 1 leaves the values 1, 2 and 3; the default reads "2 oct".
    t.push_back (number (ids::arpOctaves, "Arp Octaves", 1, 3, 1, 2, ValueText::octaves, Unit::octaves).of (e)
                     .shows ("OCTAVES", "How many octaves the pattern climbs"));
    t.push_back (amount (ids::arpGate, "Arp Gate", 0.6f, 0.1f).of (e).mutating (0.3f, 1.0f).shows ("GATE", "How long each note lasts"));
    t.push_back (amount (ids::arpDecay, "Arp Decay", 0.4f).of (e).shows ("DECAY", "Low: short plucks. High: notes hold"));
    t.push_back (amount (ids::arpDensity, "Arp Density", 1.0f).of (e).mutating (0.6f, 1.0f)
                     .shows ("DENSITY", "How many notes play; the rest are rests"));
    t.push_back (amount (ids::arpAccent, "Arp Accent", 0.4f).of (e)
                     .shows ("ACCENT", "How much harder the beats hit than the notes between"));
    t.push_back (amount (ids::arpSwing, "Arp Swing", 0).of (e).mutating (0.0f, 0.4f).shows ("SWING", "Pushes every second note late"));
    // Drawn by the pitch-step rule, like Texture Pitch and Morph Pitch A; a fifth up reads "+7
    // st".
    t.push_back (pitchSteps (semitones (ids::arpPitch, "Arp Pitch", -24, 24, 0)).of (e).shows ("PITCH", "Transpose in semitones"));
    t.push_back (amount (ids::arpEcho, "Arp Echo", 0.3f).of (e).mutating (0.0f, 0.6f).shows ("ECHO", "A dotted-eighth ping-pong delay"));
    t.push_back (bipolar (ids::arpTone, "Arp Tone", 0).of (e).mutating (-0.6f, 0.4f).shows ("TONE", toneTip));
    t.push_back (amount (ids::arpWidth, "Arp Width", 0.4f).of (e).shows ("WIDTH", "Spreads the notes left and right"));
    t.push_back (amount (ids::arpSpace, "Arp Space", 0.25f).of (e).mutating (0.05f, 0.6f).shows ("SPACE", "Reverb"));
}

// The call order is the host's parameter order, so swapping two calls, or adding a row in the
// middle, moves later parameters to other host positions. Their IDs are unaffected.
Table makeTable()
{
    Table t;
    addShared (t);
    addTexture (t);
    addMorph (t);
    addImpact (t);
    addSharedSettingsAndSlots (t);
    addSlicer (t);
    addArp (t);
    return t;
}
} // namespace

// Built on the first call and unchanged after that, so pointers from findParameter and the
// positions in its index stay valid. A local static is initialised once even when several threads
// arrive together.
const std::vector<ParameterDescriptor>& parameterTable()
{
    static const auto table = makeTable();
    return table;
}
} // namespace tessilo
