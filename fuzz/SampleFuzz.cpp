// Arbitrary bytes as an audio file of one format (the extension comes from the build), read the way
// a dropped file is. What must hold: a refused file gives exactly one of the three texts for its
// name; an accepted one is two channels of 64 frames or more, at most 60 s at its own positive rate,
// finite, not silent, with a 256-pair overview. Memory is bounded by libFuzzer's -rss_limit_mb.
#include "FuzzSupport.h"
#include <cmath>

#ifndef VANTOREL_FUZZ_EXTENSION
 #error "VANTOREL_FUZZ_EXTENSION names the format under test"
#endif

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseJuce();
    tessilo::formatManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using fuzz_support::fail;
    const auto file = fuzz_support::scratchFolder().getChildFile (juce::String ("input") + VANTOREL_FUZZ_EXTENSION);
    if (! file.replaceWithData (data, size))
        fail ("the input file written", file.getFullPathName());

    juce::String error;
    const auto sample = tessilo::loadSample (file, 60.0, error);
    const auto name = file.getFileName();

    if (sample == nullptr)
    {
        if (error != "Couldn't read " + name && error != name + " is too short" && error != name + " is silent")
            fail ("a refusal gives one of the three texts", error);
        return 0;
    }

    const auto& audio = sample->audio;
    const int frames = audio.getNumSamples();
    if (! error.isEmpty())
        fail ("no error text for an accepted file", error);
    if (audio.getNumChannels() != 2)
        fail ("two channels", juce::String (audio.getNumChannels()));
    if (! (sample->sampleRate > 0.0) || ! std::isfinite (sample->sampleRate))
        fail ("a positive finite sample rate", juce::String (sample->sampleRate));
    if (frames < 64 || (double) frames > std::trunc (60.0 * sample->sampleRate))
        fail ("64 frames to 60 s", juce::String (frames) + " frames at " + juce::String (sample->sampleRate));
    if (! fuzz_support::allFinite (audio))
        fail ("finite audio", name);
    if (audio.getMagnitude (0, frames) < 1.0e-5f)
        fail ("not silent", name);
    if (sample->overview.size() != 256)
        fail ("a 256-pair overview", juce::String ((int) sample->overview.size()));
    if (sample->name != file.getFileNameWithoutExtension() || sample->file != file)
        fail ("named after its file", sample->name);
    return 0;
}
