// Our own code built for Windows: renders under the user's Documents, legal Windows file names,
// the settings file under the roaming application data, and missing files named after the last
// backslash. Each expected folder comes from Windows itself, not from JUCE.
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "ui/SettingsFile.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace
{
juce::File windowsFolder (int csidl)
{
    wchar_t path[MAX_PATH] {};
    if (SHGetFolderPathW (nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return {};
    return juce::File (juce::String (path));
}

TEST (WindowsPaths, RendersGoToDocumentsVantorelInDatedFoldersWithLegalNames)
{
    const auto documents = windowsFolder (CSIDL_PERSONAL);
    ASSERT_NE (documents, juce::File());
    EXPECT_EQ (tessilo::rendersFolder(), documents.getChildFile ("Vantorel"));
    EXPECT_TRUE (tessilo::rendersFolder().getFullPathName().endsWith ("\\Vantorel"));

    // Characters Windows refuses in a file name never reach one.
    const auto file = tessilo::makeRenderFile ("Slicer 1/16 grid: \"Drum\" <loop> | 128?*", 127.6);
    const auto today = juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    EXPECT_EQ (file.getParentDirectory(), tessilo::rendersFolder().getChildFile (today));
    EXPECT_TRUE (file.getFileName().endsWith (" - 128 bpm.wav")) << file.getFileName();
    EXPECT_FALSE (file.getFileName().containsAnyOf ("\\/:*?\"<>|")) << file.getFileName();
}

TEST (WindowsPaths, SettingsLiveInRoamingApplicationDataUnderTheVendor)
{
    const auto appData = windowsFolder (CSIDL_APPDATA);
    ASSERT_NE (appData, juce::File());
    EXPECT_EQ (tessilo::settingsFileLocation(), appData.getChildFile ("Vellmarch").getChildFile ("Vantorel.settings"));
}

// A saved project names a sample by its Windows path; the message names the file after the last
// backslash, with its extension.
TEST (WindowsPaths, MissingSampleIsNamedAfterTheLastBackslash)
{
    const auto gone = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vantorel-no-such-folder").getChildFile ("gone pad.wav");
    ASSERT_FALSE (gone.exists());
    juce::XmlElement root ("Tessilo");
    auto* slot = root.createNewChildElement ("Pool")->createNewChildElement ("Slot");
    slot->setAttribute ("index", 3);
    slot->setAttribute ("path", gone.getFullPathName());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);

    tessilo::TessiloProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.getStatusMessage(), "Couldn't find gone pad.wav. Drop them in again.");
    EXPECT_TRUE (processor.getStatusIsError());
}
} // namespace
