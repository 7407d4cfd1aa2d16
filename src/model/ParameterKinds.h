#pragma once
// The choice parameters' values as enum classes, each with its item texts beside it, in the order
// the host stores them (an item's index is its plain value).
#include <juce_core/juce_core.h>
#include <iterator>

namespace tessilo
{
/** The item texts of a choice enum; specialised beside each enum below. */
template <typename Enum>
struct ChoiceItems;

/** Number of items of a choice enum. */
template <typename Enum>
constexpr int itemCount() { return (int) std::size (ChoiceItems<Enum>::texts); }

/** The enum value of a stored index, clamped into its range: the one place indexes are clamped. */
template <typename Enum>
constexpr Enum clampedChoice (int index)
{
    return (Enum) (index < 0 ? 0 : index >= itemCount<Enum>() ? itemCount<Enum>() - 1 : index);
}

/** The item text of an enum value, as the host shows it. */
template <typename Enum>
juce::String itemText (Enum value) { return ChoiceItems<Enum>::texts[(int) value]; }

/** All item texts of a choice enum, in index order. */
template <typename Enum>
const juce::StringArray& itemTexts()
{
    static const juce::StringArray texts (ChoiceItems<Enum>::texts, itemCount<Enum>());
    return texts;
}

enum class Engine { texture, morph, impact, slicer, arp };
template <> struct ChoiceItems<Engine>
{
    static constexpr const char* texts[] { "Texture", "Morph", "Impact", "Slicer", "Arp" };
};

/** The engine of a stored `engine` index: Morph .. Arp by their index, anything else Texture. */
constexpr Engine engineOf (int index) { return index >= 1 && index <= 4 ? (Engine) index : Engine::texture; }

/** The LENGTHS of every engine's render. */
enum class Length
{
    oneBeat, twoBeats, oneBar, twoBars, fourBars, eightBars, sixteenBars, thirtyTwoBars, sixtyFourBars
};
template <> struct ChoiceItems<Length>
{
    static constexpr const char* texts[] { "1 beat", "2 beats", "1 bar", "2 bars", "4 bars",
                                           "8 bars", "16 bars", "32 bars", "64 bars" };
};

/** Beats of each LENGTHS item. */
constexpr int lengthBeats (Length length)
{
    constexpr int beats[] { 1, 2, 4, 8, 16, 32, 64, 128, 256 };
    return beats[(int) length];
}

/** The RATES of the Slicer's steps and the Arp's notes. */
enum class StepRate { quarter, eighth, sixteenth, thirtySecond, eighthTriplet, sixteenthTriplet };
template <> struct ChoiceItems<StepRate>
{
    static constexpr const char* texts[] { "1/4", "1/8", "1/16", "1/32", "1/8 triplet", "1/16 triplet" };
};

/** Beats per step of each RATES item. */
constexpr double rateBeats (StepRate rate)
{
    constexpr double beats[] { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    return beats[(int) rate];
}

enum class SpaceTail { fadesWithSound, ringsOut };
template <> struct ChoiceItems<SpaceTail>
{
    static constexpr const char* texts[] { "Reverb fades with sound", "Reverb rings out" };
};

enum class TextureCombine { layer, chain, weave };
template <> struct ChoiceItems<TextureCombine> { static constexpr const char* texts[] { "Layer", "Chain", "Weave" }; };

enum class TextureMode { grains, freeze, stretch };
template <> struct ChoiceItems<TextureMode> { static constexpr const char* texts[] { "Grains", "Freeze", "Stretch" }; };

enum class TextureHarmony
{
    unison, octaveUp, octaveDown, fifth, octavesAndFifth, triadInKey, sus4, wide, minorTriad, majorTriad,
    seventhAndNinth
};
template <> struct ChoiceItems<TextureHarmony>
{
    static constexpr const char* texts[] { "Unison", "Octave up", "Octave down", "Fifth", "Octaves + 5th",
                                           "Triad (in key)", "Sus4", "Wide", "Minor triad", "Major triad",
                                           "7th + 9th" };
};

enum class MorphMode { imprint, blend, gate, smear };
template <> struct ChoiceItems<MorphMode>
{
    static constexpr const char* texts[] { "Imprint", "Blend", "Gate", "Smear" };
};

enum class MorphReverse { none, reverseA, reverseB, both };
template <> struct ChoiceItems<MorphReverse>
{
    static constexpr const char* texts[] { "None", "Reverse A", "Reverse B", "Both" };
};

enum class MorphEnds { fade, pingPong, loop };
template <> struct ChoiceItems<MorphEnds> { static constexpr const char* texts[] { "Fade", "Ping-pong", "Loop" }; };

enum class ImpactType { downlifter, reverseSwell, boom, whooshUp, whooshDown, subDrop, filterUp, filterDown };
template <> struct ChoiceItems<ImpactType>
{
    static constexpr const char* texts[] { "Downlifter", "Reverse swell", "Boom", "Whoosh up",
                                           "Whoosh down", "Sub drop", "Filter up", "Filter down" };
};

/** The filter of the Whoosh and Filter types; automatic picks one by type. */
enum class ImpactFilter { automatic, lowPass, highPass, bandPass };
template <> struct ChoiceItems<ImpactFilter>
{
    static constexpr const char* texts[] { "Auto", "Low-pass", "High-pass", "Band-pass" };
};

enum class SlicerSlice { transients, eighthGrid, sixteenthGrid, thirtySecondGrid };
template <> struct ChoiceItems<SlicerSlice>
{
    static constexpr const char* texts[] { "Transients", "1/8 grid", "1/16 grid", "1/32 grid" };
};

enum class SlicerRepeat { never, everyBeat, everyBar, everyTwoBars };
template <> struct ChoiceItems<SlicerRepeat>
{
    static constexpr const char* texts[] { "Never", "Every beat", "Every bar", "Every 2 bars" };
};

enum class ArpPattern { up, down, upDown, random, pedal };
template <> struct ChoiceItems<ArpPattern>
{
    static constexpr const char* texts[] { "Up", "Down", "Up-down", "Random", "Pedal" };
};

enum class ArpNotes
{
    triadInKey, seventh, sus4, pentatonic, scale, minorTriad, octavesOnly, fifthsAndOctaves, majorTriad,
    seventhAndNinth
};
template <> struct ChoiceItems<ArpNotes>
{
    static constexpr const char* texts[] { "Triad (in key)", "7th", "Sus4", "Pentatonic", "Scale",
                                           "Minor triad", "Octaves only", "5ths + 8ths", "Major triad",
                                           "7th + 9th" };
};

/** Chord progressions in scale degrees, one chord a bar; hold stays on the root. */
enum class ArpChords { hold, sixThreeSeven, sevenSixSeven, fourSixFive, sixFourFive };
template <> struct ChoiceItems<ArpChords>
{
    static constexpr const char* texts[] { "Hold", "i VI III VII", "i VII VI VII", "i iv VI v", "i VI iv v" };
};

/** "Slot 1" .. "Slot 8": a slot choice's items. */
const juce::StringArray& slotItems();

/** "None" then "Slot 1" .. "Slot 8": the top dog's items. */
const juce::StringArray& topDogItems();

/** "Auto", the twelve minor keys from C, then the twelve major keys. */
const juce::StringArray& keyItems();
} // namespace tessilo
