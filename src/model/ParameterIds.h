/*
 * Gives parameters compile-time names around their ID texts and lets those names stand in where
 * JUCE wants a string. A ParamId converts to juce::String or StringRef on its own, so ids::key can
 * index a map, name a table row or be compared with text held by a component. Comparison goes by
 * characters, with the operands in either order. The constants are inline constexpr, so several
 * source files can include the header without duplicate definitions. The slot IDs sit in arrays
 * and are reached by slot number, counted from 1.
 */
#pragma once
// Every parameter's ID as a named constant: code names a parameter only through these, so a misspelt
// ID fails to compile instead of reading a silent 0.
#include <juce_core/juce_core.h>
#include <cstring>
#include <ostream>

namespace tessilo
{
/** A parameter's ID as the host, the state and a render request store it. */
struct ParamId
{
    // Not owned: it must point to text that outlives the ParamId, as the string literals below do.
    // Copying a ParamId copies only the pointer.
    const char* text;

    /** The ID as a string, for the host's parameter tree and the request's map. */
    operator juce::String() const { return juce::String (text); }
    /** The ID for JUCE calls taking a string reference. */
    operator juce::StringRef() const { return juce::StringRef (text); }

    // Compares characters, not addresses, since equal literals need not share one address. Neither
    // text may be null.
    bool operator== (ParamId other) const { return std::strcmp (text, other.text) == 0; }
    bool operator!= (ParamId other) const { return ! (*this == other); }
};

/** Whether an ID held as text (a component's, a lock's) is this parameter's. */
inline bool operator== (const juce::String& text, ParamId id) { return text == id.text; }
// The mirrored operand orders let a test read either way round without an explicit conversion.
inline bool operator== (ParamId id, const juce::String& text) { return text == id.text; }
// Comparing with id.text picks juce::String's own operator; comparing with id itself would call
// this function again.
inline bool operator!= (const juce::String& text, ParamId id) { return text != id.text; }
inline bool operator!= (ParamId id, const juce::String& text) { return text != id.text; }

/** Writes the ID, for test messages and logs. */
inline std::ostream& operator<< (std::ostream& out, ParamId id) { return out << id.text; }

namespace ids
{
// The quoted text is what saved states hold. A constant can be renamed freely, but changing its
// text cuts existing states off from the parameter.
inline constexpr ParamId engine { "engine" };
inline constexpr ParamId key { "key" };
// A bit mask of slots, 1..255, as are slcSources and arpSources.
inline constexpr ParamId texSources { "texSources" };
inline constexpr ParamId texCombine { "texCombine" };
inline constexpr ParamId texMode { "texMode" };
// The length parameters hold an index, not beats: index 4, "4 bars", is 16 beats in lengthBeats.
inline constexpr ParamId texLength { "texLength" };
inline constexpr ParamId texPosition { "texPosition" };
inline constexpr ParamId texSpread { "texSpread" };
inline constexpr ParamId texSize { "texSize" };
inline constexpr ParamId texDensity { "texDensity" };
inline constexpr ParamId texPitch { "texPitch" };
inline constexpr ParamId texHarmony { "texHarmony" };
inline constexpr ParamId texReverse { "texReverse" };
inline constexpr ParamId texDetune { "texDetune" };
inline constexpr ParamId texTone { "texTone" };
inline constexpr ParamId texMovement { "texMovement" };
inline constexpr ParamId texWidth { "texWidth" };
inline constexpr ParamId texSpace { "texSpace" };
inline constexpr ParamId texAttack { "texAttack" };
inline constexpr ParamId texRelease { "texRelease" };
// This, morSourceB and impSource count slots from 0, so index 0 is "Slot 1".
inline constexpr ParamId morSourceA { "morSourceA" };
inline constexpr ParamId morSourceB { "morSourceB" };
inline constexpr ParamId morMode { "morMode" };
inline constexpr ParamId morLength { "morLength" };
inline constexpr ParamId morAmount { "morAmount" };
inline constexpr ParamId morSweep { "morSweep" };
inline constexpr ParamId morDetail { "morDetail" };
inline constexpr ParamId morPitchA { "morPitchA" };
inline constexpr ParamId morReverse { "morReverse" };
inline constexpr ParamId morTone { "morTone" };
inline constexpr ParamId morWidth { "morWidth" };
inline constexpr ParamId morSpace { "morSpace" };
inline constexpr ParamId impType { "impType" };
inline constexpr ParamId impSource { "impSource" };
inline constexpr ParamId impLength { "impLength" };
inline constexpr ParamId impPosition { "impPosition" };
inline constexpr ParamId impPitch { "impPitch" };
inline constexpr ParamId impCurve { "impCurve" };
inline constexpr ParamId impSub { "impSub" };
inline constexpr ParamId impNoise { "impNoise" };
inline constexpr ParamId impDrive { "impDrive" };
inline constexpr ParamId impTone { "impTone" };
inline constexpr ParamId impSpace { "impSpace" };
inline constexpr ParamId impTail { "impTail" };
inline constexpr ParamId impFilter { "impFilter" };
// Belongs to the Morph engine, yet stands among the Impact IDs, just as its row does in the host's
// order.
inline constexpr ParamId morEnds { "morEnds" };
inline constexpr ParamId impResonance { "impResonance" };
inline constexpr ParamId spaceTail { "spaceTail" };
// Index 0 is "None", so slot n is index n here, against n - 1 for the source choices.
inline constexpr ParamId topDog { "topDog" };
inline constexpr ParamId slcSources { "slcSources" };
inline constexpr ParamId slcSlice { "slcSlice" };
// An index into the step rates: 2 is "1/16", 0.25 beat in rateBeats. arpRate works the same way.
inline constexpr ParamId slcRate { "slcRate" };
inline constexpr ParamId slcRepeat { "slcRepeat" };
inline constexpr ParamId slcLength { "slcLength" };
inline constexpr ParamId slcShuffle { "slcShuffle" };
inline constexpr ParamId slcDensity { "slcDensity" };
inline constexpr ParamId slcReverse { "slcReverse" };
inline constexpr ParamId slcStutter { "slcStutter" };
inline constexpr ParamId slcPitch { "slcPitch" };
inline constexpr ParamId slcGate { "slcGate" };
inline constexpr ParamId slcSwing { "slcSwing" };
inline constexpr ParamId slcVariation { "slcVariation" };
inline constexpr ParamId slcTone { "slcTone" };
inline constexpr ParamId slcWidth { "slcWidth" };
inline constexpr ParamId slcSpace { "slcSpace" };
inline constexpr ParamId slcDrive { "slcDrive" };
inline constexpr ParamId arpSources { "arpSources" };
inline constexpr ParamId arpPattern { "arpPattern" };
inline constexpr ParamId arpNotes { "arpNotes" };
inline constexpr ParamId arpChords { "arpChords" };
inline constexpr ParamId arpRate { "arpRate" };
inline constexpr ParamId arpLength { "arpLength" };
inline constexpr ParamId arpPosition { "arpPosition" };
inline constexpr ParamId arpOctaves { "arpOctaves" };
inline constexpr ParamId arpGate { "arpGate" };
inline constexpr ParamId arpDecay { "arpDecay" };
inline constexpr ParamId arpDensity { "arpDensity" };
inline constexpr ParamId arpAccent { "arpAccent" };
inline constexpr ParamId arpSwing { "arpSwing" };
inline constexpr ParamId arpPitch { "arpPitch" };
inline constexpr ParamId arpEcho { "arpEcho" };
inline constexpr ParamId arpTone { "arpTone" };
inline constexpr ParamId arpWidth { "arpWidth" };
inline constexpr ParamId arpSpace { "arpSpace" };
/** The slot-suffixed IDs of slot 1..8, in slot order. */
inline constexpr ParamId slotWeights[8] { { "slotWeight1" }, { "slotWeight2" }, { "slotWeight3" }, { "slotWeight4" },
                                          { "slotWeight5" }, { "slotWeight6" }, { "slotWeight7" }, { "slotWeight8" } };
// Same order as slotWeights: entry i belongs to slot i + 1, which the functions below depend on.
inline constexpr ParamId slotPitches[8] { { "slotPitch1" }, { "slotPitch2" }, { "slotPitch3" }, { "slotPitch4" },
                                          { "slotPitch5" }, { "slotPitch6" }, { "slotPitch7" }, { "slotPitch8" } };
inline constexpr ParamId slotVolumes[8] { { "slotVolume1" }, { "slotVolume2" }, { "slotVolume3" }, { "slotVolume4" },
                                          { "slotVolume5" }, { "slotVolume6" }, { "slotVolume7" }, { "slotVolume8" } };

/** The weight, pitch and volume IDs of slot number 1..8. */
constexpr ParamId slotWeight (int slotNumber) { return slotWeights[slotNumber - 1]; }
// slotNumber must be 1..8: slot 1 reads entry 0, slot 8 entry 7, and 0 or 9 would fall outside the
// array.
constexpr ParamId slotPitch (int slotNumber) { return slotPitches[slotNumber - 1]; }
constexpr ParamId slotVolume (int slotNumber) { return slotVolumes[slotNumber - 1]; }
} // namespace ids
} // namespace tessilo
