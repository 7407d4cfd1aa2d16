// Every offered format decodes from a file made by its standard encoder, and damaged or odd input
// is refused with a message (or read as far as it is intact) without ever crashing.
#include "support/AudioFixtures.h"
#include "support/AudioMeasures.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;
using testing_support::allFinite;
using testing_support::TempFolder;

namespace
{
// Each entry becomes the extension of a generated file, so one added here goes through both the
// tone test and every kind of damage. "aiff" and "aif" are both listed because a loader that knew
// only one spelling would refuse the other.
const char* const formats[] = { "wav", "aiff", "aif", "flac", "ogg", "mp3" };
constexpr double rate = 44100.0;
// Two seconds at the rate above (88200 / 44100). The length checks compare against this, so it has
// to match what encodedSine writes.
constexpr int frames = 88200;

} // namespace

TEST (SampleFormats, EveryFormatDecodesToTheSameTone)
{
    TempFolder temp;
    for (const char* ext : formats)
    {
        SCOPED_TRACE (ext);
        const auto file = pool_fixtures::encodedSine (temp, "tone", ext);
        ASSERT_TRUE (file.existsAsFile());

        juce::String error;
        // The tone lasts two seconds, far below the limit of 60, so the limit cannot explain a
        // wrong length below.
        auto s = loadSample (file, 60.0, error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->name, "tone");
        EXPECT_EQ (s->sampleRate, rate);
        EXPECT_EQ (s->audio.getNumChannels(), 2);
        // Lossy encoders add a little padding at the edges.
        EXPECT_NEAR (s->audio.getNumSamples(), frames, 3000);
        // Lossy coding moves the peak a little, so anything from 0.45 to 0.55 passes; a wrong
        // scale, such as half or double level, does not.
        EXPECT_NEAR (s->audio.getMagnitude (0, 0, s->audio.getNumSamples()), 0.5f, 0.05f);
        EXPECT_TRUE (s->tonal);
        // Notes count in semitones from C = 0, so 9 is A.
        EXPECT_EQ (s->note, 9);
        EXPECT_EQ (s->overview.size(), 256u);
    }
}

// Six formats times six kinds of damage give 36 files. The test leaves open which of them load: it
// only demands that a refusal carries a known message and that a success yields a plausible
// sample.
TEST (SampleFormats, DamagedFilesAreRefusedOrReadAsFarAsTheyAreIntact)
{
    TempFolder temp;
    struct Damage
    {
        const char* what;
        // Returns false when the damage could not be applied. The test asserts on it, since an
        // undamaged file would load and prove nothing.
        std::function<bool (const juce::File&)> apply;
    };
    const Damage damages[] = {
        { "zero bytes", [] (const juce::File& f) { return f.deleteFile() && f.create().wasOk(); } },
        { "cut after 40 bytes", [] (const juce::File& f) { return pool_fixtures::truncateTo (f, 40); } },
        { "cut to half", [] (const juce::File& f) { return pool_fixtures::truncateTo (f, f.getSize() / 2); } },
        { "header garbled", [] (const juce::File& f) { return pool_fixtures::corruptBytes (f, 0, 64, 11); } },
        { "middle garbled", [] (const juce::File& f) { return pool_fixtures::corruptBytes (f, f.getSize() / 3, (int) f.getSize() / 10, 12); } },
        { "garbled throughout", [] (const juce::File& f)
          {
              // Hits 16 bytes at every fortieth of the file: in one of 400000 bytes, at 10000,
              // 20000 and so on up to 390000. Starting at k = 1 leaves the first bytes alone, so a
              // decoder can get past the header and meet the damage in the audio. The size is
              // 64-bit, so multiplying before dividing does not overflow.
              for (int k = 1; k < 40; ++k)
                  if (! pool_fixtures::corruptBytes (f, f.getSize() * k / 40, 16, k))
                      return false;
              return true;
          } },
    };

    int index = 0;
    for (const char* ext : formats)
        for (const auto& damage : damages)
        {
            SCOPED_TRACE (juce::String (ext) + ": " + damage.what);
            // The running index gives every combination its own file (damaged0.wav, damaged1.wav,
            // ...), so no case meets the leftovers of an earlier one.
            const auto file = pool_fixtures::encodedSine (temp, "damaged" + juce::String (index++), ext);
            ASSERT_TRUE (file.existsAsFile());
            ASSERT_TRUE (damage.apply (file));

            juce::String error;
            auto s = loadSample (file, 60.0, error);
            // A refusal must use one of exactly three texts, each with the full file name
            // including its extension.
            if (s == nullptr)
            {
                const auto name = file.getFileName();
                EXPECT_TRUE (error == "Couldn't read " + name || error == name + " is too short"
                             || error == name + " is silent")
                    << error;
                continue;
            }
            // From here on the file was accepted, so it must meet the same rules as an intact one:
            // two channels and at least the 64 frames below which the loader refuses.
            EXPECT_EQ (s->audio.getNumChannels(), 2);
            EXPECT_GE (s->audio.getNumSamples(), 64);
            // Damage may shorten the audio but must not make it grow: the bound is the original
            // length plus the padding allowed for lossy encoders, 91200 frames.
            EXPECT_LE (s->audio.getNumSamples(), frames + 3000);
            EXPECT_TRUE (allFinite (s->audio));
        }
}

TEST (SampleFormats, WavHeaderClaimingMissingDataReadsOnlyWhatExists)
{
    TempFolder temp;
    for (const char* ext : { "wav", "aiff" })
    {
        SCOPED_TRACE (ext);
        const auto file = pool_fixtures::encodedSine (temp, "cut", ext);
        ASSERT_TRUE (file.existsAsFile());
        // Keep about a quarter of the audio; the header still announces all of it.
        ASSERT_TRUE (pool_fixtures::truncateTo (file, file.getSize() / 4));

        juce::String error;
        auto s = loadSample (file, 60.0, error);
        ASSERT_NE (s, nullptr) << error;
        // A quarter of 88200 is 22050 frames. The header uses up some of the bytes kept, so the
        // count can come out slightly lower, which the tolerance of 64 covers.
        EXPECT_NEAR (s->audio.getNumSamples(), frames / 4, 64);
        EXPECT_TRUE (s->tonal);
    }
}

TEST (SampleFormats, OddPathsAreRefusedWithTheFileName)
{
    TempFolder temp;
    const auto mp3 = pool_fixtures::encodedSine (temp, "song", "mp3");
    const auto wav = pool_fixtures::encodedSine (temp, "beat", "wav");
    ASSERT_TRUE (mp3.existsAsFile() && wav.existsAsFile());

    const auto mp3AsWav = temp.file ("song-renamed.wav");
    ASSERT_TRUE (mp3.copyFileTo (mp3AsWav));
    const auto textAsFlac = temp.file ("notes.flac");
    ASSERT_TRUE (textAsFlac.replaceWithText ("these are not the samples you are looking for\n"));
    // A directory whose name ends in .wav: the extension alone must not get it past the loader.
    const auto folder = temp.file ("drums.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto vanished = temp.file ("vanished.wav");
    ASSERT_TRUE (wav.copyFileTo (vanished) && vanished.deleteFile());

    for (const auto& file : { mp3AsWav, textAsFlac, folder, vanished })
    {
        SCOPED_TRACE (file.getFileName());
        juce::String error;
        // The error string is new for each path, so a message left from the previous one cannot
        // satisfy the check.
        EXPECT_EQ (loadSample (file, 60.0, error), nullptr);
        EXPECT_EQ (error, "Couldn't read " + file.getFileName());
    }

    // A file with another format's extension is judged by the format it claims, without harm.
    const auto wavAsMp3 = temp.file ("beat-renamed.mp3");
    ASSERT_TRUE (wav.copyFileTo (wavAsMp3));
    juce::String error;
    // Either outcome is accepted. The two patterns are needed because the file name ends the
    // "Couldn't read" text but begins the "is too short" and "is silent" texts.
    if (auto s = loadSample (wavAsMp3, 60.0, error))
        EXPECT_TRUE (allFinite (s->audio));
    else
        EXPECT_TRUE (error.endsWith ("beat-renamed.mp3") || error.startsWith ("beat-renamed.mp3")) << error;
}
