#include "ui/EngineControls.h"
#include "model/ParameterDescriptor.h"
#include "processor/HostName.h"

namespace tessilo
{
namespace
{
// A top-row choice with the parameter's own label and tooltip.
TopRowSpec choice (ParamId id)
{
    const auto& d = describe (id);
    return { d.id, d.label, {}, namingTheHost (d.tooltip), std::nullopt };
}

// A source picker; its combine choice (none for an empty ID) locks with it.
TopRowSpec picker (ParamId id, const juce::String& combineId)
{
    auto spec = choice (id);
    spec.combineId = combineId;
    return spec;
}

std::vector<DialSpec> dials (std::initializer_list<ParamId> list)
{
    std::vector<DialSpec> specs;
    for (const auto id : list)
    {
        const auto& d = describe (id);
        specs.push_back ({ d.id, d.label, namingTheHost (d.tooltip) });
    }
    return specs;
}

EngineControls textureControls()
{
    using namespace ids;
    return { "2   TEXTURE",
             { picker (texSources, texCombine), choice (texMode), choice (texHarmony), choice (texLength) },
             dials ({ texPosition, texSpread, texSize, texDensity, texPitch, texReverse, texDetune, texMovement, texTone,
                      texWidth, texSpace, texAttack, texRelease }) };
}

EngineControls morphControls()
{
    using namespace ids;
    return { "2   MORPH",
             { choice (morSourceA), choice (morSourceB), choice (morMode), choice (morReverse), choice (morLength),
               choice (morEnds) },
             dials ({ morAmount, morSweep, morDetail, morPitchA, morTone, morWidth, morSpace }) };
}

EngineControls impactControls()
{
    using namespace ids;
    return { "2   IMPACT",
             { choice (impType), choice (impSource), choice (impFilter), choice (impLength) },
             dials ({ impPosition, impPitch, impCurve, impSub, impNoise, impDrive, impTone, impSpace, impTail,
                      impResonance }) };
}

EngineControls slicerControls()
{
    using namespace ids;
    return { "2   SLICER",
             { picker (slcSources, {}), choice (slcSlice), choice (slcRate), choice (slcRepeat), choice (slcLength) },
             dials ({ slcShuffle, slcDensity, slcReverse, slcStutter, slcPitch, slcGate, slcSwing, slcVariation, slcTone,
                      slcWidth, slcSpace, slcDrive }) };
}

EngineControls arpControls()
{
    using namespace ids;
    return { "2   ARP",
             { picker (arpSources, {}), choice (arpPattern), choice (arpNotes), choice (arpChords), choice (arpRate),
               choice (arpLength) },
             dials ({ arpPosition, arpOctaves, arpGate, arpDecay, arpDensity, arpAccent, arpSwing, arpPitch, arpEcho,
                      arpTone, arpWidth, arpSpace }) };
}
} // namespace

EngineControls engineControls (int engine)
{
    switch (engineOf (engine))
    {
        case Engine::morph: return morphControls();
        case Engine::impact: return impactControls();
        case Engine::slicer: return slicerControls();
        case Engine::arp: return arpControls();
        case Engine::texture: break;
    }
    return textureControls();
}
} // namespace tessilo
