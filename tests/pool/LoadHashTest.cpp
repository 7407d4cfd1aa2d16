// Guards loading: a sane file of every format decodes and analyses to exactly the recorded sample.
// Regenerate with VANTOREL_PRINT_LOAD_HASHES=1 only for a deliberate change, and say why.
#include "pool/Sample.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace testing_support;

namespace
{
// Three sines at the pitches A, C and E. Their levels add up to at most 0.7, so the integer
// formats never clip. The right channel is 0.8 times the left, so swapped or duplicated channels
// change the hash.
juce::AudioBuffer<float> chord (double rate, int frames)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double v = 0.3 * std::sin (2.0 * 3.14159265358979 * 220.0 * t)
                         + 0.2 * std::sin (2.0 * 3.14159265358979 * 261.63 * t)
                         + 0.2 * std::sin (2.0 * 3.14159265358979 * 329.63 * t);
        b.setSample (0, i, (float) v);
        b.setSample (1, i, (float) (0.8 * v));
    }
    return b;
}

bool writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                double rate, int bits, int quality = 0)
{
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    // On failure the stream still belongs to the unique_ptr, which deletes it on return.
    if (writer == nullptr)
        return false;
    // A writer that was created owns the stream and deletes it. Releasing any earlier would leak
    // the stream on failure, and not releasing at all would delete it twice.
    stream.release();
    // The writer is destroyed on return, which completes the file, so the file is ready to load
    // once this function has returned.
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Covers what loading produces: shape, tonality, note, rate, audio, overview, chroma and name. The
// values go in as raw bytes, so a difference in a single bit shows, and the order of the add calls
// is part of every recorded hash.
juce::uint64 hashOf (const tessilo::Sample& s)
{
    Fnv1a h;
    const int shape[4] = { s.audio.getNumChannels(), s.audio.getNumSamples(), s.tonal ? 1 : 0, s.note };
    h.add (shape, sizeof (shape));
    h.add (&s.sampleRate, sizeof (s.sampleRate));
    for (int c = 0; c < shape[0]; ++c)
        h.add (s.audio.getReadPointer (c), sizeof (float) * (size_t) shape[1]);
    h.add (s.overview.data(), sizeof (s.overview[0]) * s.overview.size());
    // Zeroed first so that the bytes hashed are defined whatever chroma does with them.
    double profile[12] = {};
    s.chroma (profile);
    h.add (profile, sizeof (profile));
    // The name has no extension, so chord24.wav and chord24.aiff both add "chord24". Being
    // lossless copies of the same audio they share one recorded hash, as do chord16.wav and
    // chord16.flac.
    h.add (s.name);
    return h.value;
}
} // namespace

TEST (LoadHashes, SaneFilesOfEveryFormatLoadAsRecorded)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto audio = chord (44100.0, 44100 * 2);
    const auto audio96 = chord (96000.0, 96000);

    // The format pointers refer to the local objects above, which must outlive the table.
    struct Fixture { const char* name; juce::AudioFormat* format; double rate; int bits; int quality; };
    const Fixture fixtures[] = {
        { "chord16.wav", &wav, 44100.0, 16, 0 },
        { "chord24.wav", &wav, 44100.0, 24, 0 },
        { "chord32.wav", &wav, 44100.0, 32, 0 },
        { "chord96k.wav", &wav, 96000.0, 24, 0 },
        { "chord24.aiff", &aiff, 44100.0, 24, 0 },
        { "chord16.flac", &flac, 44100.0, 16, 5 },
        { "chord.ogg", &ogg, 44100.0, 16, 5 },
    };

    // Recorded on x86-64 Linux, GCC 12, Release.
    const std::map<std::string, juce::uint64> expected {
        { "chord16.wav", 0x07e5696c45b45ab4ull },
        { "chord24.wav", 0x7475c47f9e6633f0ull },
        { "chord32.wav", 0x2531ca052f4ff122ull },
        { "chord96k.wav", 0xcb0bdd3768dd227dull },
        { "chord24.aiff", 0x7475c47f9e6633f0ull },
        { "chord16.flac", 0x07e5696c45b45ab4ull },
        { "chord.ogg", 0x66991c0e032d6f5aull },
    };

    // Setting the variable to anything, even an empty value, turns printing on. The files are
    // still written and loaded, but no hash is compared in that run.
    const bool print = std::getenv ("VANTOREL_PRINT_LOAD_HASHES") != nullptr;
    for (const auto& f : fixtures)
    {
        const auto file = temp.file (f.name);
        // The buffer has to match the rate it is written with: only the 96000 Hz fixture is above
        // 50000 and takes audio96.
        ASSERT_TRUE (writeWith (*f.format, file, f.rate > 50000.0 ? audio96 : audio, f.rate, f.bits, f.quality)) << f.name;
        juce::String error;
        const auto sample = tessilo::loadSample (file, 60.0, error);
        ASSERT_NE (sample, nullptr) << f.name << ": " << error;
        const auto hash = hashOf (*sample);
        if (print)
        {
            // Prints a line in the form of the table above, padded to 16 hex digits, so it can be
            // pasted in as it is.
            std::printf ("        { \"%s\", 0x%016llxull },\n", f.name, (unsigned long long) hash);
            continue;
        }
        // A fixture without a recorded hash fails instead of passing unchecked, so a new fixture
        // needs an entry in both tables.
        const auto found = expected.find (f.name);
        ASSERT_NE (found, expected.end()) << "no recorded hash for " << f.name;
        EXPECT_EQ (hash, found->second) << f.name << " loads differently";
    }
}
