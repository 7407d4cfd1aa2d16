// The per-user settings file and the sample chooser's use of it, pointed at a temporary folder.
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include "ui/SampleChooser.h"
#include "ui/SettingsFile.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>

using namespace tessilo;

namespace
{
struct SettingsFixture
{
    SettingsFixture() { setSettingsFileForTesting (settingsFile); }
    ~SettingsFixture() { setSettingsFileForTesting ({}); }

    testing_support::TempFolder temp;
    juce::File settingsFile = temp.file ("Vellmarch").getChildFile ("Vantorel.settings");
};

/** Sets an environment variable (nullptr unsets it) and puts the old value back on destruction. */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            saved = old;
        value != nullptr ? setenv (name, value, 1) : unsetenv (name);
    }
    ~ScopedEnvironment() { saved ? setenv (name, saved->c_str(), 1) : unsetenv (name); }

    const char* name;
    std::optional<std::string> saved;
};

/** A home folder of its own for the real (untested) location, with XDG_CONFIG_HOME set or not. */
struct HomeFixture
{
    explicit HomeFixture (const char* configHome) : xdg ("XDG_CONFIG_HOME", configHome) {}

    testing_support::TempFolder temp;
    ScopedEnvironment home { "HOME", temp.folder.getFullPathName().toRawUTF8() };
    ScopedEnvironment xdg;
};

juce::File music()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}
} // namespace

TEST (SettingsFile, OptionsNameTheVendorFolderAndTheProductFile)
{
    const auto options = settingsFileOptions();
    EXPECT_EQ (options.applicationName, "Vantorel");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.folderName, "Vellmarch");
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (settingsFileLocation().getFileName(), "Vantorel.settings");
    EXPECT_EQ (settingsFileLocation().getParentDirectory().getFileName(), "Vellmarch");
}

TEST (SettingsFile, OnLinuxTheFileFollowsXdgConfigHomeOrDotConfig)
{
    {
        HomeFixture f (nullptr);
        EXPECT_EQ (settingsFileLocation(), f.temp.file (".config/Vellmarch/Vantorel.settings"));
        EXPECT_EQ (oldSettingsFileLocation(), f.temp.file ("Vellmarch/Vantorel.settings"));
    }
    {
        HomeFixture f ("/somewhere/config");
        EXPECT_EQ (settingsFileLocation(), juce::File ("/somewhere/config/Vellmarch/Vantorel.settings"));
    }
    for (const char* ignored : { "", "relative/config" })
    {
        HomeFixture f (ignored);
        EXPECT_EQ (settingsFileLocation(), f.temp.file (".config/Vellmarch/Vantorel.settings")) << ignored;
    }
}

TEST (SettingsFile, AFileInTheOldPlaceMovesOnceAndItsEmptyFolderGoes)
{
    HomeFixture f (nullptr);
    const auto config = f.temp.file ("config");
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    const auto old = f.temp.file ("Vellmarch/Vantorel.settings");
    const auto moved = config.getChildFile ("Vellmarch/Vantorel.settings");

    juce::PropertiesFile before (old, settingsFileOptions());
    before.setValue ("lastSampleFolder", "/music/old");
    ASSERT_TRUE (before.save());

    EXPECT_EQ (readLastSampleFolder(), "/music/old");
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_FALSE (old.exists());
    EXPECT_FALSE (old.getParentDirectory().exists()) << "the emptied ~/Vellmarch folder is removed";

    // A file that reappears in the old place later is left alone: the new place already has one.
    writeLastSampleFolder ("/music/new");
    juce::PropertiesFile stale (old, settingsFileOptions());
    stale.setValue ("lastSampleFolder", "/music/stale");
    ASSERT_TRUE (stale.save());
    EXPECT_EQ (readLastSampleFolder(), "/music/new");
    EXPECT_TRUE (old.existsAsFile());
}

TEST (SettingsFile, FirstChoiceCreatesTheFileWithTheChosenFilesFolder)
{
    SettingsFixture f;
    EXPECT_FALSE (f.settingsFile.exists());
    EXPECT_EQ (readLastSampleFolder(), "");
    EXPECT_EQ (sampleChooserStartFolder(), music());

    const auto folder = f.temp.file ("Samples");
    ASSERT_TRUE (folder.createDirectory());
    TessiloProcessor processor;
    handleChosenSamples ({ folder.getChildFile ("a.wav"), f.temp.file ("b.wav") }, processor, -1);

    ASSERT_TRUE (f.settingsFile.existsAsFile());
    const auto xml = juce::XmlDocument::parse (f.settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (f.settingsFile.loadFileAsString().contains ("lastSampleFolder"));
    EXPECT_EQ (readLastSampleFolder(), folder.getFullPathName());
    EXPECT_EQ (sampleChooserStartFolder(), folder);
}

TEST (SettingsFile, ADeletedFolderFallsBackToMusicUntilTheNextChoice)
{
    SettingsFixture f;
    const auto gone = f.temp.file ("Gone");
    ASSERT_TRUE (gone.createDirectory());
    writeLastSampleFolder (gone.getFullPathName());
    EXPECT_EQ (sampleChooserStartFolder(), gone);

    ASSERT_TRUE (gone.deleteRecursively());
    EXPECT_EQ (sampleChooserStartFolder(), music());

    // The next choice replaces the stale value and loads the file into the chooser's slot.
    const auto chosen = f.temp.file ("c.wav");
    ASSERT_TRUE (testing_support::writeWav (chosen, testing_support::sine (220.0, 44100.0, 44100), 44100.0));
    TessiloProcessor processor;
    handleChosenSamples ({ chosen }, processor, 2);
    EXPECT_EQ (readLastSampleFolder(), f.temp.folder.getFullPathName());
    ASSERT_NE (processor.getSlots()[2], nullptr);
    EXPECT_EQ (processor.getSlots()[2]->file, chosen);
}

TEST (SettingsFile, ACancelledChooserLeavesTheFileUnchanged)
{
    SettingsFixture f;
    TessiloProcessor processor;
    handleChosenSamples ({}, processor, -1);
    EXPECT_FALSE (f.settingsFile.exists());

    writeLastSampleFolder (f.temp.folder.getFullPathName());
    const auto before = f.settingsFile.loadFileAsString();
    const auto modified = f.settingsFile.getLastModificationTime();
    handleChosenSamples ({}, processor, 3);
    EXPECT_EQ (f.settingsFile.loadFileAsString(), before);
    EXPECT_EQ (f.settingsFile.getLastModificationTime(), modified);
}

TEST (SampleChooser, SeveralFilesOnlyForTheEmptySlots)
{
    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    for (int slot : { -1, 0, 7 })
    {
        const int flags = sampleChooserFlags (slot);
        EXPECT_NE (flags & Flags::openMode, 0);
        EXPECT_NE (flags & Flags::canSelectFiles, 0);
        EXPECT_EQ ((flags & Flags::canSelectMultipleItems) != 0, slot < 0) << slot;
    }
}
