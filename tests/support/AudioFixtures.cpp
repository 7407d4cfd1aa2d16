/*
 * Makes test audio files and in-memory samples, and damages files on purpose. An encoded file
 * starts as a 16-bit WAV of a sine, which is copied or handed to a command-line encoder; a tool
 * that fails is recorded as a test failure. Chord buffers are synthesised directly and can be
 * wrapped as an analysed sample without touching the disk. The damaging helpers load the whole
 * file, change it in memory and write it back.
 */
#include "support/AudioFixtures.h"
#include <gtest/gtest.h>
#include <cmath>

namespace pool_fixtures
{
bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "could not start `" << command[0]
                      << "`: install it (scripts/install-deps.sh lists the packages)";
        return false;
    }
    // The output is read to its end first, because a child blocked on a full pipe would never
    // exit. The 60 s wait therefore starts only after that.
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << "`" << command.joinIntoString (" ") << "` failed: " << output;
        return false;
    }
    return true;
}

bool encode (const juce::File& wav, const juce::File& target)
{
    // Clears any earlier result before encoding. wav and target must be different files, or the
    // source would be lost here.
    target.deleteFile();
    const auto ext = target.getFileExtension().toLowerCase();
    const auto in = wav.getFullPathName(), out = target.getFullPathName();
    if (ext == ".wav")
        return wav.copyFileTo (target);
    if (ext == ".aif" || ext == ".aiff")
        return runTool ({ "sox", in, "-t", "aiff", out });
    if (ext == ".flac")
        return runTool ({ "flac", "-s", "-f", "-o", out, in });
    if (ext == ".ogg")
        return runTool ({ "oggenc", "-Q", "-q", "6", "-o", out, in });
    if (ext == ".mp3")
        return runTool ({ "lame", "--quiet", "-b", "192", in, out });
    ADD_FAILURE() << "no encoder for " << ext;
    return false;
}

juce::File encodedSine (const testing_support::TempFolder& temp, const juce::String& name, const juce::String& ext)
{
    const auto wav = temp.file (name + "-source.wav");
    if (! testing_support::writeWav (wav, testing_support::sine (440.0, 44100.0, 88200), 44100.0, 16))
        return {};
    const auto target = temp.file (name + "." + ext);
    return encode (wav, target) ? target : juce::File();
}

juce::AudioBuffer<float> progression (const std::vector<std::vector<int>>& chordsMidi, double sampleRate,
                                      double chordSeconds, int channels)
{
    const int chordFrames = (int) (chordSeconds * sampleRate);
    juce::AudioBuffer<float> audio (channels, chordFrames * (int) chordsMidi.size());
    audio.clear();
    for (size_t c = 0; c < chordsMidi.size(); ++c)
        for (int note : chordsMidi[c])
        {
            // Equal temperament around A4: note 69 gives 440 Hz, 81 gives 880 and 57 gives 220.
            const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            for (int i = 0; i < chordFrames; ++i)
            {
                // The phase restarts at 0 with each chord. At 0.2 a note, five notes stay within
                // 1.0 even if their peaks meet.
                const auto v = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * i / sampleRate);
                for (int ch = 0; ch < channels; ++ch)
                    audio.addSample (ch, (int) c * chordFrames + i, v);
            }
        }
    return audio;
}

tessilo::SamplePtr sampleFromBuffer (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& name)
{
    auto sample = std::make_shared<tessilo::Sample>();
    sample->name = name;
    sample->audio = audio;
    sample->sampleRate = sampleRate;
    sample->tonal = tessilo::isTonal (audio, sampleRate);
    double profile[12];
    // The note is the index, 0 to 11, of the strongest profile entry, the lowest on a tie; without
    // a tonal result it keeps its default.
    if (sample->tonal && sample->chroma (profile))
        sample->note = (int) (std::max_element (profile, profile + 12) - profile);
    sample->overview = tessilo::makeOverview (audio);
    return sample;
}

bool corruptBytes (const juce::File& file, juce::int64 offset, int count, juce::int64 seed)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || offset >= (juce::int64) data.getSize())
        return false;
    juce::Random random (seed);
    // Clamped to the file's end: offset 90 and count 20 in a 100-byte file change bytes 90 to 99,
    // and the size stays 100.
    const auto end = std::min ((juce::int64) data.getSize(), offset + count);
    for (auto i = offset; i < end; ++i)
        data[(size_t) i] = (char) random.nextInt (256);
    return file.replaceWithData (data.getData(), data.getSize());
}

bool truncateTo (const juce::File& file, juce::int64 bytes)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;
    // A limit beyond the file's size leaves its contents as they were.
    return file.replaceWithData (data.getData(), (size_t) std::min ((juce::int64) data.getSize(), bytes));
}
} // namespace pool_fixtures
