// The parameters' metadata as hosts read it: step counts and units through VST3, and the LV2
// bundle's Turtle (scale points at the choices' plain values, integers, units, the author, no empty preset).
#include "HostFixture.h"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <dlfcn.h>
#include <cstring>
#include <map>

namespace
{
using namespace host_test;

/** What one parameter should look like to a host: steps 0 for a continuous one. */
struct Expected
{
    const char* name;
    int steps;
    const char* unit;
    const char* firstText;
    const char* lastText;
};

// Representatives of every kind: choices, slot masks, whole-number floats and continuous floats.
const Expected representatives[] = {
    { "Engine", 5, "", "Texture", "Arp" },
    { "Key", 25, "", "Auto", "B major" },
    { "Morph Ends", 3, "", "Fade", "Loop" },
    { "Top Dog", 9, "", "None", "Slot 8" },
    { "Texture Sources", 255, "", "1", "255" },
    { "Texture Pitch", 49, "st", "-24 st", "+24 st" },
    { "Impact Pitch", 37, "st", "0 st", "+36 st" },
    { "Sample 8 Pitch", 49, "st", "-24 st", "+24 st" },
    { "Arp Octaves", 3, "oct", "1 oct", "3 oct" },
    { "Texture Detune", 0, "ct", "0 ct", "50 ct" },
    { "Sample 1 Volume", 0, "dB", "-inf", "6.0 dB" },
    { "Texture Position", 0, "%", "0 %", "100 %" },
    { "Slicer Pitch", 0, "%", "0 %", "100 %" }, // a share of the steps, not a transposition
    { "Morph Sweep", 0, "%", "-100", "+100" },
};

juce::File lv2Bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VANTOREL_LV2_BUNDLE", {}));
}

/** One lv2:Parameter block of dsp.ttl, as far as these tests read it. */
struct TtlParameter
{
    juce::String label, block;
    std::vector<std::pair<juce::String, juce::String>> scalePoints; // label, value
    bool has (const juce::String& text) const { return block.contains (text); }
    juce::String value (const juce::String& key) const
    {
        return block.fromFirstOccurrenceOf ("\t" + key + " ", false, false).upToFirstOccurrenceOf (" ;", false, false)
            .upToFirstOccurrenceOf (" .", false, false).trim();
    }
};

std::map<juce::String, TtlParameter> readTtlParameters (const juce::String& ttl, juce::StringArray& order)
{
    std::map<juce::String, TtlParameter> parameters;
    for (auto block : juce::StringArray::fromTokens (ttl.replace ("\n\n", "\x01"), "\x01", ""))
    {
        block = block.trim();
        if (! block.startsWith ("plug:") || ! block.contains ("\ta lv2:Parameter ;"))
            continue;
        TtlParameter p;
        p.block = block;
        p.label = block.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        for (auto rest = block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false); rest.contains ("rdfs:label \"");)
        {
            rest = rest.fromFirstOccurrenceOf ("rdfs:label \"", false, false);
            const auto label = rest.upToFirstOccurrenceOf ("\"", false, false);
            rest = rest.fromFirstOccurrenceOf ("rdf:value ", false, false);
            p.scalePoints.emplace_back (label, rest.upToFirstOccurrenceOf (" ;", false, false).trim());
        }
        order.add (p.label);
        parameters[p.label] = std::move (p);
    }
    return parameters;
}
} // namespace

TEST (HostMetadata, Vst3StepCountsUnitsAndItemTexts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    int discrete = 0, choices = 0;
    for (auto* p : instance->getParameters())
    {
        byName[p->getName (100)] = p;
        if (p->getName (100) == "Bypass")
            continue;
        if (p->isDiscrete())
            ++discrete;
        if (p->isDiscrete() && p->getNumSteps() < 30 && p->getLabel().isEmpty())
            ++choices;
    }
    // 27 choices, 3 slot masks and 13 whole-number floats (11 pitches in semitones, the octaves).
    EXPECT_EQ (discrete, 43);
    EXPECT_EQ (choices, 27);

    for (const auto& e : representatives)
    {
        SCOPED_TRACE (e.name);
        auto* p = byName[e.name];
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getLabel(), e.unit);
        EXPECT_EQ (p->isDiscrete(), e.steps > 0);
        if (e.steps > 0)
        {
            EXPECT_EQ (p->getNumSteps(), e.steps);
        }
        EXPECT_EQ (p->getText (0.0f, 100), e.firstText);
        EXPECT_EQ (p->getText (1.0f, 100), e.lastText);
    }
}

// The raw ParameterInfo a VST3 host reads, from a component and controller connected as a host does:
// choices (and only they) are lists, with their step counts.
TEST (HostMetadata, Vst3ChoicesAreListsInTheRawParameterInfo)
{
    using namespace Steinberg;
    const auto so = bundle().getChildFile ("Contents/x86_64-linux/Vantorel.so");
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    auto exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exitFn != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (handle));
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    TUID componentId {}, controllerId {};
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        factory->getClassInfo (i, &info);
        std::memcpy (std::strcmp (info.category, kVstComponentControllerClass) != 0 ? componentId : controllerId, info.cid, sizeof (TUID));
    }
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (componentId, Vst::IComponent::iid, (void**) &component), kResultOk);
    ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller), kResultOk);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);
    Vst::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint), kResultOk);
    ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint), kResultOk);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    ASSERT_GE (controller->getParameterCount(), 108);
    std::map<juce::String, Vst::ParameterInfo> byName;
    int lists = 0;
    for (int32 i = 0; i < 108; ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        const juce::String name (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title));
        byName[name] = info;
        lists += (info.flags & Vst::ParameterInfo::kIsList) != 0 ? 1 : 0;
    }
    EXPECT_EQ (lists, 27);
    for (const auto& e : representatives)
    {
        SCOPED_TRACE (e.name);
        const auto& info = byName[e.name];
        const bool isChoice = e.steps > 0 && juce::String (e.unit).isEmpty() && e.steps < 30;
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsList) != 0, isChoice);
        EXPECT_EQ (info.stepCount, e.steps > 0 ? e.steps - 1 : 0);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.units)), e.unit);
    }

    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    factory->release();
    exitFn();
    dlclose (handle);
}

TEST (HostMetadata, Lv2TurtleDescribesEveryParameterAsTheVst3Does)
{
    const auto dsp = lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString();
    const auto manifest = lv2Bundle().getChildFile ("manifest.ttl").loadFileAsString();
    ASSERT_TRUE (dsp.isNotEmpty()) << lv2Bundle().getFullPathName();

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    juce::StringArray order;
    const auto ttl = readTtlParameters (dsp, order);
    ASSERT_EQ (order.size(), 108);

    int enumerations = 0;
    for (int i = 0; i < 108; ++i)
    {
        auto* vst3 = instance->getParameters()[i];
        SCOPED_TRACE (vst3->getName (100));
        ASSERT_EQ (order[i], vst3->getName (100)) << "the same parameters in the same order";
        const auto& p = ttl.at (order[i]);
        EXPECT_EQ (p.has ("lv2:integer"), vst3->isDiscrete());
        if (p.has ("lv2:enumeration"))
        {
            // An enumeration's points are its choices at their plain values 0 .. n - 1, as its range is.
            ++enumerations;
            ASSERT_EQ ((int) p.scalePoints.size(), vst3->getNumSteps());
            EXPECT_EQ (p.value ("lv2:minimum"), "0");
            EXPECT_EQ (p.value ("lv2:maximum"), juce::String (vst3->getNumSteps() - 1));
            for (int k = 0; k < (int) p.scalePoints.size(); ++k)
            {
                EXPECT_EQ (p.scalePoints[(size_t) k].second, juce::String (k));
                EXPECT_EQ (p.scalePoints[(size_t) k].first, vst3->getText ((float) k / (float) (vst3->getNumSteps() - 1), 100));
            }
        }
        else
            EXPECT_TRUE (p.scalePoints.empty());
    }
    EXPECT_EQ (enumerations, 27);

    // Units where the plain value is in that unit; a 0..1 share has none (units:pc would mean 0..100).
    const std::pair<const char*, const char*> units[] = {
        { "Sample 1 Volume", "units:db" }, { "Texture Pitch", "units:semitone12TET" }, { "Texture Detune", "units:cent" },
        { "Arp Octaves", "units:oct" },    { "Texture Position", "" },                 { "Engine", "" },
    };
    for (const auto& [name, unit] : units)
        EXPECT_EQ (ttl.at (name).value ("units:unit"), unit) << name;

    EXPECT_FALSE (manifest.contains ("pset:Preset")) << "no factory preset, least of all an unnamed one";
    EXPECT_FALSE (dsp.contains ("<>")) << "no empty homepage or e-mail";
    EXPECT_TRUE (dsp.contains ("\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;"));
    EXPECT_TRUE (dsp.contains ("\t\tfoaf:name \"Vellmarch\" ;\n\t\tfoaf:homepage <https://vellmarch.example> ;"));
    const auto description = dsp.fromFirstOccurrenceOf ("doap:description \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    EXPECT_GT (description.length(), 40) << "a one-line description, not the bare name: " << description;
    EXPECT_FALSE (description.containsChar ('\n'));
}
