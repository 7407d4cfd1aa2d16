/*
 * Finds a parameter's row by its ID, supplies the chained calls that rows are built with, and
 * holds the slot and key item lists. Text goes through an index to a row of parameterTable(), and
 * describe builds on that lookup for constants. The index and the lists are built on first use and
 * then kept, so the references handed out stay valid.
 */
#include "model/ParameterDescriptor.h"
#include "model/Limits.h"
#include "model/NoteNames.h"
#include <unordered_map>

namespace tessilo
{
namespace
{
// Index into the table of every ID, built once.
const std::unordered_map<std::string, size_t>& indexById()
{
    static const auto index = []
    {
        std::unordered_map<std::string, size_t> m;
        const auto& table = parameterTable();
        // Positions are stored, and emplace keeps the first row if an ID occurs twice.
        for (size_t i = 0; i < table.size(); ++i)
            m.emplace (table[i].id.text, i);
        return m;
    }();
    return index;
}

juce::StringArray withSlots (juce::StringArray items)
{
    for (int i = 1; i <= slotCount; ++i)
        items.add ("Slot " + juce::String (i));
    return items;
}
} // namespace

ParameterDescriptor ParameterDescriptor::of (Engine e) const
{
    // Works on a copy, so the calls chain in any order and the source row stays unchanged.
    auto d = *this;
    d.engine = e;
    return d;
}

ParameterDescriptor ParameterDescriptor::mutating (float lowValue, float highValue) const
{
    auto d = *this;
    d.mutateLow = lowValue;
    d.mutateHigh = highValue;
    return d;
}

ParameterDescriptor ParameterDescriptor::lockedAt (int position) const
{
    auto d = *this;
    d.defaultLockPosition = position;
    return d;
}

ParameterDescriptor ParameterDescriptor::shows (const juce::String& labelText, const juce::String& tooltipText) const
{
    auto d = *this;
    d.label = labelText;
    d.tooltip = tooltipText;
    return d;
}

const ParameterDescriptor* findParameter (const juce::String& id)
{
    const auto& index = indexById();
    const auto it = index.find (id.toStdString());
    return it != index.end() ? &parameterTable()[it->second] : nullptr;
}

const ParameterDescriptor& describe (ParamId id)
{
    const auto* found = findParameter (id);
    jassert (found != nullptr); // only the table's own constants exist
    // Where jassert is compiled out, as in release builds, an unknown ID yields the first row.
    return found != nullptr ? *found : parameterTable().front();
}

const juce::StringArray& slotItems()
{
    static const auto items = withSlots ({});
    return items;
}

const juce::StringArray& topDogItems()
{
    static const auto items = withSlots ({ "None" });
    return items;
}

const juce::StringArray& keyItems()
{
    static const auto items = []
    {
        juce::StringArray texts { "Auto" };
        // Minor keys come first: A minor is 1 + 9 = 10 and C major 1 + 12 = 13. Stored indexes
        // rely on this order.
        for (const bool minor : { true, false })
            for (int tonic = 0; tonic < 12; ++tonic)
                texts.add (keyName (tonic, minor));
        return texts;
    }();
    return items;
}
} // namespace tessilo
