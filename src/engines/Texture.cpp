#include "engines/Texture.h"
#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/Sources.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace tessilo
{
namespace
{
// Only a render whose plug-in is going away stops early; nobody collects this result.
RenderResult abandoned()
{
    RenderResult r;
    r.error = renderStoppedMessage();
    return r;
}

// The breathing low-pass's cutoff: open at the start of every 2-bar period, closed most in its middle.
std::function<double (double)> movementCutoff (const RenderRequest& request, int n, float movement)
{
    const double periods = n / (8.0 * 60.0 / request.bpm * request.sampleRate);
    return [=] (double p)
    {
        return 18000.0 * std::pow (2.0, -5.5 * movement * (0.5 - 0.5 * std::cos (textureCycle * periods * p)));
    };
}

/** Tone, space, and the attack and release fades over the take's peak-normalised sound; knownPeak,
    when given, holds the peak by the time the ends are shaped. */
EngineFinish textureFinish (const RenderRequest& request, int n, const float* knownPeak = nullptr)
{
    const int fadeIn = (int) (request.param (ids::texAttack) * 0.5 * n);
    const int fadeOut = (int) (request.param (ids::texRelease) * 0.5 * n);
    constexpr float peak = 0.891f;

    EngineFinish finish;
    finish.parallelism = request.parallelism;
    finish.tone = request.param (ids::texTone);
    finish.space = request.param (ids::texSpace);
    finish.ringsOut = request.choice<SpaceTail> (ids::spaceTail) == SpaceTail::ringsOut;
    finish.shapeEnds = [fadeIn, fadeOut, knownPeak, parallelism = request.parallelism] (Buffer& audio)
    {
        if (knownPeak != nullptr)
            normaliseKnownPeakThenFade (audio, peak, *knownPeak, fadeIn, fadeOut, parallelism);
        else
            normalisePeakThenFade (audio, peak, fadeIn, fadeOut, parallelism);
    };
    return finish;
}
} // namespace

RenderResult renderTexture (const RenderRequest& request)
{
    RenderResult result;
    const int mask = request.choice (ids::texSources);
    const auto mode = request.choice<TextureMode> (ids::texMode);
    // A spectral mode that the finishing follows reads only the sources' mono mix, and nothing else
    // keeps them: that mix is made without a stereo copy of them.
    const bool followed = mode != TextureMode::grains && request.choice<SpaceTail> (ids::spaceTail) != SpaceTail::ringsOut;
    const auto combine = request.choice<TextureCombine> (ids::texCombine);
    auto src = followed ? combineSourcesInMono (request, mask, combine) : combineSources (request, mask, combine);
    if (src.getNumSamples() == 0)
    {
        result.error = missingSourcesMessage ("Texture", mask);
        return result;
    }

    const double sr = request.sampleRate;
    const int n = request.lengthSamples (ids::texLength);
    const int sourceLength = src.getNumSamples();

    // Never narrower than 50 ms on each side of the centre.
    const TextureRegion region { request.param (ids::texPosition) * (sourceLength - 1.0),
                                 std::max (request.param (ids::texSpread) * sourceLength * 0.5, 0.05 * sr) };
    const TextureJob job { src, region,
                           harmonyVoices (request.choice<TextureHarmony> (ids::texHarmony), request.keyMinor, request.param (ids::texPitch),
                                          request.param (ids::texDetune)),
                           n, followed };

    request.reportProgress (0.05f);
    juce::Random random ((juce::int64) request.seed);
    const auto label = "Texture " + itemText (mode) + " - " + sourceNames (request, mask) + " - "
                       + itemText (request.choice<Length> (ids::texLength));
    const float movement = request.param (ids::texMovement);
    const auto finishFor = [&] (int length, const float* knownPeak = nullptr)
    {
        auto finish = textureFinish (request, length, knownPeak);
        if (movement > 0.01f)
            finish.sweepCutoff = movementCutoff (request, length, movement);
        return finish;
    };

    // A spectral mode's width, movement, tone and space run chunk by chunk; on the render's threads
    // they follow its resynthesis while later chunks are still being made. The peak the ends are
    // normalised to is read from each chunk as the reverb finishes it.
    if (followed)
    {
        auto resynthesis = mode == TextureMode::freeze ? freezeResynthesis (request, job, random)
                                                       : stretchResynthesis (request, job, random);
        // The mono mix it reads goes with its scratch.
        resynthesis->keepUntilDone (std::move (src));
        auto& out = resynthesis->output();
        float peak = 0.0f;
        auto finish = finishFor (out.getNumSamples(), &peak);
        auto filter = sweepThenToneInChunks (out, FilterType::lowPass, sr, finish.sweepQ, finish.sweepCutoff, finish.tone,
                                             finish.parallelism);
        if (const float width = request.param (ids::texWidth); width < 0.999f)
            filter.stages.insert (filter.stages.begin(), [channels = std::array<float*, 2> { out.getWritePointer (0), out.getWritePointer (1) },
                                                          width] (int from, int count)
            {
                Buffer chunk (channels.data(), 2, from, count);
                applyWidth (chunk, width);
            });
        filter.after.push_back ([&out, &peak] (int from, int count)
        {
            for (int c = 0; c < out.getNumChannels(); ++c)
                peak = juce::jmax (peak, peakOf (out.getReadPointer (c) + from, count));
        });
        applySpace (out, finish.space, sr, finish.room, finish.damping, finish.parallelism, filter, resynthesis.get());
        // The resynthesis and the filters go at once, while the render's helpers are still awake:
        // a little later, unmapping their memory costs a millisecond or two more.
        Buffer take (std::move (out));
        resynthesis.reset();
        filter = {};
        if (juce::Thread::currentThreadShouldExit())
            return abandoned();
        request.reportProgress (0.8f);
        // What is left of the finishing: the ends.
        finish.withSpace = false;
        finish.tone = 0.0f;
        finish.sweepCutoff = {};
        return finishTake (std::move (take), finish, sr, label);
    }

    auto out = mode == TextureMode::grains   ? renderGrains (request, job, random)
               : mode == TextureMode::freeze ? renderFreeze (request, job, random)
                                             : renderStretch (request, job, random);

    if (juce::Thread::currentThreadShouldExit())
        return abandoned();

    request.reportProgress (0.8f);
    const auto finish = finishFor (out.getNumSamples());
    return finishTake (std::move (out), finish, sr, label);
}
} // namespace tessilo
