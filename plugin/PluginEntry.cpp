// JUCE's wrappers ask this for the plug-in's processor.
#include "core/TessiloProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tessilo::TessiloProcessor();
}
