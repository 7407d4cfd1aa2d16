// The parameter set as the host and the editor see it: order, kinds, ranges and value texts.
#include "processor/TessiloProcessor.h"
#include <gtest/gtest.h>

namespace
{
using tessilo::TessiloProcessor;

// The ID must name an existing parameter. The check is an EXPECT because ASSERT macros only
// compile in functions returning void, and the streamed ID tells which lookup failed.
juce::RangedAudioParameter& param (TessiloProcessor& p, const juce::String& id)
{
    auto* found = p.parameters.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

// Takes the value in the parameter's own unit and normalises it first, because getText expects 0
// to 1; 100 is only the longest text allowed.
juce::String textAt (TessiloProcessor& p, const juce::String& id, float plain)
{
    auto& prm = param (p, id);
    return prm.getText (prm.convertTo0to1 (plain), 100);
}

TEST (ParameterLayout, HostSeesAllParametersInOrder)
{
    TessiloProcessor p;
    const auto& all = p.getParameters();
    // Stops the test on a wrong count, since the anchors below index as far as 107.
    ASSERT_EQ (all.size(), 108);

    juce::StringArray ids;
    for (auto* prm : all)
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (prm)->getParameterID());

    // Anchors across the whole list, the odd placement of morEnds among them.
    const std::pair<int, const char*> anchors[] = {
        { 0, "engine" },         { 1, "key" },          { 2, "texSources" },   { 19, "texRelease" },
        { 20, "morSourceA" },    { 31, "morSpace" },    { 32, "impType" },     { 44, "impFilter" },
        { 45, "morEnds" },       { 46, "impResonance" }, { 47, "spaceTail" },  { 48, "topDog" },
        { 49, "slotWeight1" },   { 50, "slotPitch1" },  { 51, "slotVolume1" }, { 52, "slotWeight2" },
        { 72, "slotVolume8" },   { 73, "slcSources" },  { 89, "slcDrive" },    { 90, "arpSources" },
        { 107, "arpSpace" },
    };
    // Inserting or removing a parameter shifts each anchor behind it, so the first failing index
    // shows which stretch of the list changed.
    for (const auto& [index, id] : anchors)
        EXPECT_EQ (ids[index], id) << "index " << index;

    // Every ID is unique and carries version hint 1.
    juce::StringArray unique (ids);
    // False makes the comparison case-sensitive, so IDs that differ only in case count as two.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 108);
    for (auto* prm : all)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (prm)->getVersionHint(), 1);
}

TEST (ParameterLayout, DefaultsOfAFreshInstance)
{
    TessiloProcessor p;
    EXPECT_EQ (param (p, "engine").getCurrentValueAsText(), "Texture");
    EXPECT_EQ (param (p, "key").getCurrentValueAsText(), "Auto");
    EXPECT_EQ (param (p, "topDog").getCurrentValueAsText(), "None");
    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_EQ (param (p, "slotWeight" + juce::String (n)).getCurrentValueAsText(), "100 %");
        EXPECT_EQ (param (p, "slotVolume" + juce::String (n)).getCurrentValueAsText(), "0.0 dB");
    }
    EXPECT_EQ (param (p, "texLength").getCurrentValueAsText(), "4 bars");
    EXPECT_EQ (param (p, "slcSlice").getCurrentValueAsText(), "1/16 grid");
    EXPECT_EQ (param (p, "arpChords").getCurrentValueAsText(), "i VI III VII");
    EXPECT_EQ (param (p, "morSourceB").getCurrentValueAsText(), "Slot 2");

    auto& key = dynamic_cast<juce::AudioParameterChoice&> (param (p, "key"));
    // Twelve minor keys fill indexes 1 to 12 and twelve major keys 13 to 24; both ends of each
    // group are checked. A choice's plain value is its index, so reordering the list changes what
    // a stored number means.
    ASSERT_EQ (key.choices.size(), 25);
    EXPECT_EQ (key.choices[1], "C minor");
    EXPECT_EQ (key.choices[12], "B minor");
    EXPECT_EQ (key.choices[13], "C major");
    EXPECT_EQ (key.choices[24], "B major");
}

TEST (ParameterLayout, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The volume reads -inf at -30 and still at -29.95, but as a number from -29.9 on. Tone values
    // are shown times 100 with a sign: -0.2 gives -20 and 0.5 gives +50. The sign goes when the
    // result rounds to zero: 0.004 is 0.4 and -0.005 is -0.5, and both must read 0.
    const Case cases[] = {
        { "slotVolume3", -30.0f, "-inf" },  { "slotVolume3", -29.95f, "-inf" }, { "slotVolume3", -29.9f, "-29.9 dB" },
        { "slotVolume3", -6.5f, "-6.5 dB" }, { "slotVolume3", 6.0f, "6.0 dB" },
        { "texTone", -0.2f, "-20" },        { "texTone", 0.004f, "0" },        { "texTone", 0.5f, "+50" },
        { "texTone", -0.35f, "-35" },        { "impPitch", 12.0f, "+12 st" },   { "texPitch", -7.0f, "-7 st" },
        { "texPitch", 0.0f, "0 st" },        { "arpOctaves", 2.0f, "2 oct" },   { "texDetune", 8.0f, "8 ct" },
        { "texPosition", 0.25f, "25 %" },
        // Halves round to even.
        { "texDetune", 2.5f, "2 ct" },       { "texDetune", 3.5f, "4 ct" },     { "texPosition", 0.125f, "12 %" },
        { "texPosition", 0.375f, "38 %" },   { "morSweep", -0.005f, "0" },
    };
    TessiloProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (textAt (p, c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST (ParameterLayout, RangesStepsAndMasks)
{
    TessiloProcessor p;
    struct Range
    {
        const char* id;
        float low, high, step;
    };
    // 1 to 255 spans the non-empty combinations of eight bits. A step of 0 means a continuous
    // range without snapping.
    const Range ranges[] = {
        { "texSources", 1, 255, 1 }, { "slcSources", 1, 255, 1 }, { "arpSources", 1, 255, 1 },
        { "texPitch", -24, 24, 1 },  { "impPitch", 0, 36, 1 },     { "arpOctaves", 1, 3, 1 },
        { "slotVolume5", -30, 6, 0.1f }, { "slcGate", 0.1f, 1, 0 }, { "texDetune", 0, 50, 0 },
    };
    for (const auto& r : ranges)
    {
        const auto& range = param (p, r.id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, r.low) << r.id;
        EXPECT_FLOAT_EQ (range.end, r.high) << r.id;
        EXPECT_FLOAT_EQ (range.interval, r.step) << r.id;
        EXPECT_FLOAT_EQ (range.skew, 1.0f) << r.id;
    }

    // The masks cannot reach 0; stepped values snap to whole steps.
    auto& sources = param (p, "texSources");
    sources.setValueNotifyingHost (0.0f);
    EXPECT_EQ (sources.convertFrom0to1 (sources.getValue()), 1.0f);
    auto& pitch = param (p, "impPitch");
    // 7.4 is nearer to step 7 than to step 8. The exact comparison allows no remainder from the
    // trip to 0 to 1 and back.
    pitch.setValueNotifyingHost (pitch.convertTo0to1 (7.4f));
    EXPECT_EQ (pitch.convertFrom0to1 (pitch.getValue()), 7.0f);
}
} // namespace
