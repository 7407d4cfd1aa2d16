#pragma once
// What the texts call the program the plug-in runs in: the host's own name where JUCE knows it.
#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>

namespace tessilo
{
/** The name for a host of this type loaded through this wrapper; "your DAW" when unknown or standalone. */
juce::String hostNameFor (juce::PluginHostType::HostType type, juce::AudioProcessor::WrapperType wrapper);

/** The running host's name for texts, detected once (or the simulated host's). */
juce::String hostName();

/** Tests: answer as if running in this host through this wrapper; nullopt detects the real one again. */
void simulateHostForTesting (std::optional<juce::PluginHostType::HostType> type,
                             juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3);

/** A text written for no host in particular (naming "your DAW"), naming the running host instead. */
juce::String namingTheHost (const juce::String& text);

/** The status after a render: "Rendered LABEL. Drag it into HOST, or play note 60." */
juce::String renderedText (const juce::String& label, const juce::String& host);
} // namespace tessilo
