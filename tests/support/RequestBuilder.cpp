#include "RequestBuilder.h"
#include "core/ParameterLayout.h"

namespace testing_support
{
namespace
{
// The value-tree state needs a processor to own its parameters; this one does nothing else.
struct ParameterHolder final : juce::AudioProcessor
{
    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "ParameterHolder"; }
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

std::map<juce::String, float> makeDefaultParams()
{
    ParameterHolder holder;
    juce::AudioProcessorValueTreeState state (holder, nullptr, "Test", tessilo::createParameterLayout());
    std::map<juce::String, float> params;
    for (auto* p : holder.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            params[ranged->paramID] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    return params;
}
} // namespace

tessilo::RenderRequest defaultRequest (double sampleRate, double bpm)
{
    static const auto defaults = makeDefaultParams();
    tessilo::RenderRequest request;
    request.params = defaults;
    request.sampleRate = sampleRate;
    request.bpm = bpm;
    request.keyTonic = 9;
    request.keyMinor = true;
    request.seed = 1;
    return request;
}

tessilo::SamplePtr makeSample (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& name,
                               bool tonal, int note)
{
    auto sample = std::make_shared<tessilo::Sample>();
    sample->name = name;
    sample->sampleRate = sampleRate;
    sample->tonal = tonal;
    sample->note = note;
    sample->audio.setSize (2, audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        sample->audio.copyFrom (c, 0, audio, juce::jmin (c, audio.getNumChannels() - 1), 0, audio.getNumSamples());
    return sample;
}

void putInSlot (tessilo::RenderRequest& request, int index, tessilo::SamplePtr sample)
{
    request.slots[(size_t) index] = std::move (sample);
}
} // namespace testing_support
