// Opening folders in the file manager: a message where there is no opener, and no child left unreaped.
#include "support/TestHelpers.h"
#include "ui/FolderOpener.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <sys/wait.h>

using namespace tessilo;

namespace
{
/** True when this process has no child at all, running or waiting to be reaped. */
bool hasNoChildren()
{
    return waitpid (-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

/** A stand-in xdg-open in bin that writes the folder it was given into the file `opened` beside it. */
void writeFakeOpener (const juce::File& bin)
{
    ASSERT_TRUE (bin.createDirectory());
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                                         "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
}
} // namespace

TEST (FolderOpener, OpensThroughXdgOpenAndLeavesNoProcessBehind)
{
    testing_support::TempFolder temp;
    const auto bin = temp.file ("bin");
    writeFakeOpener (bin);
    const auto folder = temp.file ("renders with 'quotes' and $HOME");
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_EQ (openInFileManager (folder, bin.getFullPathName()), "");
    const auto opened = bin.getChildFile ("opened");
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return opened.existsAsFile(); }, 10000));
    EXPECT_EQ (opened.loadFileAsString(), folder.getFullPathName()) << "the path reaches the opener untouched by a shell";
    EXPECT_TRUE (hasNoChildren());

    const auto file = folder.getChildFile ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (opened.deleteFile());
    const char* oldPath = std::getenv ("PATH");
    const juce::String savedPath = oldPath != nullptr ? oldPath : "";
    setenv ("PATH", (bin.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    EXPECT_EQ (showInFileManager (file), "");
    setenv ("PATH", savedPath.toRawUTF8(), 1);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return opened.existsAsFile(); }, 10000));
    EXPECT_EQ (opened.loadFileAsString(), folder.getFullPathName()) << "a file is shown in its folder";
    EXPECT_TRUE (hasNoChildren());
}

TEST (FolderOpener, SaysSoWhenThereIsNoOpenerOrNoFolder)
{
    testing_support::TempFolder temp;
    const auto emptyBin = temp.file ("bin");
    ASSERT_TRUE (emptyBin.createDirectory());
    const auto notExecutable = emptyBin.getChildFile ("xdg-open");
    ASSERT_TRUE (notExecutable.replaceWithText ("#!/bin/sh\n"));

    EXPECT_EQ (openInFileManager (temp.folder, emptyBin.getFullPathName() + ":relative/bin"),
               "Couldn't open " + temp.folder.getFullPathName() + ": no xdg-open to open it with (install xdg-utils)");
    EXPECT_EQ (openInFileManager (temp.file ("missing"), emptyBin.getFullPathName()),
               "Couldn't open " + temp.file ("missing").getFullPathName() + ": it is not a folder");
    EXPECT_TRUE (hasNoChildren());
}
