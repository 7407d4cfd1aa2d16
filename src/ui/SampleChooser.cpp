#include "ui/SampleChooser.h"
#include "processor/TessiloProcessor.h"
#include "ui/SettingsFile.h"

namespace tessilo
{
const char* const sampleFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";

std::unique_ptr<juce::FileChooser> makeSampleChooser()
{
    return std::make_unique<juce::FileChooser> ("Load samples", sampleChooserStartFolder(), sampleFilePatterns,
                                                true);
}

int sampleChooserFlags (int slot)
{
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (slot < 0)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    return flags;
}

void launchSampleChooser (std::unique_ptr<juce::FileChooser>& holder, juce::Component& owner,
                          TessiloProcessor& processor, int slot)
{
    holder = makeSampleChooser();

    // The processor outlives every editor, so only the component needs a weak reference.
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    holder->launchAsync (sampleChooserFlags (slot),
                         [safeOwner, &processor, slot] (const juce::FileChooser& chooser)
                         {
                             if (safeOwner != nullptr)
                                 handleChosenSamples (chooser.getResults(), processor, slot);
                         });
}

void handleChosenSamples (const juce::Array<juce::File>& chosen, TessiloProcessor& processor, int slot)
{
    if (chosen.isEmpty())
        return;

    writeLastSampleFolder (chosen.getFirst().getParentDirectory().getFullPathName());

    juce::StringArray paths;
    for (const auto& file : chosen)
        paths.add (file.getFullPathName());
    processor.loadFiles (paths, slot);
}
} // namespace tessilo
