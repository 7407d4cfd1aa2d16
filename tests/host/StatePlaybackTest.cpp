// Through the loaded module only: restore a state naming samples and a take, play the take from
// MIDI, and carry the state from one instance to another.
#include "HostFixture.h"

namespace
{
using namespace host_test;

struct Fixture
{
    Fixture()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("vantorel-host-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
    }
    ~Fixture() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    juce::File folder;
};

juce::AudioBuffer<float> readBack (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

juce::AudioBuffer<float> tone (int frames, double frequency, float level)
{
    juce::AudioBuffer<float> b (2, frames);
    juce::Random r (5);
    for (int i = 0; i < frames; ++i)
    {
        const float v = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0);
        b.setSample (0, i, v);
        b.setSample (1, i, v * 0.5f + 0.1f * (r.nextFloat() - 0.5f));
    }
    return b;
}

// A plug-in state blob wrapped the way JUCE's VST3 host stores a component's state.
juce::MemoryBlock hostBlobFor (const juce::String& pluginXml)
{
    juce::MemoryBlock plugin;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (pluginXml), plugin);
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (plugin.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}

// The plug-in's own state inside a host blob (JUCE's wrapper may append private data after it).
std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& hostBlob)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock plugin;
    plugin.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (plugin.getData(), (int) plugin.getSize());
}

// Renders frames of output with one note-on at frame 0.
juce::AudioBuffer<float> playNote (juce::AudioPluginInstance& instance, int note, int frames, int block = 512)
{
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < frames; done += block)
    {
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
        buffer.clear();
        instance.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, done, buffer, c, 0, std::min (block, frames - done));
    }
    return out;
}

TEST (HostState, RestoredTakePlaysFromMidiAndTheStateCarriesOver)
{
    Fixture fx;
    const auto sample = fx.write ("fixture pad.wav", tone (48000, 220.0, 0.5f));
    const auto take = fx.write ("fixture take.wav", tone (12000, 440.0, 0.8f));
    const auto expected = readBack (take);

    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    const auto xml = "<Tessilo><Pool><Slot index=\"2\" path=\"" + sample.getFullPathName() + "\"/></Pool>"
                     "<Locks ids=\"texTone,arpEcho\"/>"
                     "<History selected=\"0\"><Take path=\"" + take.getFullPathName() + "\" label=\"Fixture take\"/>"
                     "</History></Tessilo>";
    instance->setStateInformation (hostBlobFor (xml).getData(), (int) hostBlobFor (xml).getSize());

    // Note 60 at full velocity reproduces the take sample for sample, then falls silent.
    const int length = expected.getNumSamples();
    const auto out = playNote (*instance, 60, length + 2048);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length - 1; ++i)
            ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " frame " << i;
        EXPECT_EQ (out.getMagnitude (c, length - 1, 2048), 0.0f);
    }

    // Note 72 plays it an octave up: twice as fast, so half as long.
    const auto octave = playNote (*instance, 72, length);
    EXPECT_GT (octave.getMagnitude (0, 0, length / 2 - 8), 0.5f);
    EXPECT_EQ (octave.getMagnitude (0, length / 2 + 1, length / 2 - 1), 0.0f);

    // Saved through the host, restored into a fresh instance, saved again: the same state.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto savedXml = pluginStateIn (saved);
    ASSERT_NE (savedXml, nullptr);
    ASSERT_NE (savedXml->getChildByName ("Pool"), nullptr);
    ASSERT_NE (savedXml->getChildByName ("Pool")->getChildByName ("Slot"), nullptr);
    EXPECT_EQ (savedXml->getChildByName ("Pool")->getChildByName ("Slot")->getStringAttribute ("path"),
               sample.getFullPathName());
    EXPECT_EQ (savedXml->getChildByName ("Locks")->getStringAttribute ("ids"), "texTone,arpEcho");
    EXPECT_EQ (savedXml->getChildByName ("History")->getStringAttribute ("selected"), "0");

    auto second = createInstance (48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    const auto againXml = pluginStateIn (again);
    ASSERT_NE (againXml, nullptr);
    EXPECT_TRUE (againXml->isEquivalentTo (savedXml.get(), false));
    const auto replay = playNote (*second, 60, length);
    EXPECT_EQ (replay.getSample (0, length / 3), expected.getSample (0, length / 3));
}
} // namespace
