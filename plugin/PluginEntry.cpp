// JUCE's wrappers ask this for the plug-in's processor; the glue also hands it the editor.
#include "processor/TessiloProcessor.h"
#include "ui/TessiloEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    tessilo::TessiloProcessor::setEditorFactory ([] (tessilo::TessiloProcessor& processor) -> juce::AudioProcessorEditor*
                                                 { return new tessilo::TessiloEditor (processor); });
    return new tessilo::TessiloProcessor();
}
