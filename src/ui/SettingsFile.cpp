#include "ui/SettingsFile.h"
#include <cstdlib>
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

// The file from before the settings followed the XDG convention moves to the new place once, and its
// folder goes with it when nothing else is left in it; a file already at the new place wins.
void moveOldSettingsFile (const juce::File& location)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto old = oldSettingsFileLocation();
    if (location.exists() || ! old.existsAsFile() || ! location.getParentDirectory().createDirectory())
        return;
    if (old.moveFileTo (location))
        old.getParentDirectory().deleteFile(); // removes the folder only when it is empty
   #else
    juce::ignoreUnused (location);
   #endif
}

// Opened around each single read or write and never kept, so two editors never hold it at once.
std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto location = settingsFileLocation();
    if (testLocation() == juce::File())
        moveOldSettingsFile (location);
    return std::make_unique<juce::PropertiesFile> (location, settingsFileOptions());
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
   #if JUCE_LINUX || JUCE_BSD
    // $XDG_CONFIG_HOME counts only as an absolute path; otherwise the default, ~/.config.
    const char* configHome = std::getenv ("XDG_CONFIG_HOME");
    const juce::String configPath = configHome != nullptr ? juce::String::fromUTF8 (configHome) : juce::String();
    const auto configFolder = juce::File::isAbsolutePath (configPath)
                                  ? juce::File (configPath)
                                  : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    const auto options = settingsFileOptions();
    return configFolder.getChildFile (options.folderName).getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return settingsFileOptions().getDefaultFile();
   #endif
}

juce::File oldSettingsFileLocation()
{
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
