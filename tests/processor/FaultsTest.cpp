// Faults from the world outside: a full disk and a read-only renders folder, a take's WAV deleted
// while it plays, a sample file replaced by garbage between saving and reopening a project. Each
// gives a clear message, crashes nothing, and loses nothing that was there before.
#include "ProcessorDriving.h"
#include "render/RenderFiles.h"
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ids = tessilo::ids;

namespace
{
using namespace processor_driving;
using tessilo::TessiloProcessor;

/** A small tmpfs mounted for the test's lifetime (needs root, which CI has). */
struct SmallFileSystem
{
    SmallFileSystem (const juce::File& where, const char* options, unsigned long flags = 0) : folder (where)
    {
        folder.createDirectory();
        mounted = geteuid() == 0 && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", flags, options) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount (folder.getFullPathName().toRawUTF8());
    }
    juce::File folder;
    bool mounted = false;
};

class Faults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders"));
        p.prepareToPlay (48000.0, 512);
        prepareRender (p, temp.folder, 3, 0); // one-beat Slicer takes
    }
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    void render()
    {
        p.startRender();
        ASSERT_TRUE (p.waitForRender (60000));
    }

    /** Loudest output of note 60 over frames, played in 512-frame blocks. */
    float playedPeak (int frames = 8192)
    {
        juce::AudioBuffer<float> block (2, 512);
        float peak = 0.0f;
        for (int done = 0; done < frames; done += 512)
        {
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            p.processBlock (block, midi);
            peak = std::max (peak, block.getMagnitude (0, 0, 512));
        }
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        p.processBlock (block, off);
        return peak;
    }

    /** Renders into a folder that cannot take the file; the earlier take must survive untouched.
        The status must read messageStart ... messageEnd. */
    void expectRenderRefusedKeepingTheTake (const juce::File& folder, const juce::String& messageStart,
                                            const juce::String& messageEnd = {})
    {
        render();
        ASSERT_EQ (p.getHistory().size(), 1u);
        const auto kept = p.getHistory()[0].file;
        const auto keptBytes = kept.getSize();

        tessilo::setRendersFolderOverride (folder);
        render();
        EXPECT_TRUE (p.getStatusIsError());
        EXPECT_TRUE (p.getStatusMessage().startsWith (messageStart)) << p.getStatusMessage();
        EXPECT_TRUE (p.getStatusMessage().endsWith (messageEnd)) << p.getStatusMessage();
        EXPECT_EQ (p.getHistory().size(), 1u);
        EXPECT_EQ (p.getCurrentTake(), 0);
        EXPECT_EQ (kept.getSize(), keptBytes);
        EXPECT_GT (playedPeak(), 0.5f) << "the earlier take still plays";
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true, "*").isEmpty()) << "nothing half-written is left";

        tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders"));
        render(); // and the next render, with room again, works
        EXPECT_FALSE (p.getStatusIsError()) << p.getStatusMessage();
        EXPECT_EQ (p.getHistory().size(), 2u);
    }

    testing_support::TempFolder temp;
    TessiloProcessor p;
};

TEST_F (Faults, FullDiskRefusesTheRenderWithAWriteError)
{
    SmallFileSystem disk (temp.folder.getChildFile ("full"), "size=64k"); // a one-beat take needs about 125 kB
    if (! disk.mounted)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    expectRenderRefusedKeepingTheTake (disk.folder, "Writing ", " bpm.wav failed");
}

TEST_F (Faults, ReadOnlyFolderRefusesTheRenderNamingTheFolder)
{
    const auto folder = temp.folder.getChildFile ("locked");
    SmallFileSystem readOnly (folder, "size=1m", MS_RDONLY);
    if (! readOnly.mounted)
    {
        if (geteuid() == 0)
            GTEST_SKIP() << "root ignores permissions and could not mount a read-only tmpfs";
        folder.setReadOnly (true);
    }
    expectRenderRefusedKeepingTheTake (folder, "Couldn't create " + folder.getFullPathName());
}

TEST_F (Faults, TakeFileDeletedWhileItPlays)
{
    render();
    render();
    ASSERT_EQ (p.getHistory().size(), 2u);
    const auto playing = p.getHistory()[0].file;
    {
        AudioThread audio (p, 256); // plays the take in memory, note after note
        juce::Thread::sleep (50);
        ASSERT_TRUE (playing.deleteFile());
        const int loudBefore = audio.loudBlocks.load();
        juce::Thread::sleep (150);
        EXPECT_GT (audio.loudBlocks.load(), loudBefore) << "the deleted take keeps playing from memory";
        EXPECT_TRUE (audio.allFinite.load());
    }

    p.selectTake (1);
    EXPECT_FALSE (p.getStatusIsError());
    p.selectTake (0);
    EXPECT_TRUE (p.getStatusIsError());
    EXPECT_EQ (p.getStatusMessage(), "That file has been moved or deleted");
    EXPECT_EQ (p.getCurrentTake(), 0);
    EXPECT_GT (playedPeak(), 0.5f) << "the take selected before stays playable";

    // Saved and reopened, the project drops the missing take and keeps the other.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    TessiloProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (reopened.getHistory().size(), 1u);
    EXPECT_EQ (reopened.getHistory()[0].file, p.getHistory()[1].file);
}

TEST_F (Faults, SampleReplacedByGarbageBetweenSaveAndRestore)
{
    render();
    setPlain (p, ids::slcGate, 0.37f);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    const auto spoiled = p.getSlots()[0]->file;
    juce::MemoryBlock garbage (30000);
    juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());
    ASSERT_TRUE (spoiled.replaceWithData (garbage.getData(), garbage.getSize()));

    for (int intoSame = 0; intoSame < 2; ++intoSame)
    {
        SCOPED_TRACE (intoSame == 1 ? "the same instance" : "a fresh instance");
        TessiloProcessor fresh;
        auto& target = intoSame == 1 ? p : fresh;
        target.setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_TRUE (target.getStatusIsError());
        EXPECT_EQ (target.getStatusMessage(), "Couldn't find " + spoiled.getFileName() + ". Drop them in again.");
        EXPECT_EQ (target.getSlots()[0], nullptr);
        ASSERT_NE (target.getSlots()[1], nullptr) << "the intact sample is restored";
        EXPECT_EQ (target.getSlots()[1]->name, "high");
        ASSERT_EQ (target.getHistory().size(), 1u);
        EXPECT_EQ (target.getCurrentTake(), 0);
        EXPECT_NEAR (target.parameters.getRawParameterValue (ids::slcGate)->load(), 0.37f, 1.0e-6f);
        EXPECT_TRUE (spoiled.existsAsFile()) << "the user's file is never touched";
    }
    EXPECT_GT (playedPeak(), 0.5f);
}
} // namespace
