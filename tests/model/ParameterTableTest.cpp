// The parameter table's own rules: every row consistent with itself, IDs found only when they exist,
// and choices read as enums clamped into their range.
#include "model/ParameterLayout.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
using namespace tessilo;

TEST (ParameterTable, EveryRowIsConsistent)
{
    const auto& table = parameterTable();
    ASSERT_EQ (table.size(), 108u);
    std::set<std::string> seen;
    for (const auto& d : table)
    {
        SCOPED_TRACE (d.id.text);
        EXPECT_TRUE (seen.insert (d.id.text).second) << "duplicate ID";
        EXPECT_TRUE (d.name.isNotEmpty());
        EXPECT_LE (d.low, d.defaultValue);
        EXPECT_LE (d.defaultValue, d.high);
        if (d.kind == ParamKind::choice)
        {
            ASSERT_NE (d.items, nullptr);
            EXPECT_EQ (d.low, 0.0f);
            EXPECT_EQ (d.high, (float) (d.items().size() - 1));
            EXPECT_EQ (d.defaultValue, std::round (d.defaultValue));
        }
        else
        {
            EXPECT_EQ (d.items, nullptr);
            EXPECT_LE (d.low, d.mutateLow);
            EXPECT_LT (d.mutateLow, d.mutateHigh);
            EXPECT_LE (d.mutateHigh, d.high);
        }
        // Mutate visits an engine's rows only, so shared settings are never drawn; every control the
        // editor shows on an engine page has a label and a tooltip (a combine choice rides on its picker).
        if (d.engine.has_value() && d.id != ids::texCombine)
        {
            EXPECT_TRUE (d.label.isNotEmpty());
            EXPECT_TRUE (d.tooltip.isNotEmpty());
        }
    }
}

TEST (ParameterTable, TextIdsAreFoundOnlyWhenTheyExist)
{
    for (const auto& d : parameterTable())
    {
        const auto* found = findParameter (d.id);
        ASSERT_NE (found, nullptr) << d.id.text;
        EXPECT_EQ (found, &d);
        EXPECT_EQ (&describe (d.id), &d);
    }
    for (const char* unknown : { "", "texDensty", "TexDensity", "slotWeight0", "slotWeight9", "texDensity " })
        EXPECT_EQ (findParameter (unknown), nullptr) << unknown;
}

TEST (ParameterTable, ChoicesClampIntoTheirEnum)
{
    EXPECT_EQ (clampedChoice<MorphMode> (-3), MorphMode::imprint);
    EXPECT_EQ (clampedChoice<MorphMode> (2), MorphMode::gate);
    EXPECT_EQ (clampedChoice<MorphMode> (7), MorphMode::smear);
    EXPECT_EQ (clampedChoice<Length> (99), Length::sixtyFourBars);
    EXPECT_EQ (lengthBeats (clampedChoice<Length> (99)), 256);
    EXPECT_EQ (itemText (ImpactType::reverseSwell), "Reverse swell");
    EXPECT_EQ (itemTexts<ArpChords>()[1], "i VI III VII");
    // The enums' item texts are the host's.
    EXPECT_EQ (describe (ids::texHarmony).items(), itemTexts<TextureHarmony>());
    EXPECT_EQ (describe (ids::slcRate).items(), itemTexts<StepRate>());
    EXPECT_EQ (describe (ids::arpLength).items(), itemTexts<Length>());
}

TEST (ParameterTable, ListingForTheRenderer)
{
    const auto rows = parameterListing();
    ASSERT_EQ (rows.size(), 108u);
    EXPECT_EQ (rows.front().id, "engine");
    EXPECT_EQ (rows.front().kind, "choice");
    EXPECT_EQ (rows.front().choices.joinIntoString (","), "Texture,Morph,Impact,Slicer,Arp");
    EXPECT_EQ (rows.back().id, "arpSpace");

    struct Case
    {
        const char* id;
        const char* kind;
        const char* unit;
        float low, high, step, defaultValue;
    };
    const Case cases[] = {
        { "texSources", "mask", "", 1, 255, 1, 1 },        { "texDetune", "float", "ct", 0, 50, 0, 8 },
        { "slotVolume4", "float", "dB", -30, 6, 0.1f, 0 }, { "arpOctaves", "float", "oct", 1, 3, 1, 2 },
        { "impPitch", "float", "st", 0, 36, 1, 12 },       { "morSourceB", "choice", "", 0, 7, 1, 1 },
        { "slcGate", "float", "%", 0.1f, 1, 0, 0.9f },
    };
    for (const auto& c : cases)
    {
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.id == c.id; });
        ASSERT_NE (row, rows.end()) << c.id;
        EXPECT_EQ (row->kind, c.kind) << c.id;
        EXPECT_EQ (row->unit, c.unit) << c.id;
        EXPECT_EQ (row->low, c.low) << c.id;
        EXPECT_EQ (row->high, c.high) << c.id;
        EXPECT_EQ (row->step, c.step) << c.id;
        EXPECT_EQ (row->defaultValue, c.defaultValue) << c.id;
    }
}
} // namespace
