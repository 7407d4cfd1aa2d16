// Cost of the audio callback while the take plays on all eight voices.
#include "processor/TessiloProcessor.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
void processBlockWithEightVoices (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    constexpr double rate = 48000.0;
    tessilo::TessiloProcessor p;
    p.prepareToPlay (rate, blockSize);

    // A 60 s take: even the fastest voice (step 2) sounds for 30 s before it is retriggered.
    auto take = std::make_shared<juce::AudioBuffer<float>> (2, (int) rate * 60);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < take->getNumSamples(); ++i)
            take->setSample (c, i, random.nextFloat() - 0.5f);
    p.setTakeAudio (take, rate);

    // Transposed notes, so every voice reads at a fractional position as it would in use.
    juce::MidiBuffer start;
    for (int note : { 48, 53, 55, 60, 63, 65, 67, 72 })
        start.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    const juce::MidiBuffer empty;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, blockSize);

    const int retriggerEvery = (int) (20.0 * rate / blockSize);
    int block = 0;
    for (auto _ : state)
    {
        midi = (block++ % retriggerEvery == 0) ? start : empty;
        p.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    const double frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Share of one core: seconds spent per second of audio.
    state.counters["core_share_pct"] = benchmark::Counter (frames / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (processBlockWithEightVoices)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace
