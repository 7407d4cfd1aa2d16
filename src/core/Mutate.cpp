// TEMPORARY STUB: replaced by the Mutate implementation.
#include "core/Mutate.h"
#include "core/TessiloProcessor.h"
namespace tessilo
{
const juce::StringArray& defaultLockedParameters()
{
    static const juce::StringArray ids { "texSources", "texCombine", "texLength", "morSourceA", "morSourceB",
                                         "morLength", "morEnds", "impSource", "impLength", "impType",
                                         "slcSources", "slcLength", "arpSources", "arpLength" };
    return ids;
}
void TessiloProcessor::mutate() {}
void TessiloProcessor::toggleLock (const juce::String&) {}
} // namespace tessilo
