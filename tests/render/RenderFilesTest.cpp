// Where render WAVs go, how they are named, and how they are written.
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace
{
using tessilo::RenderResult;

juce::String today() { return juce::Time::getCurrentTime().formatted ("%Y-%m-%d"); }

RenderResult noiseResult (int frames)
{
    RenderResult r;
    r.audio = testing_support::noise (frames, 0.891f);
    r.label = "Noise";
    return r;
}

class RenderFiles : public ::testing::Test
{
protected:
    void SetUp() override { tessilo::setRendersFolderOverride (renders()); }
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    juce::File renders() const { return temp.file ("Vantorel"); }
    juce::File day() const { return renders().getChildFile (today()); }
    juce::Array<juce::File> everyFile() const { return temp.folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no); }

    testing_support::TempFolder temp;
};

TEST_F (RenderFiles, NamesComeFromLabelAndTempoRoundedHalfToEven)
{
    struct Case { const char* label; double bpm; const char* name; };
    const Case cases[] = {
        { "Slicer - Kick - 1/16 grid - 1 bar", 138.0, "Slicer - Kick - 116 grid - 1 bar - 138 bpm.wav" },
        { "Texture: Pad, Lead", 127.5, "Texture Pad Lead - 128 bpm.wav" },
        { "Texture - Pad", 126.5, "Texture - Pad - 126 bpm.wav" },
        { "Texture - Pad", 120.49, "Texture - Pad - 120 bpm.wav" },
        { "Texture - Pad", 89.51, "Texture - Pad - 90 bpm.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = tessilo::makeRenderFile (c.label, c.bpm);
        EXPECT_EQ (file.getFileName(), c.name);
        EXPECT_EQ (file.getParentDirectory(), day());
        EXPECT_FALSE (file.exists()); // nothing is created yet
    }
}

TEST_F (RenderFiles, TakenNamesGetNumberedSuffixesAndAreNeverOverwritten)
{
    const auto first = tessilo::makeRenderFile ("Arp - Lead", 140.0);
    ASSERT_EQ (tessilo::writeRenderWav (noiseResult (480), 48000.0, first), "");
    EXPECT_TRUE (day().isDirectory()); // the renders folder and the day's folder were made on the way

    const auto second = tessilo::makeRenderFile ("Arp - Lead", 140.0);
    EXPECT_EQ (second.getFileName(), "Arp - Lead - 140 bpm 2.wav");
    ASSERT_TRUE (second.createDirectory()); // a folder holding the name counts as taken too

    const auto third = tessilo::makeRenderFile ("Arp - Lead", 140.0);
    EXPECT_EQ (third.getFileName(), "Arp - Lead - 140 bpm 3.wav");
    ASSERT_EQ (tessilo::writeRenderWav (noiseResult (960), 48000.0, third), "");

    EXPECT_EQ (testing_support::readAudio (first).getNumSamples(), 480);
    EXPECT_EQ (testing_support::readAudio (third).getNumSamples(), 960);
}

TEST_F (RenderFiles, WavIs24BitStereoAtTheRenderRate)
{
    const auto result = noiseResult (44100);
    const auto file = tessilo::makeRenderFile ("Noise", 138.0);
    ASSERT_EQ (tessilo::writeRenderWav (result, 44100.0, file), "");

    double rate = 0.0;
    int bits = 0;
    const auto back = testing_support::readAudio (file, &rate, &bits);
    EXPECT_EQ (bits, 24);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (back.getNumChannels(), 2);
    ASSERT_EQ (back.getNumSamples(), 44100);
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < back.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (back.getSample (c, i) - result.audio.getSample (c, i)));
    EXPECT_LE (worst, 1.0f / 8388608.0f); // one 24-bit step

    EXPECT_EQ (everyFile().size(), 1); // no partial file beside it
}

TEST_F (RenderFiles, FailuresNameTheirCauseAndLeaveNoFile)
{
    // A plain file where the renders folder should be: even root cannot make folders in it.
    ASSERT_TRUE (renders().replaceWithText ("not a folder"));
    const auto blocked = tessilo::makeRenderFile ("Noise", 138.0);
    EXPECT_EQ (tessilo::writeRenderWav (noiseResult (480), 48000.0, blocked),
               "Couldn't create " + day().getFullPathName());
    ASSERT_TRUE (renders().deleteFile());

    // A folder nobody may create files in.
    const juce::File proc ("/proc/Noise - 138 bpm.wav");
    if (juce::File ("/proc").isDirectory())
    {
        EXPECT_EQ (tessilo::writeRenderWav (noiseResult (480), 48000.0, proc), "Couldn't write " + proc.getFullPathName());
    }

    EXPECT_TRUE (everyFile().isEmpty());
}

TEST_F (RenderFiles, AWriteThatFailsHalfwayLeavesNoPartialWav)
{
    // Cap the size of any file this process writes, so the stream fails part-way through the data.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit capped = previous;
    capped.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &capped), 0);

    const auto file = tessilo::makeRenderFile ("Long", 138.0);
    const auto error = tessilo::writeRenderWav (noiseResult (48000), 48000.0, file);

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (error, "Writing Long - 138 bpm.wav failed");
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (everyFile().isEmpty());
}
} // namespace
