#pragma once
// Loads the built Vantorel.vst3 bundle through JUCE's VST3 hosting, as a DAW's scanner does.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace host_test
{
/** The bundle under test, from VANTOREL_VST3_BUNDLE. */
inline juce::File bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VANTOREL_VST3_BUNDLE", {}));
}

/** Every plug-in class the bundle's factory describes. */
inline juce::OwnedArray<juce::PluginDescription> scan()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    return found;
}

/** A fresh instance of the bundle's instrument, prepared at rate and block size. */
inline std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
{
    auto found = scan();
    if (found.isEmpty())
        return {};
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (instance == nullptr)
        return {};
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (rate, block);
    instance->prepareToPlay (rate, block);
    return instance;
}

/** Largest absolute sample, or infinity if any sample is not finite. */
inline float peakOrInfinity (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float v = b.getSample (c, i);
            if (! std::isfinite (v))
                return std::numeric_limits<float>::infinity();
            peak = std::max (peak, std::abs (v));
        }
    return peak;
}
} // namespace host_test
