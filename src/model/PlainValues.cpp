/*
 * Builds one table of parameter ranges, defaults and choice counts, and uses it to work out which
 * value a parameter ends up holding. readRanges puts the layout on a throwaway processor and
 * copies the figures out; parameterRanges keeps that map for the rest of the run; heldPlainValue
 * looks an ID up there and replays the conversions.
 */
#include "model/PlainValues.h"
#include "model/ParameterLayout.h"

namespace tessilo
{
namespace
{
// A layout's parameters can only be read once a processor owns them; this one does nothing else.
struct LayoutHolder final : juce::AudioProcessor
{
    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

std::map<juce::String, PlainRange> readRanges()
{
    // Declared before state, which keeps a reference to it, so it is also destroyed after it.
    LayoutHolder holder;
    juce::AudioProcessorValueTreeState state (holder, nullptr, "Ranges", createParameterLayout());
    std::map<juce::String, PlainRange> ranges;
    for (auto* p : holder.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            // getDefaultValue is in 0..1, so it is converted to plain units: 0.25 on a linear 0 to
            // 200 range becomes 50.
            ranges[ranged->paramID] = { ranged->getNormalisableRange(),
                                        ranged->convertFrom0to1 (ranged->getDefaultValue()),
                                        choice != nullptr ? choice->choices.size() : 0 };
        }
    return ranges;
}
} // namespace

const std::map<juce::String, PlainRange>& parameterRanges()
{
    // Filled on the first call, which C++ makes thread-safe; later calls return the same map.
    static const auto ranges = readRanges();
    return ranges;
}

float heldPlainValue (const juce::String& id, float plain)
{
    const auto it = parameterRanges().find (id);
    if (it == parameterRanges().end())
        return plain;
    const auto& r = it->second.range;
    // RangedAudioParameter's own conversions: snap before going to 0..1, clamp and snap coming back.
    const auto to01 = [&r] (float v) { return r.convertTo0to1 (r.snapToLegalValue (v)); };
    const auto from01 = [&r] (float n) { return r.snapToLegalValue (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, n))); };
    // With range 0 to 10 and interval 1, 3.6 snaps to 4, travels as 0.4 and returns as 4, while
    // 12.4 ends at 10. The second trip starts from that stored value.
    const float stored = from01 (to01 (plain));
    return from01 (to01 (stored));
}
} // namespace tessilo
