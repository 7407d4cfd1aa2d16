/*
 * Draws new random values for one engine's parameters, leaving locked ones alone. The parameter
 * table supplies each engine's ids and the rule by which a value is drawn. The same draw feeds two
 * targets: the live parameters, with the host notified, or a plain map of values.
 */
#include "model/Mutate.h"
#include "model/ParameterDescriptor.h"
#include "model/PlainValues.h"
#include <algorithm>
#include <optional>

namespace tessilo
{
namespace
{
// Octaves, fifths and fourths, with unison the likeliest.
constexpr float pitchSteps[13] = { -24, -12, -12, -7, -5, 0, 0, 0, 0, 5, 7, 12, 12 };

// The new plain value for one parameter, or nothing when it is to be left alone.
std::optional<float> drawValue (const ParameterDescriptor& d, juce::Random& random, int loadedMask)
{
    switch (d.mutate)
    {
        case MutateRule::mask:
            if (loadedMask == 0)
                return std::nullopt;
            // Redraws until a loaded slot is picked, which makes each non-empty subset equally
            // likely: a loadedMask of 5 gives 1, 4 or 5. It ends only if loadedMask has a bit
            // among the lowest eight.
            for (;;)
                if (const int m = random.nextInt (256) & loadedMask; m != 0)
                    return (float) m;
        // The + 1 makes sixteenBars itself drawable, as nextInt leaves out its bound.
        case MutateRule::length: return (float) random.nextInt ((int) Length::sixteenBars + 1);
        case MutateRule::choice: return (float) random.nextInt (d.items().size());
        // The bound must match the size of pitchSteps; unison fills four of its 13 places.
        case MutateRule::pitchStep: return pitchSteps[random.nextInt (13)];
        case MutateRule::range: break;
    }
    return d.mutateLow + (d.mutateHigh - d.mutateLow) * random.nextFloat();
}

// Ids come in table order, which is also the order in which the random draws are spent.
juce::StringArray idsOfEngine (Engine engine)
{
    juce::StringArray ids;
    for (const auto& d : parameterTable())
        if (d.engine == engine)
            ids.add (d.id);
    return ids;
}
} // namespace

const juce::StringArray& defaultLockedParameters()
{
    static const auto ids = []
    {
        // A position of 0 or less means unlocked by default; the positive ones only set the order
        // of the list.
        std::vector<const ParameterDescriptor*> locked;
        for (const auto& d : parameterTable())
            if (d.defaultLockPosition > 0)
                locked.push_back (&d);
        std::sort (locked.begin(), locked.end(), [] (auto* a, auto* b) { return a->defaultLockPosition < b->defaultLockPosition; });
        juce::StringArray list;
        for (auto* d : locked)
            list.add (d->id);
        return list;
    }();
    return ids;
}

const juce::StringArray& engineParameterIds (int engine)
{
    // Indexed by the Engine value, so these entries must stand in the enum's order.
    static const juce::StringArray ids[5] = { idsOfEngine (Engine::texture), idsOfEngine (Engine::morph),
                                              idsOfEngine (Engine::impact), idsOfEngine (Engine::slicer),
                                              idsOfEngine (Engine::arp) };
    return ids[(int) engineOf (engine)];
}

void randomiseEngine (juce::AudioProcessorValueTreeState& parameters, int engine, const juce::StringArray& lockedIds,
                      juce::Random& random, int loadedMask)
{
    for (const auto& id : engineParameterIds (engine))
    {
        auto* parameter = parameters.getParameter (id);
        const auto* descriptor = findParameter (id);
        // Skipped before drawing, so a locked id uses up no random numbers and the ids after it
        // get different values from the same seed.
        if (lockedIds.contains (id) || parameter == nullptr || descriptor == nullptr)
            continue;
        if (const auto value = drawValue (*descriptor, random, loadedMask))
        {
            const auto& range = parameter->getNormalisableRange();
            // Snapped while still a plain value, then normalised, because the host call takes 0 to
            // 1.
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (*value)));
        }
    }
}

void randomiseValues (std::map<juce::String, float>& values, int engine, const juce::StringArray& lockedIds,
                      juce::Random& random, int loadedMask)
{
    for (const auto& id : engineParameterIds (engine))
    {
        const auto* descriptor = findParameter (id);
        if (lockedIds.contains (id) || descriptor == nullptr)
            continue;
        // Without a draw, as for a mask with nothing loaded, the map's entry stays as it was;
        // otherwise it is added or overwritten.
        if (const auto value = drawValue (*descriptor, random, loadedMask))
            values[id] = heldPlainValue (id, *value);
    }
}
} // namespace tessilo
