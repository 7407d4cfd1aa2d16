#include "engines/RenderRequest.h"
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
float RenderRequest::param (ParamId id) const
{
    const auto it = params.find (id);
    return it != params.end() ? it->second : describe (id).defaultValue;
}

int RenderRequest::choice (ParamId id) const
{
    return (int) std::round (param (id)); // std::round takes halves away from zero
}

int RenderRequest::lengthSamples (ParamId id) const
{
    const int beats = lengthBeats (choice<Length> (id));
    return (int) std::round (beats * 60.0 / bpm * sampleRate);
}

void RenderRequest::reportProgress (float fraction) const
{
    if (progress == nullptr)
        return;
    fraction = juce::jlimit (0.0f, 1.0f, fraction);
    auto shown = progress->load (std::memory_order_relaxed);
    while (fraction > shown && ! progress->compare_exchange_weak (shown, fraction, std::memory_order_relaxed))
    {
    }
}

int RenderRequest::topDogSlot() const
{
    const int dog = choice (ids::topDog);
    return dog >= 1 && dog <= slotCount && slots[(size_t) dog - 1] != nullptr ? dog - 1 : -1;
}

juce::AudioBuffer<float> RenderRequest::slotAudio (int index) const
{
    if (index < 0 || index >= slotCount || slots[(size_t) index] == nullptr)
        return {};
    if (const auto* loaded = slotAudioAsLoaded (index))
        return *loaded;

    const auto& sample = *slots[(size_t) index];
    const float pitch = param (ids::slotPitch (index + 1));
    double step = sample.sampleRate / sampleRate;
    if (std::abs (pitch) >= 0.01f)
        step *= std::pow (2.0, pitch / 12.0);
    return resample (sample.audio, step);
}

const juce::AudioBuffer<float>* RenderRequest::slotAudioAsLoaded (int index) const
{
    if (index < 0 || index >= slotCount || slots[(size_t) index] == nullptr)
        return nullptr;
    const auto& sample = *slots[(size_t) index];
    const bool asLoaded = std::abs (param (ids::slotPitch (index + 1))) < 0.01f && std::abs (sample.sampleRate - sampleRate) < 0.5;
    return asLoaded ? &sample.audio : nullptr;
}
} // namespace tessilo
