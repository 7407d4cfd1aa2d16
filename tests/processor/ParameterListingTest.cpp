// The whole parameter set as the host sees it, line by line against a listing recorded before the
// parameters were described in one table: kind, range, step, default and the value texts.
#include "processor/TessiloProcessor.h"
#include "model/ParameterLayout.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <iostream>

namespace
{
juce::String number (float v) { return juce::String (v, 6); }

// Choices list their items; numbers show their texts at the ends, the default and a quarter in.
juce::String describe (juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    juce::String kind = dynamic_cast<juce::AudioParameterChoice*> (&p) ? "choice"
                        : dynamic_cast<juce::AudioParameterInt*> (&p) ? "int"
                                                                       : "float";
    auto line = p.getParameterID() + "|" + p.getName (100) + "|" + kind + "|" + number (range.start) + "|"
                + number (range.end) + "|" + number (range.interval) + "|" + number (p.convertFrom0to1 (p.getDefaultValue()))
                + "|";
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p))
        return line + choice->choices.joinIntoString (";");
    juce::StringArray texts;
    for (float at : { 0.0f, 0.25f, p.getDefaultValue(), 1.0f })
        texts.add (p.getText (at, 100));
    return line + texts.joinIntoString (";");
}

const char* const recorded[] = {
#include "ParameterListing.inc"
};

TEST (ParameterListing, HostLayoutMatchesTheRecordedListing)
{
    tessilo::TessiloProcessor processor;
    const auto& all = processor.getParameters();
    const bool print = std::getenv ("VANTOREL_PRINT_PARAMETER_LISTING") != nullptr;
    if (print)
        for (auto* p : all)
            std::cout << "    \"" << describe (*dynamic_cast<juce::RangedAudioParameter*> (p)) << "\",\n";

    ASSERT_EQ ((size_t) all.size(), std::size (recorded));
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ (describe (*dynamic_cast<juce::RangedAudioParameter*> (all[i])), juce::String (recorded[i]))
            << "parameter " << i;
}

TEST (ParameterListing, DefaultsWithoutAProcessorAreAFreshInstancesValues)
{
    tessilo::TessiloProcessor processor;
    const auto defaults = tessilo::defaultParameterValues();
    ASSERT_EQ (defaults.size(), 108u);
    for (auto* p : processor.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto it = defaults.find (ranged.getParameterID());
        ASSERT_NE (it, defaults.end()) << ranged.getParameterID();
        EXPECT_EQ (it->second, ranged.convertFrom0to1 (ranged.getValue())) << ranged.getParameterID();
    }
}
} // namespace
