// Host abuse through the loaded module: thousands of parameter changes and state save/restore
// cycles while the audio thread plays, and every block size and sample rate a host may use.
#include "HostFixture.h"
#include <atomic>
#include <thread>

namespace
{
using namespace host_test;

constexpr double takeRate = 48000.0;
constexpr int takeFrames = 12000; // 0.25 s

/** A folder holding one take WAV, and the plug-in state naming it as the selected take. */
struct TakeOnDisk
{
    TakeOnDisk()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("vantorel-stress-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
        take = folder.getChildFile ("stress take.wav");
        juce::AudioBuffer<float> audio (2, takeFrames);
        for (int i = 0; i < takeFrames; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * i / takeRate));
        juce::WavAudioFormat wav;
        auto stream = take.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), takeRate, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, takeFrames);
    }
    ~TakeOnDisk() { folder.deleteRecursively(); }

    /** The plug-in's state wrapped as JUCE's VST3 host hands it over. */
    juce::MemoryBlock hostState() const
    {
        juce::XmlElement root ("Tessilo");
        auto* history = root.createNewChildElement ("History");
        history->setAttribute ("selected", 0);
        auto* entry = history->createNewChildElement ("Take");
        entry->setAttribute ("path", take.getFullPathName());
        entry->setAttribute ("label", "Stress take");
        juce::MemoryBlock plugin;
        juce::AudioProcessor::copyXmlToBinary (root, plugin);
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (plugin.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (state, wrapped);
        return wrapped;
    }

    void loadInto (juce::AudioPluginInstance& instance) const
    {
        const auto blob = hostState();
        instance.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    juce::File folder, take;
};

/** The host's audio thread: steady blocks, a note every few blocks, recording what came out. */
struct HostAudioThread
{
    HostAudioThread (juce::AudioPluginInstance& i, int blockSize) : instance (i), block (2, blockSize)
    {
        thread = std::thread ([this]
        {
            for (int b = 0; running.load(); ++b)
            {
                juce::MidiBuffer midi;
                if (b % 12 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 25, 1.0f), 0);
                if (b % 12 == 9)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                instance.processBlock (block, midi);
                const float peak = peakOrInfinity (block);
                if (! (peak <= 4.0f))
                    broken.store (true);
                if (peak > 0.05f)
                    loud.fetch_add (1);
                blocks.fetch_add (1);
            }
        });
    }
    ~HostAudioThread() { stop(); }
    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> block;
    std::atomic<bool> running { true }, broken { false };
    std::atomic<int> loud { 0 }, blocks { 0 };
    std::thread thread;
};

/** The plug-in's own parameters, without the bypass switch that JUCE's VST3 host adds. */
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> list;
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter())
            list.add (p);
    return list;
}

/** Every parameter's normalised value, as the host sees it, snapped to its steps as the plug-in does. */
std::vector<float> hostValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : pluginParameters (instance))
    {
        const int steps = p->getNumSteps();
        const float v = p->getValue();
        values.push_back (steps > 1 && steps < 100000 ? std::round (v * (float) (steps - 1)) / (float) (steps - 1) : v);
    }
    return values;
}

TEST (HostStress, ThousandsOfParameterChangesWhilePlaying)
{
    TakeOnDisk fixture;
    auto instance = createInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    fixture.loadInto (*instance);
    const auto parameters = pluginParameters (*instance);
    ASSERT_EQ (parameters.size(), 108);

    HostAudioThread audio (*instance, 256);
    juce::Random random (12);
    std::vector<float> lastSet ((size_t) parameters.size(), -1.0f);
    for (int change = 0; change < 5000; ++change)
    {
        const int index = random.nextInt (parameters.size());
        const float value = random.nextInt (8) == 0 ? (float) random.nextInt (2) : random.nextFloat();
        auto* p = parameters[index];
        p->beginChangeGesture();
        p->setValueNotifyingHost (value);
        p->endChangeGesture();
        lastSet[(size_t) index] = value;
        if (change % 100 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    while (audio.blocks.load() < 200)
        std::this_thread::yield();
    audio.stop();
    EXPECT_FALSE (audio.broken.load()) << "output stayed finite and in range";
    EXPECT_GT (audio.loud.load(), 0) << "the take played throughout";

    // A host keeps processing: changes still queued for the audio side arrive with the next blocks.
    juce::AudioBuffer<float> block (2, 256);
    for (int b = 0; b < 4; ++b)
    {
        juce::MidiBuffer none;
        instance->processBlock (block, none);
    }

    // What the plug-in saves is what the host set last: a second instance restored from it shows
    // the same value texts (the plug-in snaps some values to their steps, the host does not know).
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    auto second = createInstance (48000.0, 256);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto secondParameters = pluginParameters (*second);
    int compared = 0;
    for (int i = 0; i < parameters.size(); ++i)
        if (lastSet[(size_t) i] >= 0.0f)
        {
            ++compared;
            EXPECT_EQ (secondParameters[i]->getText (secondParameters[i]->getValue(), 64),
                       parameters[i]->getText (lastSet[(size_t) i], 64)) << parameters[i]->getName (64);
        }
    EXPECT_GT (compared, 100);
}

TEST (HostStress, StateSaveAndRestoreCyclesWhilePlaying)
{
    TakeOnDisk fixture;
    auto instance = createInstance (44100.0, 333);
    ASSERT_NE (instance, nullptr);
    fixture.loadInto (*instance);
    const auto parameters = pluginParameters (*instance);

    HostAudioThread audio (*instance, 333);
    juce::Random random (99);
    int cycles = 0;
    for (; cycles < 150; ++cycles)
    {
        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
        const auto restored = hostValues (*instance);
        juce::MemoryBlock again;
        instance->getStateInformation (again);
        instance->setStateInformation (again.getData(), (int) again.getSize());
        ASSERT_TRUE (hostValues (*instance) == restored) << "cycle " << cycles << ": a restored state restores to itself";
    }
    audio.stop();
    EXPECT_EQ (cycles, 150);
    EXPECT_FALSE (audio.broken.load());
    EXPECT_GT (audio.loud.load(), 0) << "each restore reloaded the take and it kept playing";
}

// Note 60 plays the 48 kHz take at its own pitch at any host rate, so it sounds for
// takeFrames x rate / 48000 output frames whatever the blocks look like.
TEST (HostStress, EveryBlockSizeAndSampleRate)
{
    TakeOnDisk fixture;
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int maxBlocks[] = { 1, 7, 4096, 4096 }; // the last row varies its blocks up to 4096
    for (double rate : rates)
        for (int row = 0; row < 4; ++row)
        {
            const bool varying = row == 3;
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks " + (varying ? juce::String ("varying") : juce::String (maxBlocks[row])));
            auto instance = createInstance (rate, maxBlocks[row]);
            ASSERT_NE (instance, nullptr);
            fixture.loadInto (*instance);

            const int expectedFrames = (int) std::lround (takeFrames * rate / takeRate);
            const int total = expectedFrames + (int) rate / 10;
            juce::AudioBuffer<float> out (2, total), block (2, maxBlocks[row]);
            juce::Random random (7);
            bool finite = true;
            for (int done = 0, index = 0; done < total; ++index)
            {
                const int n = std::min (total - done, varying ? 1 + random.nextInt (maxBlocks[row]) : maxBlocks[row]);
                block.setSize (2, n, false, false, true);
                juce::MidiBuffer midi;
                if (done == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
                instance->processBlock (block, midi);
                finite = finite && std::isfinite (peakOrInfinity (block));
                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, done, block, c, 0, n);
                done += n;
                juce::ignoreUnused (index);
            }
            ASSERT_TRUE (finite);

            int last = -1; // the last sounding frame
            for (int i = total - 1; i >= 0 && last < 0; --i)
                if (std::abs (out.getSample (0, i)) > 1.0e-4f)
                    last = i;
            EXPECT_NEAR (last, expectedFrames, 2 + rate / 2000.0) << "played at its own speed";
            EXPECT_NEAR (out.getMagnitude (0, 0, total), 0.8f, 0.02f);
            EXPECT_NEAR (out.getMagnitude (1, 0, total), 0.8f, 0.02f);
        }
}
} // namespace
