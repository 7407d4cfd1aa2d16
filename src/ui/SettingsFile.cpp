#include "ui/SettingsFile.h"
#include <memory>

namespace tessilo
{
namespace
{
const char* const lastSampleFolderKey = "lastSampleFolder";

juce::File& testLocation()
{
    static juce::File location;
    return location;
}

// Opened around each single read or write and never kept, so two editors never hold it at once.
std::unique_ptr<juce::PropertiesFile> openSettings()
{
    return std::make_unique<juce::PropertiesFile> (settingsFileLocation(), settingsFileOptions());
}
} // namespace

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vantorel";
    options.filenameSuffix = ".settings";
    options.folderName = "Vellmarch";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File settingsFileLocation()
{
    if (testLocation() != juce::File())
        return testLocation();
    return settingsFileOptions().getDefaultFile();
}

void setSettingsFileForTesting (const juce::File& file)
{
    testLocation() = file;
}

juce::String readLastSampleFolder()
{
    return openSettings()->getValue (lastSampleFolderKey, {});
}

void writeLastSampleFolder (const juce::String& folderPath)
{
    auto settings = openSettings();
    settings->setValue (lastSampleFolderKey, folderPath);

    const juce::ScopedLock lock (settings->getLock());
    if (settings->needsToBeSaved())
        settings->save();
}

juce::File sampleChooserStartFolder()
{
    const auto remembered = readLastSampleFolder();
    if (juce::File::isAbsolutePath (remembered))
    {
        const juce::File folder (remembered);
        if (folder.isDirectory())
            return folder;
    }
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}
} // namespace tessilo
