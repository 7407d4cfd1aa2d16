#include "ui/EngineControls.h"
#include "model/ParameterDescriptor.h"

namespace tessilo
{
namespace
{
juce::String textureHelp (TextureMode mode)
{
    switch (mode)
    {
        case TextureMode::freeze: return "FREEZE holds the sound at Position as an endless drone. Density lets it wander around Spread; bigger Size is smoother and loses detail. Harmony and Pitch stack copies in key. Great under a breakdown.";
        case TextureMode::stretch: return "STRETCH spreads the Spread region (around Position) across the whole length, smeared by Size. Reverse past 50 % plays it backwards; Density adds jitter. Turns a one-bar riff into an evolving bed.";
        case TextureMode::grains: break;
    }
    return "GRAINS sprays short slices from around Position. Size sets their length, Density how many overlap, Reverse how many play backwards. Harmony stacks pitched copies in key, Detune spreads them. Movement breathes every 2 bars.";
}

juce::String morphHelp (MorphMode mode)
{
    switch (mode)
    {
        case MorphMode::blend: return "BLEND crossfades the two spectra; each frequency keeps the phase of the louder source. Set Sweep to +100 to morph from A into B over the length, or -100 to go from the blend back to A.";
        case MorphMode::gate: return "GATE lets A through only where B is loud, so B's rhythm chops A. Try a pad as A and a hat or drum loop as B. Higher Detail closes the gate faster for tighter chops.";
        case MorphMode::smear: return "SMEAR plays A through the start of B as if B were a reverb: a snare as B gives A a snare-shaped room, a pluck gives it a metallic ring. Lower Detail uses more of B for a longer smear.";
        case MorphMode::imprint: break;
    }
    return "IMPRINT presses B's tone and rhythm, band by band, onto A. A drum loop as B makes A pump in its groove; a pad as B gives A its colour. Detail sets how many bands and how fast they follow.";
}

juce::String impactHelp (ImpactType type)
{
    switch (type)
    {
        case ImpactType::reverseSwell: return "REVERSE SWELL sends a hit from Position through a big reverb and reverses it, so it swells into the end of the file. Line the file's end up with the downbeat. Tail lowers the dry hit; Noise adds a rising sweep.";
        case ImpactType::boom: return "BOOM: the hit at Position, a sub falling Pitch semitones onto the key's root, a noise burst and a long tail. Sub, Noise and Tail balance the parts.";
        case ImpactType::whooshUp: return "WHOOSH UP: noise coloured by the source through a rising band-pass, panning across. Pitch widens the sweep, Noise trades noise for the raw source, Curve shapes the rise.";
        case ImpactType::whooshDown: return "WHOOSH DOWN: the falling version, for the bar after a drop. Tail sets how long it hangs on.";
        case ImpactType::subDrop: return "SUB DROP: a sine on the key's root diving down Pitch semitones. Noise adds a click from the source at Position, Drive warms it up so it reads on small speakers.";
        case ImpactType::filterUp: return "FILTER UP: the source itself, looped from Position, through a filter sweeping up. Filter picks low-pass (opens up), high-pass (thins out) or band-pass. Resonance adds the squelch, Noise layers in noise.";
        case ImpactType::filterDown: return "FILTER DOWN: the source through a filter closing down as it fades away, for the bar after a drop. Tail sets how long it hangs on; Curve + holds it open longer.";
        case ImpactType::downlifter: break;
    }
    return "DOWNLIFTER: the source from Position slows and falls by Pitch while a low-pass closes and it fades away. Curve + holds on then drops late; - drops early. Sub adds a falling sine on the key's root.";
}

juce::String slicerHelp (SlicerSlice slice)
{
    const juce::String start = slice == SlicerSlice::transients ? "SLICER cuts the samples where each hit starts" : "SLICER cuts the samples on a grid at the project tempo";
    return start + ", then plays the slices as a pattern at Rate. Shuffle 0 plays them in order; turn it up to mix them up. Stutter repeats a step, Pitch moves steps up or down the scale. Repeat loops the pattern; Variation changes each repeat.";
}

const char* const arpHelp = "ARP plays a note from each sample, starting at Position, up and down the chord at Rate, tuned so the sample sits in the key. Chords moves the chord every bar. Decay makes plucks (low) or held notes (high); Echo adds a dotted-eighth ping-pong.";

template <typename Enum>
Enum choiceOf (const juce::AudioProcessorValueTreeState& state, ParamId id)
{
    const auto* value = state.getRawParameterValue (id);
    return clampedChoice<Enum> (value != nullptr ? juce::roundToInt (value->load()) : 0);
}
} // namespace

juce::String engineHelpText (int engine, const juce::AudioProcessorValueTreeState& state)
{
    switch (engineOf (engine))
    {
        case Engine::morph: return morphHelp (choiceOf<MorphMode> (state, ids::morMode));
        case Engine::impact: return impactHelp (choiceOf<ImpactType> (state, ids::impType));
        case Engine::slicer: return slicerHelp (choiceOf<SlicerSlice> (state, ids::slcSlice));
        case Engine::arp: return arpHelp;
        case Engine::texture: break;
    }
    return textureHelp (choiceOf<TextureMode> (state, ids::texMode));
}

bool isEngineControlEnabled (int engine, const juce::String& id, const juce::AudioProcessorValueTreeState& state)
{
    switch (engineOf (engine))
    {
        case Engine::texture:
            // Freeze holds one moment, so there is nothing to play backwards.
            return ! (id == ids::texReverse && choiceOf<TextureMode> (state, ids::texMode) == TextureMode::freeze);
        case Engine::morph:
            return ! (id == ids::morDetail && choiceOf<MorphMode> (state, ids::morMode) == MorphMode::blend);
        case Engine::impact:
        {
            const auto type = choiceOf<ImpactType> (state, ids::impType);
            const bool swell = type == ImpactType::reverseSwell;
            const bool whoosh = type == ImpactType::whooshUp || type == ImpactType::whooshDown;
            const bool filter = type == ImpactType::filterUp || type == ImpactType::filterDown;
            if (id == ids::impResonance)
                return whoosh || filter;
            if (id == ids::impPitch)
                return ! swell && ! filter;
            if (id == ids::impSub)
                return ! swell && ! whoosh && ! filter;
            if (id == ids::impTail)
                return type != ImpactType::filterUp;
            return true;
        }
        case Engine::slicer:
            return ! (id == ids::slcVariation && choiceOf<SlicerRepeat> (state, ids::slcRepeat) == SlicerRepeat::never);
        case Engine::arp:
            break;
    }
    return true;
}

std::unique_ptr<EnginePanel> makeEnginePanel (int engine, juce::AudioProcessorValueTreeState& state,
                                              const LockFunctions& locks)
{
    const auto controls = engineControls (engine);
    auto panel = std::make_unique<EnginePanel> (state, locks, controls.title, controls.dials, controls.topRow);
    panel->helpText = [engine, &state] { return engineHelpText (engine, state); };
    panel->isControlEnabled = [engine, &state] (const juce::String& id)
    { return isEngineControlEnabled (engine, id, state); };
    panel->update();
    return panel;
}
} // namespace tessilo
