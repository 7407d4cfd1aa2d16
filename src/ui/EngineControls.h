#pragma once
// The five engine pages: their controls, help texts by mode and the rules that grey unused dials.
#include "ui/EnginePanel.h"
#include <memory>
#include <vector>

namespace tessilo
{
/** Everything one engine page is built from. */
struct EngineControls
{
    juce::String title;
    std::vector<TopRowSpec> topRow;
    std::vector<DialSpec> dials;
};

/** The controls of engine 0-4 (Texture, Morph, Impact, Slicer, Arp; other values give Texture). */
EngineControls engineControls (int engine);

/** The help text for the engine's current mode. */
juce::String engineHelpText (int engine, const juce::AudioProcessorValueTreeState& state);

/** Whether a control of the engine does anything in the current mode. */
bool isEngineControlEnabled (int engine, const juce::String& id, const juce::AudioProcessorValueTreeState& state);

/** A ready panel for engine 0-4 with its help text and enable rule bound to the state. */
std::unique_ptr<EnginePanel> makeEnginePanel (int engine, juce::AudioProcessorValueTreeState& state,
                                              const LockFunctions& locks);
} // namespace tessilo
