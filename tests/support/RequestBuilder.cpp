#include "RequestBuilder.h"
#include "model/ParameterLayout.h"

namespace testing_support
{

tessilo::RenderRequest defaultRequest (double sampleRate, double bpm)
{
    static const auto defaults = tessilo::defaultParameterValues();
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

