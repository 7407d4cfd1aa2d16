// Hostile input from outside, each run in a renderer process of its own under an address-space
// limit: damaged and lying audio files of every format, hostile states, and renderers racing for
// names. What must hold: no signal, no hang, a bounded footprint, and a refusal that says why.
#include "HostileFiles.h"
#include "IsolatedRun.h"
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
using namespace hostile;
using testing_support::TempFolder;

// Footprint a refused or loaded small file may reach (the renderer alone is about 60 MB).
constexpr double peakMegabytesAllowed = 200.0;

enum class Expect
{
    refused, // exit 1 with "Couldn't read NAME" and the reason
    loads,   // renders
    either   // refused or loaded, as long as it is clean
};

struct HostileFile
{
    const char* name;
    Bytes bytes;
    Expect expect;
    const char* reason = "";
};

std::vector<HostileFile> wavFiles()
{
    const auto tone = tone16 (2000);
    const auto fmt16 = chunkLe ("fmt ", wavFormat (1, 1, 44100, 16));
    std::string nested;
    for (int i = 0; i < 30000; ++i)
        nested += "<a>";
    Bytes nestedXml;
    text (nestedXml, nested);

    // The list ends with the file: every label read past it has length 0 and no end is ever reached.
    Bytes adtl;
    text (adtl, "adtl");
    Bytes smpl (36, 0);
    smpl[28] = 0; smpl[29] = 0; smpl[30] = 0; smpl[31] = 0x10; // 2^28 loops
    Bytes cue;
    le32 (cue, 1u << 28);
    Bytes rf64;
    text (rf64, "RF64");
    le32 (rf64, 0xffffffff);
    text (rf64, "WAVE");
    Bytes ds64;
    le32 (ds64, 0); le32 (ds64, 1u << 30);   // riff size: 2^62 bytes
    le32 (ds64, 0); le32 (ds64, 1u << 30);   // data size: 2^62 bytes
    le32 (ds64, 0); le32 (ds64, 0); le32 (ds64, 0);
    append (rf64, chunkLe ("ds64", ds64));
    append (rf64, fmt16);
    append (rf64, chunkLe ("data", tone, 0xffffffff));

    return {
        { "7-bit.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 44100, 7)), chunkLe ("data", tone) }), Expect::refused, "7-bit samples are not supported" },
        { "12-bit.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 44100, 12)), chunkLe ("data", tone) }), Expect::refused, "12-bit samples" },
        { "33-bit.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 44100, 33)), chunkLe ("data", tone) }), Expect::refused, "33-bit samples" },
        { "64-bit-int.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 44100, 64)), chunkLe ("data", tone) }), Expect::refused, "64-bit samples" },
        { "6584-channels.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 6584, 44100, 7)), chunkLe ("data", Bytes (16, 1), 0x7fffffff) }), Expect::refused, "6584 channels" },
        { "2000-channels.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 2000, 44100, 24)), chunkLe ("data", Bytes (6000, 1)) }), Expect::refused, "2000 channels" },
        { "4-bit-10MHz.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 10000000, 4)), chunkLe ("data", tone) }), Expect::refused, "4-bit" },
        { "10MHz.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 10000000, 16)), chunkLe ("data", tone) }), Expect::refused, "sample rate of 10000000 Hz" },
        { "2GHz.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 2000000000u, 16)), chunkLe ("data", tone) }), Expect::refused, "sample rate" },
        { "4GHz.wav", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 4000000000u, 16)), chunkLe ("data", tone) }), Expect::refused, "sample rate" },
        { "ixml-30000-deep.wav", wav ({ fmt16, chunkLe ("iXML", nestedXml), chunkLe ("data", tone) }), Expect::loads },
        { "axml-30000-deep.wav", wav ({ fmt16, chunkLe ("data", tone), chunkLe ("axml", nestedXml) }), Expect::loads },
        { "adtl-claims-more.wav", wav ({ fmt16, chunkLe ("data", tone), chunkLe ("LIST", adtl, 4096) }), Expect::loads },
        { "smpl-2^28-loops.wav", wav ({ fmt16, chunkLe ("data", tone), chunkLe ("smpl", smpl, 36 + 24 * 0x4000000) }), Expect::loads },
        { "cue-2^28-points.wav", wav ({ fmt16, chunkLe ("cue ", cue), chunkLe ("data", tone) }), Expect::loads },
        { "bext-claims-2GB.wav", wav ({ fmt16, chunkLe ("data", tone), chunkLe ("bext", Bytes (16, 0), 0x7fffffff) }), Expect::loads },
        { "data-claims-4GB.wav", wav ({ fmt16, chunkLe ("data", tone, 0xffffffff) }), Expect::loads },
        { "rf64-claims-2^62.wav", rf64, Expect::loads },
        { "no-data.wav", wav ({ fmt16 }), Expect::refused, "no audio data" },
        { "empty.wav", {}, Expect::refused, "not WAV, AIFF, FLAC, Ogg Vorbis or MP3" },
        { "mpeg-in-riff.wav", wav ({ chunkLe ("fmt ", wavFormat (0x55, 2, 44100, 0)), chunkLe ("data", tone) }), Expect::refused, "not supported" },
    };
}

std::vector<HostileFile> aiffFiles()
{
    const auto tone = tone16 (200, true);
    Bytes ssnd (8, 0);
    append (ssnd, tone);
    Bytes marks;
    be16 (marks, 65535);
    append (marks, Bytes (20, 0));
    Bytes notes;
    be16 (notes, 65535);
    append (notes, Bytes (20, 0));
    Bytes farOffset;
    be32 (farOffset, 1u << 30);
    be32 (farOffset, 0);
    append (farOffset, tone);

    auto mono16 = aiffCommon (1, 200, 16, 44100.0);
    auto bigFile = aiff ({ chunkBe ("COMM", mono16), chunkBe ("MARK", marks), chunkBe ("SSND", ssnd) });
    bigFile.resize (544, 0);
    return {
        { "7-bit-no-ssnd.aiff", aiff ({ chunkBe ("COMM", aiffCommon (1, 100, 7, 44100.0)) }), Expect::refused },
        { "7-bit.aiff", aiff ({ chunkBe ("COMM", aiffCommon (1, 100, 7, 44100.0)), chunkBe ("SSND", ssnd) }), Expect::refused, "7-bit samples" },
        { "12-bit.aiff", aiff ({ chunkBe ("COMM", aiffCommon (1, 200, 12, 44100.0)), chunkBe ("SSND", ssnd) }), Expect::refused, "12-bit samples" },
        { "6584-channels.aiff", aiff ({ chunkBe ("COMM", aiffCommon (6584, 1, 7, 44100.0)), chunkBe ("SSND", Bytes (24, 1)) }), Expect::refused, "6584 channels" },
        { "2GHz.aiff", aiff ({ chunkBe ("COMM", aiffCommon (1, 200, 16, 2.0e9)), chunkBe ("SSND", ssnd) }), Expect::refused, "sample rate" },
        { "65535-markers.aiff", bigFile, Expect::loads },
        { "65535-comments.aiff", aiff ({ chunkBe ("COMM", mono16), chunkBe ("COMT", notes), chunkBe ("SSND", ssnd) }), Expect::loads },
        { "frames-claim-2^31.aiff", aiff ({ chunkBe ("COMM", aiffCommon (1, 0x7fffffff, 16, 44100.0)), chunkBe ("SSND", ssnd) }), Expect::loads },
        { "inst-after-ssnd-claims-2GB.aiff", aiff ({ chunkBe ("COMM", mono16), chunkBe ("SSND", ssnd), chunkBe ("INST", Bytes (20, 0), 0x7fffffff) }), Expect::loads },
        { "ssnd-offset-past-the-end.aiff", aiff ({ chunkBe ("COMM", mono16), chunkBe ("SSND", farOffset) }), Expect::refused, "offset" },
    };
}

std::vector<HostileFile> flacFiles()
{
    auto withJunk = [] (Bytes header, int total)
    {
        append (header, noise (total - (int) header.size(), 7));
        return header;
    };
    Bytes noStreamInfo;
    text (noStreamInfo, "fLaC");
    append (noStreamInfo, { 0x84, 0, 0, 8 });
    append (noStreamInfo, Bytes (8, 0));
    Bytes hugeId3;
    text (hugeId3, "ID3");
    append (hugeId3, { 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f });
    append (hugeId3, flacHeader (44100, 2, 16, 1000));
    return {
        { "1MHz-in-600-bytes.flac", withJunk (flacHeader (1000000, 2, 16, 0xfffffffffull), 600), Expect::refused, "sample rate of 1000000 Hz" },
        { "768kHz-2^36-frames-in-600-bytes.flac", withJunk (flacHeader (768000, 8, 24, 0xfffffffffull), 600), Expect::either },
        { "unknown-length-junk.flac", withJunk (flacHeader (44100, 2, 16, 0), 3000), Expect::either },
        { "3-bit.flac", withJunk (flacHeader (44100, 1, 3, 1000), 600), Expect::refused, "3-bit samples" },
        { "no-stream-info.flac", noStreamInfo, Expect::refused, "stream information" },
        { "id3-claims-256MB.flac", hugeId3, Expect::refused },
    };
}

std::vector<HostileFile> oggFiles()
{
    const auto tone = oggTone();
    auto rate2GHz = tone;
    patchOggRate (rate2GHz, 2000000000u);
    auto lying = tone;
    patchOggRate (lying, 768000);
    patchOggLastGranule (lying, 1ull << 40);
    auto granuleOnly = tone;
    patchOggLastGranule (granuleOnly, 1ull << 40);
    Bytes opus;
    text (opus, "OggS");
    append (opus, Bytes (22, 0));
    opus.push_back (1);
    opus.push_back (19);
    text (opus, "OpusHead");
    append (opus, Bytes (11, 1));
    auto firstPage = tone;
    firstPage.resize (std::min<size_t> (firstPage.size(), 58));
    return {
        { "rate-2GHz.ogg", rate2GHz, Expect::refused, "sample rate" },
        { "768kHz-granule-2^40.ogg", lying, Expect::either },
        { "granule-2^40.ogg", granuleOnly, Expect::either },
        { "opus.ogg", opus, Expect::refused, "not Ogg Vorbis" },
        { "first-page-only.ogg", firstPage, Expect::refused },
    };
}

std::vector<HostileFile> mp3Files()
{
    Bytes frames;
    for (int f = 0; f < 12; ++f)
    {
        Bytes frame { 0xff, 0xfb, 0x90, 0x00 };
        frame.resize (417, 0);
        if (f == 0)
        {
            std::memcpy (frame.data() + 36, "Xing", 4);
            frame[43] = 1;                                                   // frames field present
            frame[44] = 0x7f; frame[45] = 0xff; frame[46] = 0xff; frame[47] = 0xff; // 2^31 - 1 frames
        }
        append (frames, frame);
    }
    Bytes hugeId3;
    text (hugeId3, "ID3");
    append (hugeId3, { 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f });
    append (hugeId3, noise (200, 3));
    Bytes garbage { 0xff, 0xfb, 0x90, 0x00 };
    append (garbage, noise (2000, 5));
    return {
        { "wav-renamed.mp3", wav ({ chunkLe ("fmt ", wavFormat (1, 1, 44100, 16)), chunkLe ("data", tone16 (2000)) }), Expect::refused, "its content is WAV, not MP3" },
        { "xing-claims-2^31-frames.mp3", frames, Expect::either },
        { "id3-claims-256MB.mp3", hugeId3, Expect::refused },
        { "garbage-after-a-sync.mp3", garbage, Expect::either },
    };
}

/** Loads the file into slot 1 and renders one beat from it, in a renderer process of its own. */
isolated::Outcome loadInRenderer (const TempFolder& temp, const juce::File& file)
{
    return isolated::run ({ "--slot", "1=" + file.getFullPathName(), "--set", "texLength=1 beat", "--seed", "1",
                            "--out", temp.file ("out-" + file.getFileName() + ".wav").getFullPathName() },
                          temp.file ("log-" + file.getFileName() + ".txt"));
}

void expectClean (const isolated::Outcome& run, const juce::String& what)
{
    EXPECT_FALSE (run.timedOut) << what << ": " << isolated::describe (run);
    EXPECT_EQ (run.signal, 0) << what << ": " << isolated::describe (run);
    EXPECT_TRUE (run.exited) << what << ": " << isolated::describe (run);
    if (! testing_support::sanitizerBuild())
    {
        EXPECT_LT (run.peakMegabytes, peakMegabytesAllowed) << what << ": " << isolated::describe (run);
    }
}

void checkTable (const std::vector<HostileFile>& table)
{
    TempFolder temp;
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.name);
        const auto file = temp.file (row.name);
        ASSERT_TRUE (row.bytes.empty() ? file.create().wasOk() : write (file, row.bytes));
        const auto run = loadInRenderer (temp, file);
        expectClean (run, row.name);
        const auto refusal = "Couldn't read " + juce::String (row.name);
        switch (row.expect)
        {
            case Expect::refused:
                EXPECT_EQ (run.status, 1) << isolated::describe (run);
                EXPECT_TRUE (run.output.contains (refusal + ": ")) << isolated::describe (run);
                EXPECT_TRUE (run.output.contains (row.reason)) << isolated::describe (run);
                EXPECT_FALSE (run.output.contains ("is silent")) << isolated::describe (run);
                break;
            case Expect::loads:
                EXPECT_EQ (run.status, 0) << isolated::describe (run);
                break;
            case Expect::either:
                EXPECT_TRUE (run.status == 0 || run.status == 1) << isolated::describe (run);
                break;
        }
    }
}

TEST (HostileInput, WavFilesAreRefusedWithTheirReasonOrLoadCleanly) { checkTable (wavFiles()); }
TEST (HostileInput, AiffFilesAreRefusedWithTheirReasonOrLoadCleanly) { checkTable (aiffFiles()); }
TEST (HostileInput, FlacFilesAreRefusedWithTheirReasonOrLoadCleanly) { checkTable (flacFiles()); }
TEST (HostileInput, OggFilesAreRefusedWithTheirReasonOrLoadCleanly) { checkTable (oggFiles()); }
TEST (HostileInput, Mp3FilesAreRefusedWithTheirReasonOrLoadCleanly) { checkTable (mp3Files()); }

TEST (HostileInput, PathsThatAreNoRegularFileAreRefusedWithoutBlocking)
{
    TempFolder temp;
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto folder = temp.file ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto device = temp.file ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    for (const auto& [file, reason] : { std::pair { fifo, "not a regular file" }, { folder, "folder" }, { device, "not a regular file" } })
    {
        SCOPED_TRACE (file.getFileName());
        const auto run = loadInRenderer (temp, file);
        expectClean (run, file.getFileName());
        EXPECT_EQ (run.status, 1);
        EXPECT_TRUE (run.output.contains ("Couldn't read " + file.getFileName() + ": ")) << isolated::describe (run);
        EXPECT_TRUE (run.output.contains (reason)) << isolated::describe (run);
    }
}

/** A state blob of the processor's own, naming files for slot 1 and as history takes. */
Bytes stateNaming (const juce::File& slot, const juce::Array<juce::File>& takes)
{
    juce::XmlElement root ("Tessilo");
    auto* pool = root.createNewChildElement ("Pool");
    auto* element = pool->createNewChildElement ("Slot");
    element->setAttribute ("index", 0);
    element->setAttribute ("path", slot.getFullPathName());
    auto* history = root.createNewChildElement ("History");
    history->setAttribute ("selected", 0);
    for (const auto& t : takes)
        history->createNewChildElement ("Take")->setAttribute ("path", t.getFullPathName());
    return stateBlob (root.toString (juce::XmlElement::TextFormat().singleLine()).toStdString());
}

/** setStateInformation with these bytes in a forked child, then a save; exit 0 when both return. */
isolated::Outcome restoreInChild (const Bytes& blob)
{
    const pid_t child = fork();
    if (child == 0)
    {
        tessilo::TessiloProcessor p;
        p.setStateInformation (blob.data(), (int) blob.size());
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        _exit (saved.getSize() > 0 ? 0 : 3);
    }
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vantorel-restore-child.txt");
    return isolated::finish (child, log, 20.0);
}

TEST (HostileInput, HostileStatesAreRefusedOrReadCleanly)
{
    TempFolder temp;
    std::string deep = "<Tessilo>";
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";
    const std::string entity = "<!DOCTYPE Tessilo [<!ENTITY a \"&a;&a;\">]><Tessilo>&a;</Tessilo>";
    std::string laughs = "<!DOCTYPE Tessilo [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string (i) + " \"" + std::string (10, ' ') + "\">";
    laughs += "]><Tessilo>&l9;</Tessilo>";

    tessilo::TessiloProcessor own;
    juce::MemoryBlock saved;
    own.getStateInformation (saved);
    const auto* savedBytes = static_cast<const unsigned char*> (saved.getData());
    const Bytes truncated (savedBytes, savedBytes + saved.getSize() / 2);
    Bytes oversized = stateBlob ("<Tessilo/>");
    oversized.resize (17 * 1024 * 1024, ' ');

    const auto crashAiff = temp.file ("crash.aiff");
    ASSERT_TRUE (write (crashAiff, aiff ({ chunkBe ("COMM", aiffCommon (1, 100, 7, 44100.0)) })));
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto damagedFlac = temp.file ("damaged.flac");
    ASSERT_TRUE (write (damagedFlac, flacHeader (768000, 8, 24, 0xfffffffffull)));
    juce::Array<juce::File> thirtyDamaged;
    for (int i = 0; i < 30; ++i)
        thirtyDamaged.add (damagedFlac);

    struct State { const char* name; Bytes bytes; int status; const char* text; };
    const State states[] = {
        { "30000 nested elements", stateBlob (deep), 1, "nested more than" },
        { "a self-referencing entity", stateBlob (entity), 1, "document type or entities" },
        { "nested entities", stateBlob (laughs), 1, "document type or entities" },
        { "garbage", noise (4096, 9), 1, "not a saved state" },
        { "half of a real state", truncated, 1, "Couldn't use the state" },
        { "foreign XML", stateBlob ("<Other/>"), 1, "not a saved state" },
        { "17 MB", oversized, 1, "larger than 16 MB" },
        // Read, but naming files that must be refused quietly: the render then lacks its source.
        { "a slot naming the 38-byte AIFF", stateNaming (crashAiff, {}), 1, "Couldn't find crash.aiff" },
        { "a slot and a take naming a FIFO", stateNaming (fifo, { fifo }), 1, "Couldn't find pipe.wav" },
        { "30 takes naming one damaged FLAC", stateNaming (damagedFlac, thirtyDamaged), 1, "Couldn't find damaged.flac" },
    };
    int index = 0;
    for (const auto& s : states)
    {
        SCOPED_TRACE (s.name);
        const auto file = temp.file ("state" + juce::String (index++) + ".bin");
        ASSERT_TRUE (write (file, s.bytes));
        const auto run = isolated::run ({ "--state", file.getFullPathName(), "--set", "texLength=1 beat" },
                                        temp.file ("log.txt"));
        expectClean (run, s.name);
        EXPECT_EQ (run.status, s.status) << isolated::describe (run);
        EXPECT_TRUE (run.output.contains (s.text)) << isolated::describe (run);

        // The same bytes handed straight to the plug-in, as a host restoring a project does.
        const auto restored = restoreInChild (s.bytes);
        EXPECT_TRUE (restored.exited && restored.status == 0) << s.name << ": " << isolated::describe (restored);
    }

    for (const auto& [path, reason] : { std::pair { juce::File ("/dev/zero"), "not a regular file" }, { fifo, "not a regular file" } })
    {
        SCOPED_TRACE (path.getFullPathName());
        const auto run = isolated::run ({ "--state", path.getFullPathName() }, temp.file ("log.txt"));
        expectClean (run, path.getFullPathName());
        EXPECT_EQ (run.status, 1) << isolated::describe (run);
        EXPECT_TRUE (run.output.contains (reason)) << isolated::describe (run);
    }
}

juce::File writeTone (const TempFolder& temp)
{
    const auto file = temp.file ("tone.wav");
    EXPECT_TRUE (testing_support::writeWav (file, testing_support::sine (220.0, 48000.0, 48000, 0.4f), 48000.0));
    return file;
}

TEST (HostileInput, RenderersSharingOneFolderEachKeepATakeOfTheirOwn)
{
    TempFolder temp;
    const auto tone = writeTone (temp);
    const auto home = temp.file ("home");
    ASSERT_TRUE (home.createDirectory());

    // The same settings and seed: every process wants the same name at the same moment.
    constexpr int count = 6;
    std::vector<std::pair<pid_t, juce::File>> children;
    for (int i = 0; i < count; ++i)
    {
        const auto log = temp.file ("log" + juce::String (i) + ".txt");
        children.emplace_back (isolated::start ({ "--slot", "1=" + tone.getFullPathName(), "--set", "texLength=1 beat", "--seed", "5" },
                                                log, { "HOME=" + home.getFullPathName(), "XDG_CONFIG_HOME=" + home.getFullPathName() }),
                               log);
    }
    for (const auto& [child, log] : children)
    {
        const auto run = isolated::finish (child, log, 60.0);
        expectClean (run, "renderer");
        EXPECT_EQ (run.status, 0) << isolated::describe (run);
    }

    const auto files = home.findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_EQ (files.size(), count) << "each take has a name of its own and no partial file is left";
    for (const auto& f : files)
    {
        EXPECT_TRUE (f.hasFileExtension ("wav")) << f.getFullPathName();
        EXPECT_EQ (testing_support::readAudio (f).getNumSamples(), (int) std::lround (60.0 / 138.0 * 48000.0)) << f.getFileName();
    }
}

TEST (HostileInput, RenderersSharingOneOutWithoutForceLeaveOneWholeFile)
{
    TempFolder temp;
    const auto tone = writeTone (temp);
    const auto target = temp.file ("take.wav");

    constexpr int count = 6;
    std::vector<std::pair<pid_t, juce::File>> children;
    for (int i = 0; i < count; ++i)
    {
        const auto log = temp.file ("log" + juce::String (i) + ".txt");
        children.emplace_back (isolated::start ({ "--slot", "1=" + tone.getFullPathName(), "--set", "texLength=1 beat",
                                                  "--seed", juce::String (i + 1), "--out", target.getFullPathName() },
                                                log),
                               log);
    }
    int written = 0, refused = 0;
    for (const auto& [child, log] : children)
    {
        const auto run = isolated::finish (child, log, 60.0);
        expectClean (run, "renderer");
        written += run.status == 0 ? 1 : 0;
        refused += run.status == 2 && run.output.contains ("already exists") ? 1 : 0;
    }
    EXPECT_EQ (written, 1);
    EXPECT_EQ (refused, count - 1);
    EXPECT_EQ (testing_support::readAudio (target).getNumSamples(), (int) std::lround (60.0 / 138.0 * 48000.0));
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*.partial").size(), 0);

    // Not even --force replaces what is not a regular file.
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto run = isolated::run ({ "--slot", "1=" + tone.getFullPathName(), "--set", "texLength=1 beat",
                                      "--out", fifo.getFullPathName(), "--force" },
                                    temp.file ("log.txt"));
    expectClean (run, "--force onto a FIFO");
    EXPECT_EQ (run.status, 2) << isolated::describe (run);
    EXPECT_TRUE (run.output.contains ("is not a regular file")) << isolated::describe (run);
    struct stat info {};
    ASSERT_EQ (lstat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}
} // namespace
