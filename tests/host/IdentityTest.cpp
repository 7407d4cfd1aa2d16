// What a DAW sees when it scans and loads the module: identity, class IDs, parameters, buses.
#include "HostFixture.h"
#include <pluginterfaces/base/ipluginbase.h>
#include <dlfcn.h>

namespace
{
using namespace host_test;

const char* const expectedParameterNames[] = {
    "Engine", "Key",
    "Texture Sources", "Texture Combine", "Texture Mode", "Texture Length", "Texture Position", "Texture Spread",
    "Texture Size", "Texture Density", "Texture Pitch", "Texture Harmony", "Texture Reverse", "Texture Detune",
    "Texture Tone", "Texture Movement", "Texture Width", "Texture Space", "Texture Attack", "Texture Release",
    "Morph Source A", "Morph Source B", "Morph Mode", "Morph Length", "Morph Amount", "Morph Sweep", "Morph Detail",
    "Morph Pitch A", "Morph Reverse", "Morph Tone", "Morph Width", "Morph Space",
    "Impact Type", "Impact Source", "Impact Length", "Impact Position", "Impact Pitch", "Impact Curve", "Impact Sub",
    "Impact Noise", "Impact Drive", "Impact Tone", "Impact Space", "Impact Tail", "Impact Filter", "Morph Ends",
    "Impact Resonance", "Reverb Tail", "Top Dog",
    "Sample 1 Weight", "Sample 1 Pitch", "Sample 1 Volume", "Sample 2 Weight", "Sample 2 Pitch", "Sample 2 Volume",
    "Sample 3 Weight", "Sample 3 Pitch", "Sample 3 Volume", "Sample 4 Weight", "Sample 4 Pitch", "Sample 4 Volume",
    "Sample 5 Weight", "Sample 5 Pitch", "Sample 5 Volume", "Sample 6 Weight", "Sample 6 Pitch", "Sample 6 Volume",
    "Sample 7 Weight", "Sample 7 Pitch", "Sample 7 Volume", "Sample 8 Weight", "Sample 8 Pitch", "Sample 8 Volume",
    "Slicer Sources", "Slicer Slice", "Slicer Rate", "Slicer Repeat", "Slicer Length", "Slicer Shuffle",
    "Slicer Density", "Slicer Reverse", "Slicer Stutter", "Slicer Pitch", "Slicer Gate", "Slicer Swing",
    "Slicer Variation", "Slicer Tone", "Slicer Width", "Slicer Space", "Slicer Drive",
    "Arp Sources", "Arp Pattern", "Arp Notes", "Arp Chords", "Arp Rate", "Arp Length", "Arp Position", "Arp Octaves",
    "Arp Gate", "Arp Decay", "Arp Density", "Arp Accent", "Arp Swing", "Arp Pitch", "Arp Echo", "Arp Tone",
    "Arp Width", "Arp Space",
};

TEST (HostIdentity, ScanListsOneInstrumentByVellmarch)
{
    ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
    auto found = scan();
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Vantorel");
    EXPECT_EQ (d.manufacturerName, "Vellmarch");
    EXPECT_EQ (d.category, "Instrument|Sampler");
    EXPECT_EQ (d.version, "0.1.2");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
}

// The module's own factory, read with the raw VST3 interface as any host would.
TEST (HostIdentity, FactoryCarriesJucesClassIdsForTheTwoCodes)
{
    const auto so = bundle().getChildFile ("Contents/x86_64-linux/Vantorel.so");
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using FactoryFn = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    auto exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exitFn != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info {};
    factory->getFactoryInfo (&info);
    EXPECT_STREQ (info.vendor, "Vellmarch");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);

    ASSERT_EQ (factory->countClasses(), 2);
    // JUCE's scheme on a non-COM platform: each of the four 32-bit values big-endian.
    const unsigned char component[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                          'V', 'm', 'c', 'h', 'T', 's', 'l', 'o' };
    const unsigned char controller[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD,
                                           'V', 'm', 'c', 'h', 'T', 's', 'l', 'o' };
    bool sawComponent = false, sawController = false;
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo ci {};
        ASSERT_EQ (factory->getClassInfo (i, &ci), Steinberg::kResultOk);
        EXPECT_EQ (ci.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (ci.name, "Vantorel");
        if (juce::String (ci.category) == "Audio Module Class")
        {
            sawComponent = true;
            EXPECT_EQ (std::memcmp (ci.cid, component, 16), 0);
        }
        else if (juce::String (ci.category) == "Component Controller Class")
        {
            sawController = true;
            EXPECT_EQ (std::memcmp (ci.cid, controller, 16), 0);
        }
    }
    EXPECT_TRUE (sawComponent);
    EXPECT_TRUE (sawController);

    // The extended class info: vendor, version, SDK text, flags and sub-category of both classes.
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 ci {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &ci), Steinberg::kResultOk);
        EXPECT_STREQ (ci.vendor, "Vellmarch");
        EXPECT_STREQ (ci.version, "0.1.2");
        EXPECT_STREQ (ci.sdkVersion, "VST 3.8.0");
        EXPECT_EQ (ci.classFlags, 2u);
        EXPECT_STREQ (ci.subCategories, "Instrument|Sampler");
    }
    factory2->release();

    factory->release();
    exitFn();
    dlclose (handle);
}

TEST (HostIdentity, ParametersBusesAndMidiAsAHostSeesThem)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Vantorel");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    const auto& params = instance->getParameters();
    constexpr int ours = (int) (sizeof (expectedParameterNames) / sizeof (expectedParameterNames[0]));
    ASSERT_EQ (ours, 108);
    // Our 108 in order, then the wrapper's bypass; no MIDI-CC emulation parameters.
    ASSERT_EQ (params.size(), ours + 1);
    for (int i = 0; i < ours; ++i)
        EXPECT_EQ (params[i]->getName (100), expectedParameterNames[i]) << "parameter " << i;
    EXPECT_EQ (params[ours]->getName (100), "Bypass");

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());
}

TEST (HostIdentity, ProcessesMidiIntoSilenceWithNoTake)
{
    auto instance = createInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    juce::AudioBuffer<float> buffer (2, 256);
    float peak = 0.0f;
    for (int block = 0; block < 400; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 50 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 10);
        if (block % 50 == 25)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        buffer.clear();
        instance->processBlock (buffer, midi);
        peak = std::max (peak, peakOrInfinity (buffer));
    }
    EXPECT_EQ (peak, 0.0f);
    instance->releaseResources();
    instance.reset();
}
} // namespace
