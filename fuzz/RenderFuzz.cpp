// A render request with random parameter values, seed, tempo, rate, key and fixture samples, through
// the engine the request names and the common finishing. What must hold for every request:
// - the engine either refuses with one of its own messages or returns two channels;
// - the length is the one the settings imply (exactly the chosen length unless a reverb or echo
//   tail rings out, and then at most 12 s of reverb plus six echo delays longer);
// - the finished take is finite and peaks at 0.891 (less only when its peak fell in an edge fade or
//   its true peak was brought to 0 dBTP),
//   or the finishing refused it as silent, and then it really was silent.
// Time and memory are bounded by libFuzzer's -timeout and -rss_limit_mb (scripts/fuzz.sh).
#include "FuzzSupport.h"
#include "dsp/DspToolkit.h"
#include "render/RenderThread.h"
#include <fuzzer/FuzzedDataProvider.h>
#include <cmath>

namespace
{
using fuzz_support::fail;

namespace ids = tessilo::ids;
const tessilo::ParamId lengthIds[] = { ids::texLength, ids::morLength, ids::impLength, ids::slcLength,
                                       ids::arpLength };
const juce::String silentText = "That came out silent. Try another position or source.";

/** Renders stay short so that one run is quick: the longest length choice under about 2 s. */
void capLength (tessilo::RenderRequest& request, tessilo::ParamId lengthId)
{
    while (request.choice (lengthId) > 0 && request.lengthSamples (lengthId) > (int) (2.0 * request.sampleRate))
        request.params[lengthId] = (float) (request.choice (lengthId) - 1);
}

bool isEngineRefusal (const juce::String& error)
{
    return error.contains (" needs a sample in slot") // Texture, Impact, Slicer, Arp
        || error.startsWith ("Morph needs samples in slots ")
        || error == "The Slicer couldn't find anything to slice: the samples are silent";
}

juce::String describe (const tessilo::RenderRequest& r)
{
    juce::String s;
    s << "engine " << r.engine << ", rate " << r.sampleRate << ", bpm " << r.bpm << ", seed " << (juce::int64) r.seed << "\n";
    for (const auto& [id, value] : r.params)
        s << id << "=" << value << " ";
    s << "\nslots:";
    for (auto& slot : r.slots)
        s << " " << (slot != nullptr ? slot->name : juce::String ("-"));
    return s;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseJuce();
    fuzz_support::parameterList();
    fuzz_support::fixtureSamples();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    tessilo::RenderRequest request;

    for (auto* p : fuzz_support::parameterList())
        request.params[p->getParameterID()] = p->convertFrom0to1 (in.ConsumeProbability<float>());

    request.engine = in.ConsumeIntegralInRange (0, 4);
    request.params[ids::engine] = (float) request.engine;
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0 };
    request.sampleRate = rates[in.ConsumeIntegralInRange (0, 3)];
    request.bpm = in.ConsumeFloatingPointInRange (20.5, 300.0);
    request.keyTonic = in.ConsumeIntegralInRange (0, 11);
    request.keyMinor = in.ConsumeBool();
    request.seed = in.ConsumeIntegral<juce::uint64>();

    const auto& fixtures = fuzz_support::fixtureSamples();
    for (auto& slot : request.slots)
    {
        const int pick = in.ConsumeIntegralInRange (-1, (int) fixtures.size() - 1);
        slot = pick >= 0 ? fixtures[(size_t) pick] : nullptr;
    }

    const auto lengthId = lengthIds[request.engine];
    capLength (request, lengthId);

    auto result = tessilo::dispatchEngine (request);
    if (result.error.isNotEmpty())
    {
        if (! isEngineRefusal (result.error))
            fail ("an engine refuses only with its own messages", result.error + "\n" + describe (request));
        return 0;
    }

    if (result.audio.getNumChannels() != 2)
        fail ("two channels", juce::String (result.audio.getNumChannels()) + "\n" + describe (request));
    if (result.label.isEmpty() || result.label.containsAnyOf ("\r\n"))
        fail ("a one-line label", result.label + "\n" + describe (request));

    // Length: exact without a ringing tail; otherwise bounded by the reverb's 12 s and Arp's echo.
    const int n = request.lengthSamples (lengthId);
    const int frames = result.audio.getNumSamples();
    // Morph's loops and ping-pongs ignore a ringing tail.
    const bool morphLoops = request.engine == 1
                            && request.choice<tessilo::MorphEnds> (ids::morEnds) != tessilo::MorphEnds::fade;
    const bool ringsOut = ! morphLoops
                          && request.choice<tessilo::SpaceTail> (ids::spaceTail) == tessilo::SpaceTail::ringsOut;
    if (! ringsOut)
    {
        if (frames != n)
            fail ("the chosen length exactly", juce::String (frames) + " frames for " + juce::String (n) + "\n" + describe (request));
    }
    else
    {
        const double beat = 60.0 / request.bpm * request.sampleRate;
        const int echo = request.engine == 4 ? 6 * (int) std::lround (0.75 * beat) : 0;
        const int longest = n + echo + (int) (12.0 * request.sampleRate);
        if (frames < n || frames > longest)
            fail ("the chosen length plus at most the tails", juce::String (frames) + " frames for " + juce::String (n)
                                                                   + " (at most " + juce::String (longest) + ")\n" + describe (request));
    }

    // What the finishing starts from, with non-finite samples already counted as 0.
    auto before = result.audio;
    for (int c = 0; c < before.getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (before.getSample (c, i)))
                before.setSample (c, i, 0.0f);
    const float rawPeak = fuzz_support::peakAndIndex (before).first;

    tessilo::finishRender (result, request);
    if (result.error.isNotEmpty())
    {
        if (result.error != silentText || rawPeak >= 0.00001f)
            fail ("only a silent result is refused, with the silent text",
                  result.error + " (peak " + juce::String (rawPeak, 9) + ")\n" + describe (request));
        return 0;
    }
    if (result.audio.getNumSamples() != frames)
        fail ("finishing keeps the length", describe (request));
    if (! fuzz_support::allFinite (result.audio))
        fail ("a finite take", describe (request));

    const auto [peak, index] = fuzz_support::peakAndIndex (result.audio);
    const int fade = result.loopable ? 0 : (int) (request.sampleRate * 0.002);
    // The peak is set before the edge fades, on the high-passed take, so a peak that fell in a fade
    // shows as that fade's sample divided by its gain (sin ramps; the first and last samples, gain 0,
    // are left out).
    float peakBeforeFades = peak;
    for (int c = 0; c < result.audio.getNumChannels(); ++c)
        for (int j = 1; j < std::min (fade, frames); ++j)
        {
            const double gain = std::sin (j * (juce::MathConstants<double>::halfPi / fade));
            if (gain > 1.0e-3)
            {
                peakBeforeFades = std::max (peakBeforeFades, (float) (std::abs (result.audio.getSample (c, j)) / gain));
                peakBeforeFades = std::max (peakBeforeFades, (float) (std::abs (result.audio.getSample (c, frames - 1 - j)) / gain));
            }
        }
    // Below 0.891 only where the fades took the peak, or where the take was brought to 0 dBTP
    // because its true peak would have gone over.
    const float truePeak = tessilo::truePeakLevel (result.audio, result.loopable);
    const bool atZeroDbtp = std::abs (truePeak - 1.0f) < 1.0e-3f;
    const bool peakInFade = std::abs (peakBeforeFades - 0.891f) < 1.0e-3f;
    if (peak > 0.891f + 1.0e-6f || (! peakInFade && ! atZeroDbtp && std::abs (peak - 0.891f) > 1.0e-6f))
        fail ("a take peaking at 0.891, or at 0 dBTP",
              juce::String (peak, 9) + " (true peak " + juce::String (truePeak, 9) + ", before the fades "
                  + juce::String (peakBeforeFades, 9) + ", peak index " + juce::String (index) + " of "
                  + juce::String (frames) + ")\n" + describe (request));
    return 0;
}
