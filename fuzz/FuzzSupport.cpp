#include "FuzzSupport.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz_support
{
void initialiseJuce()
{
    // Never shut down: libFuzzer exits through exit(), after JUCE's own statics may be gone.
    static const bool started = [] { juce::initialiseJuce_GUI(); return true; }();
    juce::ignoreUnused (started);
}

void fail (const char* property, const juce::String& detail)
{
    std::fprintf (stderr, "\n*** broken: %s\n*** %s\n", property, detail.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

juce::File scratchFolder()
{
    struct Folder
    {
        Folder()
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("vantorel-fuzz-" + juce::String (juce::SystemStats::getEnvironmentVariable ("USER", "u"))
                                        + "-" + juce::String ((int) getpid()));
            folder.createDirectory();
        }
        ~Folder() { folder.deleteRecursively(); }
        juce::File folder;
    };
    static Folder scratch;
    return scratch.folder;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail ("fixture written", file.getFullPathName());
}

namespace
{
tessilo::SamplePtr makeSample (juce::AudioBuffer<float> audio, double rate, const juce::String& name, bool tonal, int note)
{
    if (audio.getNumChannels() == 1)
    {
        juce::AudioBuffer<float> stereo (2, audio.getNumSamples());
        stereo.copyFrom (0, 0, audio, 0, 0, audio.getNumSamples());
        stereo.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
        audio = std::move (stereo);
    }
    auto s = std::make_shared<tessilo::Sample>();
    s->name = name;
    s->sampleRate = rate;
    s->tonal = tonal;
    s->note = note;
    s->overview = tessilo::makeOverview (audio);
    s->audio = std::move (audio);
    return s;
}

juce::AudioBuffer<float> tone (double hz, double rate, int frames, float amplitude)
{
    juce::AudioBuffer<float> b (1, frames);
    for (int i = 0; i < frames; ++i)
        b.setSample (0, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return b;
}
} // namespace

const std::vector<tessilo::SamplePtr>& fixtureSamples()
{
    static const std::vector<tessilo::SamplePtr> samples = []
    {
        std::vector<tessilo::SamplePtr> list;
        list.push_back (makeSample (tone (220.0, 22050.0, 5000, 0.6f), 22050.0, "tone", true, 9));

        juce::Random random (7);
        juce::AudioBuffer<float> noise (2, 3000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3000; ++i)
                noise.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
        list.push_back (makeSample (noise, 44100.0, "noise", false, -1));

        // Four clicks with decays: something for onset detection to find.
        juce::AudioBuffer<float> clicks (1, 8000);
        clicks.clear();
        for (int hit = 0; hit < 4; ++hit)
            for (int i = 0; i < 600; ++i)
                clicks.setSample (0, hit * 2000 + i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / 80.0f));
        list.push_back (makeSample (clicks, 16000.0, "clicks", false, -1));

        list.push_back (makeSample (tone (1000.0, 48000.0, 64, 0.3f), 48000.0, "shortest", true, 0)); // the shortest accepted
        list.push_back (makeSample (tone (55.0, 8000.0, 2000, 0.00002f), 8000.0, "whisper", true, 9)); // barely above silence

        juce::AudioBuffer<float> silentTail (1, 4000); // sound only in its first 100 frames
        silentTail.clear();
        for (int i = 0; i < 100; ++i)
            silentTail.setSample (0, i, 0.8f * std::sin ((float) i * 0.3f));
        list.push_back (makeSample (silentTail, 96000.0, "blip", true, 2));
        return list;
    }();
    return samples;
}

const std::vector<juce::RangedAudioParameter*>& parameterList()
{
    static tessilo::TessiloProcessor* holder = new tessilo::TessiloProcessor(); // lives as long as the process
    static const std::vector<juce::RangedAudioParameter*> list = []
    {
        std::vector<juce::RangedAudioParameter*> out;
        for (auto* p : holder->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                out.push_back (ranged);
        return out;
    }();
    return list;
}

std::pair<float, int> peakAndIndex (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    int index = -1;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (c, i)) > peak)
            {
                peak = std::abs (audio.getSample (c, i));
                index = i;
            }
    return { peak, index };
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    // Raw pointers: a minute of audio read sample by sample through getSample cost the fuzzer's
    // instrumented build over its 2 s an input by itself.
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* data = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return false;
    }
    return true;
}
} // namespace fuzz_support
