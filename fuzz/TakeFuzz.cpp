// Arbitrary bytes as a take's WAV file, read for the recipe it carries (a take dropped on the engine
// panel, a take named by an old state, vantorel-render --recipe). What must hold: whatever the bytes,
// a recipe read back has its engine, tempo, rate, key, sources and every value inside their ranges,
// and written out and read again it is the same recipe.
#include "FuzzSupport.h"
#include "model/PlainValues.h"
#include "render/TakeChunks.h"

namespace
{
using fuzz_support::fail;

juce::String textOf (const tessilo::Recipe& recipe)
{
    return tessilo::recipeToXml (recipe)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

void checkBounds (const tessilo::Recipe& r)
{
    if (r.engine < 0 || r.engine > 4 || ! (r.bpm > 20.0 && r.bpm <= 999.0) || ! (r.sampleRate >= 8000.0 && r.sampleRate <= 384000.0)
        || r.keyTonic < 0 || r.keyTonic > 11 || r.sources.size() > (size_t) tessilo::slotCount)
        fail ("a recipe's engine, tempo, rate, key and source count are in range", textOf (r));
    for (size_t i = 0; i < r.sources.size(); ++i)
        if (r.sources[i].slot < 0 || r.sources[i].slot >= tessilo::slotCount || (i > 0 && r.sources[i].slot <= r.sources[i - 1].slot))
            fail ("sources name distinct slots in ascending order", textOf (r));
    for (const auto& [id, value] : r.params)
    {
        const auto known = tessilo::parameterRanges().find (id);
        if (known == tessilo::parameterRanges().end() || ! (value >= known->second.range.start && value <= known->second.range.end))
            fail ("every value is a known parameter's, inside its range", id + "=" + juce::String (value));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz_support::scratchFolder().getChildFile ("take.wav");
    if (! file.replaceWithData (data, size))
        fail ("the scratch file is written", file.getFullPathName());

    const auto recipe = tessilo::readTakeRecipe (file);
    if (! recipe)
        return 0;
    checkBounds (*recipe);

    const auto xml = juce::parseXML (textOf (*recipe));
    const auto again = xml != nullptr ? tessilo::recipeFromXml (*xml) : std::nullopt;
    if (! again || textOf (*again) != textOf (*recipe))
        fail ("a recipe written out reads back as itself", textOf (*recipe));
    return 0;
}
