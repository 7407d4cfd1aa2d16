// Restoring a state whose history holds 30 takes of 600 s (48 kHz stereo 24-bit, the longest a take
// is read): with the overviews stored in the state, and as an older state without them. One file is
// written once and named 30 times through hard links, so every take is a path of its own.
// Peak memory: run each case in a process of its own and read peak_MiB.
#include "processor/TessiloProcessor.h"
#include "pool/TakeSummary.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int takeSeconds = 600;
constexpr int takeCount = 30;

double peakMiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

/** The take, written a second at a time so that making it costs little memory. */
juce::File longTake()
{
    static const juce::File file = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vantorel-bench-history");
        folder.createDirectory();
        const auto take = folder.getChildFile ("take.wav");
        if (take.getSize() > (juce::int64) takeSeconds * (juce::int64) rate * 6)
            return take;
        take.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (take.createOutputStream().release(), rate, 2, 24, {}, 0));
        juce::AudioBuffer<float> second (2, (int) rate);
        for (int s = 0; s < takeSeconds; ++s)
        {
            for (int i = 0; i < second.getNumSamples(); ++i)
            {
                const auto t = (s * rate + i) / rate;
                const auto v = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) * std::sin (0.01 * t));
                second.setSample (0, i, v);
                second.setSample (1, i, -v);
            }
            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
        }
        return take;
    }();
    return file;
}

/** The 30 paths of the history, hard links to the one take. */
juce::Array<juce::File> takePaths()
{
    juce::Array<juce::File> paths;
    const auto take = longTake();
    for (int i = 0; i < takeCount; ++i)
    {
        const auto link = take.getSiblingFile ("take " + juce::String (i + 1) + ".wav");
        if (! link.existsAsFile())
            ::link (take.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8());
        paths.add (link);
    }
    return paths;
}

juce::MemoryBlock historyState (bool withOverviews)
{
    juce::XmlElement root ("Tessilo");
    auto* history = root.createNewChildElement ("History");
    history->setAttribute ("selected", 0);
    tessilo::Overview overview;
    double seconds = 0.0;
    if (withOverviews)
        tessilo::summariseTake (longTake(), 600.0, overview, seconds);
    for (const auto& path : takePaths())
    {
        auto* take = history->createNewChildElement ("Take");
        take->setAttribute ("path", path.getFullPathName());
        take->setAttribute ("label", path.getFileNameWithoutExtension());
        if (withOverviews)
        {
            take->setAttribute ("seconds", juce::String (seconds));
            take->setAttribute ("overview", tessilo::overviewToText (overview));
        }
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

void restore (benchmark::State& state, bool withOverviews)
{
    const auto blob = historyState (withOverviews);
    for (auto _ : state)
    {
        tessilo::TessiloProcessor p;
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        benchmark::DoNotOptimize (p.getHistory().size());
        if (p.getHistory().size() != (size_t) takeCount || p.getHistory()[0].overview.size() != 256)
            state.SkipWithError ("the history did not restore");
    }
    state.counters["peak_MiB"] = peakMiB();
}

void BM_RestoreThirtyLongTakes (benchmark::State& state) { restore (state, true); }
void BM_RestoreThirtyLongTakesFromAnOlderState (benchmark::State& state) { restore (state, false); }
} // namespace

BENCHMARK (BM_RestoreThirtyLongTakes)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_RestoreThirtyLongTakesFromAnOlderState)->Unit (benchmark::kMillisecond)->Iterations (1);
