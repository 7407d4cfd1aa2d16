#include "RequestBuilder.h"
#include "core/ParameterLayout.h"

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

#include "render/RenderThread.h"
#include <cstdio>

namespace testing_support
{
tessilo::RenderResult renderFinished (const tessilo::RenderRequest& request)
{
    auto result = tessilo::dispatchEngine (request);
    if (result.error.isEmpty())
        tessilo::finishRender (result, request);
    return result;
}

void reportFigure (const char* fault, const std::string& name, double figure, const char* unit, const char* goal)
{
    std::printf ("[figure] %s | %s | %.3f %s | goal %s\n", fault, name.c_str(), figure, unit, goal);
}
} // namespace testing_support
