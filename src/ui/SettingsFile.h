#pragma once
// The small per-user settings file that remembers where the last samples came from.
#include <juce_data_structures/juce_data_structures.h>

namespace tessilo
{
/** The options every opening of the settings file uses. */
juce::PropertiesFile::Options settingsFileOptions();

/** The settings file unless a test moved it: in $XDG_CONFIG_HOME/Vellmarch on Linux, %APPDATA%\Vellmarch on Windows. */
juce::File settingsFileLocation();

/** Where JUCE's default put the file before (~/Vellmarch on Linux); moved from there on first use. */
juce::File oldSettingsFileLocation();

/** Tests: keep the settings in this file instead (an empty File restores the real location). */
void setSettingsFileForTesting (const juce::File& file);

/** The remembered sample folder's path, or an empty string when there is none or the file is unreadable. */
juce::String readLastSampleFolder();

/** Remembers the sample folder and saves the file at once; a failed save keeps the old value. */
void writeLastSampleFolder (const juce::String& folderPath);

/** Where the sample file chooser starts: the remembered folder while it exists, else the Music folder. */
juce::File sampleChooserStartFolder();
} // namespace tessilo
