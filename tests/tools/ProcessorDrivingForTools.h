#pragma once
// A processor set up for a quick real take, for the renderer's tests.
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace tools_driving
{
inline void setPlain (tessilo::TessiloProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Arp over low.wav and high.wav (folder), one bar, drive and echo away from their defaults. */
inline void prepareArp (tessilo::TessiloProcessor& p, const juce::File& folder)
{
    for (auto [slot, name, hz] : { std::tuple { 0, "low.wav", 220.0 }, { 1, "high.wav", 330.0 } })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (testing_support::writeWav (file, testing_support::sine (hz, 44100.0, 44100, 0.5f), 44100.0));
        ASSERT_TRUE (p.loadIntoSlot (slot, file));
    }
    setPlain (p, "engine", 4.0f);
    setPlain (p, "arpSources", 3.0f);
    setPlain (p, "arpLength", 2.0f);
    setPlain (p, "arpEcho", 0.45f);
    setPlain (p, "slotPitch2", 7.0f);
}
} // namespace tools_driving
