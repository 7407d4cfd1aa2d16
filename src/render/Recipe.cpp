#include "render/Recipe.h"
#include "model/Mutate.h"
#include "model/ParameterLayout.h"
#include "model/PlainValues.h"
#include "render/SourceHash.h"
#include <charconv>
#include <cmath>

namespace tessilo
{
namespace
{
constexpr int recipeVersion = 1;

template <typename Number>
juce::String exactText (Number value)
{
    char text[64];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

template <typename Number>
std::optional<Number> exactNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    Number value {};
    const auto* first = utf8.data();
    const auto* last = first + utf8.size();
    const auto [end, error] = std::from_chars (first, last, value);
    if (error != std::errc() || end != last || utf8.empty())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>)
        if (! std::isfinite (value))
            return std::nullopt;
    return value;
}

bool isSourceMask (int engine) { return engine == 0 || engine == 3 || engine == 4; }

ParamId maskId (int engine) { return engine == 3 ? ids::slcSources : engine == 4 ? ids::arpSources : ids::texSources; }

bool isHashText (const juce::String& text) { return text.length() <= 32 && text.containsOnly ("0123456789abcdef"); }
} // namespace

std::vector<int> usedSlots (const RenderRequest& request)
{
    const int engine = request.engine >= 1 && request.engine <= 4 ? request.engine : 0;
    int mask = 0;
    if (isSourceMask (engine))
        mask = request.choice (maskId (engine));
    else if (engine == 1)
        mask = (1 << juce::jlimit (0, slotCount - 1, request.choice (ids::morSourceA)))
             | (1 << juce::jlimit (0, slotCount - 1, request.choice (ids::morSourceB)));
    else
        mask = 1 << juce::jlimit (0, slotCount - 1, request.choice (ids::impSource));

    std::vector<int> slots;
    for (int i = 0; i < slotCount; ++i)
        if ((mask & (1 << i)) != 0 && request.slots[(size_t) i] != nullptr)
            slots.push_back (i);
    return slots;
}

juce::StringArray recipeParameterIds (int engine, const std::vector<int>& slots)
{
    auto list = engineParameterIds (engine);
    list.add (ids::spaceTail);
    list.add (ids::topDog);
    for (const int slot : slots)
    {
        list.add (ids::slotWeight (slot + 1));
        list.add (ids::slotPitch (slot + 1));
        list.add (ids::slotVolume (slot + 1));
    }
    return list;
}

Recipe makeRecipe (const RenderRequest& request, const juce::StringArray& locks)
{
    Recipe recipe;
    recipe.engine = request.engine >= 1 && request.engine <= 4 ? request.engine : 0;
    recipe.seed = request.seed;
    recipe.bpm = request.bpm;
    recipe.sampleRate = request.sampleRate;
    recipe.keyTonic = request.keyTonic;
    recipe.keyMinor = request.keyMinor;
    recipe.locks = locks;

    const auto slots = usedSlots (request);
    for (const auto& id : recipeParameterIds (recipe.engine, slots))
        if (const auto* descriptor = findParameter (id))
            recipe.params[id] = request.param (descriptor->id);
    for (const int slot : slots)
    {
        const auto& sample = request.slots[(size_t) slot];
        recipe.sources.push_back ({ slot, sample->name, sample->file.getFullPathName(), sampleHash (sample) });
    }
    return recipe;
}

RenderRequest makeRequest (const Recipe& recipe, const SlotArray& slots)
{
    RenderRequest request;
    for (const auto& [id, range] : parameterRanges())
        request.params[id] = range.defaultValue;
    for (const auto& [id, value] : recipe.params)
        request.params[id] = value;
    request.params[ids::engine] = (float) recipe.engine;
    request.engine = recipe.engine;
    request.sampleRate = recipe.sampleRate;
    request.bpm = recipe.bpm;
    request.keyTonic = recipe.keyTonic;
    request.keyMinor = recipe.keyMinor;
    request.slots = slots;
    request.seed = recipe.seed;
    return request;
}

std::unique_ptr<juce::XmlElement> recipeToXml (const Recipe& recipe)
{
    auto xml = std::make_unique<juce::XmlElement> ("Recipe");
    xml->setAttribute ("version", recipeVersion);
    xml->setAttribute ("engine", recipe.engine);
    xml->setAttribute ("seed", juce::String (recipe.seed));
    xml->setAttribute ("bpm", exactText (recipe.bpm));
    xml->setAttribute ("sampleRate", exactText (recipe.sampleRate));
    xml->setAttribute ("keyTonic", recipe.keyTonic);
    xml->setAttribute ("keyMinor", recipe.keyMinor ? 1 : 0);

    auto* params = xml->createNewChildElement ("Params");
    for (const auto& [id, value] : recipe.params)
        params->setAttribute (id, exactText (value));
    for (const auto& source : recipe.sources)
    {
        auto* element = xml->createNewChildElement ("Source");
        element->setAttribute ("slot", source.slot);
        element->setAttribute ("name", source.name);
        element->setAttribute ("path", source.path);
        element->setAttribute ("hash", source.hash);
    }
    xml->createNewChildElement ("Locks")->setAttribute ("ids", recipe.locks.joinIntoString (","));
    return xml;
}

std::optional<Recipe> recipeFromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName ("Recipe"))
        return std::nullopt;

    Recipe recipe;
    const auto engine = exactNumber<int> (element.getStringAttribute ("engine"));
    const auto seed = exactNumber<juce::uint64> (element.getStringAttribute ("seed"));
    const auto bpm = exactNumber<double> (element.getStringAttribute ("bpm"));
    const auto rate = exactNumber<double> (element.getStringAttribute ("sampleRate"));
    const auto tonic = exactNumber<int> (element.getStringAttribute ("keyTonic"));
    // The same bounds as the renderer's own options: anything else would render nonsense or run out of memory.
    if (! engine || *engine < 0 || *engine > 4 || ! seed || ! bpm || *bpm <= 20.0 || *bpm > 999.0 || ! rate
        || *rate < 8000.0 || *rate > 384000.0)
        return std::nullopt;
    recipe.engine = *engine;
    recipe.seed = *seed;
    recipe.bpm = *bpm;
    recipe.sampleRate = *rate;
    recipe.keyTonic = tonic && *tonic >= 0 && *tonic < 12 ? *tonic : 9;
    recipe.keyMinor = element.getStringAttribute ("keyMinor", "1") != "0";

    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("Source") && recipe.sources.size() < (size_t) slotCount)
        {
            const auto slot = exactNumber<int> (child->getStringAttribute ("slot"));
            const auto hash = child->getStringAttribute ("hash");
            if (! slot || *slot < 0 || *slot >= slotCount || ! isHashText (hash))
                continue;
            bool seen = false;
            for (const auto& s : recipe.sources)
                seen = seen || s.slot == *slot;
            if (! seen)
                recipe.sources.push_back ({ *slot, child->getStringAttribute ("name"), child->getStringAttribute ("path"), hash });
        }
        else if (child->hasTagName ("Locks"))
        {
            for (const auto& id : juce::StringArray::fromTokens (child->getStringAttribute ("ids"), ",", ""))
                if (parameterRanges().count (id.trim()) != 0)
                    recipe.locks.addIfNotAlreadyThere (id.trim());
        }
    }
    std::sort (recipe.sources.begin(), recipe.sources.end(),
               [] (const RecipeSource& a, const RecipeSource& b) { return a.slot < b.slot; });

    std::vector<int> slots;
    for (const auto& s : recipe.sources)
        slots.push_back (s.slot);
    const auto known = recipeParameterIds (recipe.engine, slots);
    if (auto* params = element.getChildByName ("Params"))
        for (int i = 0; i < params->getNumAttributes(); ++i)
        {
            const auto id = params->getAttributeName (i);
            const auto value = exactNumber<float> (params->getAttributeValue (i));
            const auto range = parameterRanges().find (id);
            if (! known.contains (id) || ! value || range == parameterRanges().end())
                continue;
            recipe.params[id] = juce::jlimit (range->second.range.start, range->second.range.end, *value);
        }
    return recipe;
}
} // namespace tessilo
