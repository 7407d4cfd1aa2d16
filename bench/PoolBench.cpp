// Loading and analysing one 60 s stereo 48 kHz file per format, and key detection over a full pool.
#include "pool/KeyDetection.h"
#include "pool/Sample.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

using namespace tessilo;

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 60.0;

/** A chord of three sines with a slow tremolo, so every analysis frame sees real content. */
juce::AudioBuffer<float> tonalMaterial (int rootMidi)
{
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    for (int i = 0; i < frames; ++i)
    {
        double v = 0.0;
        for (int interval : { 0, 4, 7 })
            v += std::sin (twoPi * 440.0 * std::pow (2.0, (rootMidi + interval - 69) / 12.0) * i / rate);
        const auto s = (float) (0.2 * v * (0.8 + 0.2 * std::sin (twoPi * 0.5 * i / rate)));
        audio.setSample (0, i, s);
        audio.setSample (1, i, 0.9f * s);
    }
    return audio;
}

bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
}

/** The 60 s file in each format, made once in a temporary folder (the encoders must be installed). */
juce::File benchFile (const juce::String& ext)
{
    // A fresh folder for this run, removed when the program ends.
    static const struct Folder
    {
        Folder() { dir.createDirectory(); }
        ~Folder() { dir.deleteRecursively(); }
        juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("vantorel-pool-bench-" + juce::String::toHexString (juce::Random().nextInt64()));
    } scratch;
    const auto& folder = scratch.dir;
    static std::map<juce::String, juce::File> made;
    if (auto it = made.find (ext); it != made.end())
        return it->second;

    const auto wav = folder.getChildFile ("tone.wav");
    if (! wav.existsAsFile())
    {
        juce::WavAudioFormat format;
        auto stream = wav.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        const auto audio = tonalMaterial (57);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    const auto target = folder.getChildFile ("tone." + ext);
    const auto in = wav.getFullPathName(), out = target.getFullPathName();
    bool ok = true;
    if (ext == "aiff")
        ok = runTool ({ "sox", in, out });
    else if (ext == "flac")
        ok = runTool ({ "flac", "-s", "-f", "-o", out, in });
    else if (ext == "ogg")
        ok = runTool ({ "oggenc", "-Q", "-o", out, in });
    else if (ext == "mp3")
        ok = runTool ({ "lame", "--quiet", in, out });
    const auto result = ok ? (ext == "wav" ? wav : target) : juce::File();
    made[ext] = result;
    return result;
}

void loadAndAnalyse (benchmark::State& state, const char* ext)
{
    const auto file = benchFile (ext);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("could not make the file (are sox, flac, vorbis-tools and lame installed?)");
        return;
    }
    for (auto _ : state)
    {
        juce::String error;
        auto sample = loadSample (file, 60.0, error);
        if (sample == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        benchmark::DoNotOptimize (sample);
    }
    // How many times faster than the audio plays.
    state.counters["xRealtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void keyDetectionOverEightSlots (benchmark::State& state)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 8; ++i)
    {
        auto s = std::make_shared<Sample>();
        s->audio = tonalMaterial (57 + i * 7 % 12);
        s->sampleRate = rate;
        samples.push_back (s);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (detectKey (samples));
}
} // namespace

BENCHMARK_CAPTURE (loadAndAnalyse, wav, "wav")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadAndAnalyse, aiff, "aiff")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadAndAnalyse, flac, "flac")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadAndAnalyse, ogg, "ogg")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadAndAnalyse, mp3, "mp3")->Unit (benchmark::kMillisecond);
BENCHMARK (keyDetectionOverEightSlots)->Unit (benchmark::kMillisecond);

namespace
{
void analysisAlone (benchmark::State& state)
{
    const auto audio = tonalMaterial (57);
    const bool chroma = state.range (0) == 1;
    Sample sample;
    sample.audio = audio;
    sample.sampleRate = rate;
    for (auto _ : state)
    {
        if (chroma)
        {
            double profile[12];
            benchmark::DoNotOptimize (sample.chroma (profile));
        }
        else
        {
            benchmark::DoNotOptimize (isTonal (audio, rate));
        }
    }
    state.SetLabel (chroma ? "chroma" : "isTonal");
}
} // namespace

BENCHMARK (analysisAlone)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
