/*
 * Settles which musical key the plug-in works in: updateDetectedKey() stores a detection from the
 * slots, effectiveKey() lets the key parameter override it, and keyText() words the same decision
 * for status messages.
 */
#include "processor/TessiloProcessor.h"

namespace tessilo
{
namespace
{
int choiceIndex (const juce::AudioProcessorValueTreeState& parameters, ParamId id)
{
    return juce::roundToInt (parameters.getRawParameterValue (id)->load());
}
} // namespace

void TessiloProcessor::updateDetectedKey()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    const int topDog = choiceIndex (parameters, ids::topDog);
    lastTopDog = topDog - 1;

    std::vector<SamplePtr> sources;
    if (topDog >= 1 && topDog <= slotCount)
    {
        const auto& lead = slotPool.slots()[(size_t) (topDog - 1)];
        if (lead != nullptr && lead->tonal)
            sources.push_back (lead);
    }
    // The whole array is copied, so detectKey() is also handed null entries for empty slots.
    if (sources.empty())
        sources.assign (slotPool.slots().begin(), slotPool.slots().end());

    detectedKey = detectKey (sources);
    sendChangeMessage();
}

DetectedKey TessiloProcessor::effectiveKey() const
{
    const int k = choiceIndex (parameters, ids::key);
    // Choice 0 leaves the key to detection; 1 to 12 are minor and higher ones major, so 15 gives
    // tonic 2, major.
    if (k != 0)
        return { (k - 1) % 12, k < 13 };
    if (detectedKey.tonic < 0)
        return { 9, true };
    return detectedKey;
}

juce::String TessiloProcessor::keyText() const
{
    const auto key = effectiveKey();
    const auto text = keyName (key.tonic, key.minor);
    if (choiceIndex (parameters, ids::key) != 0)
        return text;
    if (detectedKey.tonic < 0)
        return "A minor (nothing tonal loaded yet)";
    return text + " (detected)";
}
} // namespace tessilo
