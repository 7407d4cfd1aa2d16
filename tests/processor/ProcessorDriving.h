#pragma once
// Driving a whole processor from tests: parameters by plain value, fixture files, and a host-like
// audio thread that keeps calling processBlock with notes while the message thread works.
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace ids = tessilo::ids;

namespace processor_driving
{
/** Sets a parameter to a plain value (choice index, mask, 0..1 amount) as the host or editor would. */
inline void setPlain (tessilo::TessiloProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** A 0.5 s stereo tone WAV in folder, for loading into slots. */
inline juce::File writeTone (const juce::File& folder, const juce::String& name, double hz)
{
    const auto file = folder.getChildFile (name + ".wav");
    EXPECT_TRUE (testing_support::writeWav (file, testing_support::sine (hz, 44100.0, 22050, 0.5f), 44100.0));
    return file;
}

/** Fills slots 1 and 2 and picks the engine and its length (index into the length choices). */
inline void prepareRender (tessilo::TessiloProcessor& p, const juce::File& folder, int engine, int lengthChoice)
{
    ASSERT_TRUE (p.loadIntoSlot (0, writeTone (folder, "low", 220.0)));
    ASSERT_TRUE (p.loadIntoSlot (1, writeTone (folder, "high", 330.0)));
    setPlain (p, ids::engine, (float) engine);
    for (tessilo::ParamId id : { ids::texLength, ids::morLength, ids::impLength, ids::slcLength, ids::arpLength })
        setPlain (p, id, (float) lengthChoice);
}

/** A host's audio thread: blocks of blockSize at a steady pace, note 60 on and off in turn. */
class AudioThread
{
public:
    AudioThread (tessilo::TessiloProcessor& processor, int blockSize)
        : p (processor), audio (2, blockSize)
    {
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 3);
        noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 5);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };
    std::atomic<int> loudBlocks { 0 };

private:
    void run()
    {
        juce::MidiBuffer empty, midi;
        for (int b = 0; running.load(); ++b)
        {
            midi = b % 40 == 0 ? noteOn : b % 40 == 30 ? noteOff : empty;
            p.processBlock (audio, midi);
            const float peak = std::max (audio.getMagnitude (0, 0, audio.getNumSamples()),
                                         audio.getMagnitude (1, 0, audio.getNumSamples()));
            if (! std::isfinite (peak) || peak > 4.0f)
                allFinite.store (false);
            if (peak > 0.01f)
                loudBlocks.fetch_add (1);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    }

    tessilo::TessiloProcessor& p;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer noteOn, noteOff;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace processor_driving
