// The saved state with a full history of 30 takes: its size and how long a restore takes, with each
// take's recipe in the state, and without (as states were before takes kept recipes).
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include <benchmark/benchmark.h>

namespace
{
using namespace tessilo;

/** 30 quick Texture takes over two loaded samples, in a folder of their own, and the state that lists them. */
struct FullHistory
{
    FullHistory()
    {
        setRendersFolderOverride (folder.getChildFile ("renders"));
        for (int slot = 0; slot < 2; ++slot)
        {
            RenderResult tone;
            tone.audio.setSize (2, 48000 * 4);
            for (int i = 0; i < tone.audio.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    tone.audio.setSample (c, i, 0.4f * (float) std::sin (0.02 * (slot + 1) * i));
            const auto file = folder.getChildFile ("source" + juce::String (slot) + ".wav");
            writeRenderWav (tone, 48000.0, file);
            processor.loadIntoSlot (slot, file);
        }
        processor.setEngineOverride ([] (const RenderRequest& request)
        {
            RenderResult result;
            result.audio.setSize (2, (int) request.sampleRate);
            result.audio.clear();
            result.audio.setSample (0, 100, 0.5f);
            result.label = "Take";
            return result;
        });
        auto* sources = processor.parameters.getParameter (ids::texSources);
        sources->setValueNotifyingHost (sources->convertTo0to1 (3.0f));
        for (int i = 0; i < 30; ++i)
        {
            processor.startRender();
            processor.waitForRender (60000);
        }
        processor.getStateInformation (withRecipes);

        // The same history as an earlier version saved it: no recipes in the state, and (for the old
        // files) none in the takes either, which are copies holding only their audio.
        auto xml = juce::AudioProcessor::getXmlFromBinary (withRecipes.getData(), (int) withRecipes.getSize());
        if (auto* history = xml->getChildByName ("History"))
            for (auto* take : history->getChildIterator())
                take->deleteAllChildElementsWithTagName ("Recipe");
        juce::AudioProcessor::copyXmlToBinary (*xml, recipesOnlyInFiles);
        if (auto* history = xml->getChildByName ("History"))
            for (auto* take : history->getChildIterator())
            {
                const juce::File file (take->getStringAttribute ("path"));
                const auto plain = folder.getChildFile ("plain").getChildFile (file.getFileName());
                RenderResult audio;
                juce::WavAudioFormat wav;
                if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (file.createInputStream().release(), true) })
                {
                    audio.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
                    reader->read (&audio.audio, 0, (int) reader->lengthInSamples, 0, true, true);
                }
                writeRenderWav (audio, 48000.0, plain);
                take->setAttribute ("path", plain.getFullPathName());
            }
        juce::AudioProcessor::copyXmlToBinary (*xml, asBefore);
        setRendersFolderOverride ({});
    }

    ~FullHistory() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("vantorel-bench-takes");
    TessiloProcessor processor;
    juce::MemoryBlock withRecipes, recipesOnlyInFiles, asBefore;
};

FullHistory& fullHistory()
{
    static auto* history = new FullHistory(); // kept for the whole run: its folder outlives every case
    return *history;
}

void restoreBench (benchmark::State& state, const juce::MemoryBlock& blob)
{
    for (auto _ : state)
    {
        TessiloProcessor restored;
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        benchmark::DoNotOptimize (restored.getHistory().size());
    }
    state.counters["stateBytes"] = (double) blob.getSize();
}

void BM_RestoreStateWith30Recipes (benchmark::State& state) { restoreBench (state, fullHistory().withRecipes); }
BENCHMARK (BM_RestoreStateWith30Recipes)->Unit (benchmark::kMillisecond);

void BM_RestoreOldStateWhoseTakesCarryRecipes (benchmark::State& state) { restoreBench (state, fullHistory().recipesOnlyInFiles); }
BENCHMARK (BM_RestoreOldStateWhoseTakesCarryRecipes)->Unit (benchmark::kMillisecond);

void BM_RestoreOldStateOfOldTakes (benchmark::State& state) { restoreBench (state, fullHistory().asBefore); }
BENCHMARK (BM_RestoreOldStateOfOldTakes)->Unit (benchmark::kMillisecond);

void BM_SaveStateWith30Recipes (benchmark::State& state)
{
    auto& history = fullHistory();
    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        history.processor.getStateInformation (blob);
        benchmark::DoNotOptimize (blob.getSize());
    }
    state.counters["stateBytes"] = (double) history.withRecipes.getSize();
}
BENCHMARK (BM_SaveStateWith30Recipes)->Unit (benchmark::kMillisecond);
} // namespace
