#include "processor/HostName.h"

namespace tessilo
{
namespace
{
struct SimulatedHost
{
    juce::PluginHostType::HostType type;
    juce::AudioProcessor::WrapperType wrapper;
};

std::optional<SimulatedHost>& simulated()
{
    static std::optional<SimulatedHost> host;
    return host;
}
} // namespace

juce::String hostNameFor (juce::PluginHostType::HostType type, juce::AudioProcessor::WrapperType wrapper)
{
    if (type == juce::PluginHostType::UnknownHost || wrapper == juce::AudioProcessor::wrapperType_Standalone)
        return "your DAW";
    juce::PluginHostType host;
    host.type = type;
    return host.getHostDescription();
}

juce::String hostName()
{
    if (const auto& host = simulated())
        return hostNameFor (host->type, host->wrapper);
    // The host's executable does not change while the plug-in is loaded.
    static const auto detected = juce::PluginHostType().type;
    return hostNameFor (detected, juce::PluginHostType::getPluginLoadedAs());
}

void simulateHostForTesting (std::optional<juce::PluginHostType::HostType> type,
                             juce::AudioProcessor::WrapperType wrapper)
{
    simulated() = type ? std::optional<SimulatedHost> (SimulatedHost { *type, wrapper }) : std::nullopt;
}

juce::String namingTheHost (const juce::String& text)
{
    return text.replace ("your DAW", hostName());
}

juce::String renderedText (const juce::String& label, const juce::String& host)
{
    return "Rendered " + label + ". Drag it into " + host + ", or play note 60.";
}
} // namespace tessilo
