#include "engines/Texture.h"
#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/Sources.h"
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

/** Tone, space, and the attack and release fades over the take's peak-normalised sound. */
EngineFinish textureFinish (const RenderRequest& request, int n)
{
    const int fadeIn = (int) (request.param (ids::texAttack) * 0.5 * n);
    const int fadeOut = (int) (request.param (ids::texRelease) * 0.5 * n);
    constexpr float peak = 0.891f;

    EngineFinish finish;
    finish.parallelism = request.parallelism;
    finish.tone = request.param (ids::texTone);
    finish.space = request.param (ids::texSpace);
    finish.ringsOut = request.choice<SpaceTail> (ids::spaceTail) == SpaceTail::ringsOut;
    finish.shapeEnds = [fadeIn, fadeOut, parallelism = request.parallelism] (Buffer& audio)
    {
        normalisePeak (audio, peak, parallelism);
        applyFades (audio, fadeIn, fadeOut, parallelism);
    };
    return finish;
}
} // namespace

RenderResult renderTexture (const RenderRequest& request)
{
    RenderResult result;
    const int mask = request.choice (ids::texSources);
    const auto src = combineSources (request, mask, request.choice<TextureCombine> (ids::texCombine));
    if (src.getNumSamples() == 0)
    {
        result.error = missingSourcesMessage ("Texture", mask);
        return result;
    }

    const double sr = request.sampleRate;
    const auto mode = request.choice<TextureMode> (ids::texMode);
    const int n = request.lengthSamples (ids::texLength);
    const int sourceLength = src.getNumSamples();

    // Never narrower than 50 ms on each side of the centre.
    const TextureRegion region { request.param (ids::texPosition) * (sourceLength - 1.0),
                                 std::max (request.param (ids::texSpread) * sourceLength * 0.5, 0.05 * sr) };
    const TextureJob job { src, region,
                           harmonyVoices (request.choice<TextureHarmony> (ids::texHarmony), request.keyMinor, request.param (ids::texPitch),
                                          request.param (ids::texDetune)),
                           n };

    request.reportProgress (0.05f);
    juce::Random random ((juce::int64) request.seed);
    const auto label = "Texture " + itemText (mode) + " - " + sourceNames (request, mask) + " - "
                       + itemText (request.choice<Length> (ids::texLength));
    const float movement = request.param (ids::texMovement);
    const auto finishFor = [&] (int length)
    {
        auto finish = textureFinish (request, length);
        if (movement > 0.01f)
            finish.sweepCutoff = movementCutoff (request, length, movement);
        return finish;
    };

    // On the render's threads a spectral mode's width, movement, tone and space follow its
    // resynthesis chunk by chunk while later chunks are still being made.
    if (mode != TextureMode::grains && request.parallelism.threads >= 2
        && request.choice<SpaceTail> (ids::spaceTail) != SpaceTail::ringsOut)
    {
        const auto texture = mode == TextureMode::freeze ? freezeResynthesis (request, job, random)
                                                         : stretchResynthesis (request, job, random);
        auto& out = texture->resynthesis->output();
        auto finish = finishFor (out.getNumSamples());
        auto filter = sweepThenToneInChunks (out, FilterType::lowPass, sr, finish.sweepQ, finish.sweepCutoff, finish.tone,
                                             finish.parallelism);
        if (const float width = request.param (ids::texWidth); width < 0.999f)
            filter.stages.insert (filter.stages.begin(), [&out, width] (int from, int count)
            {
                float* channels[] = { out.getWritePointer (0), out.getWritePointer (1) };
                Buffer chunk (channels, 2, from, count);
                applyWidth (chunk, width);
            });
        applySpace (out, finish.space, sr, finish.room, finish.damping, finish.parallelism, filter, texture->resynthesis.get());
        if (juce::Thread::currentThreadShouldExit())
            return abandoned();
        request.reportProgress (0.8f);
        // What is left of the finishing: the ends.
        finish.withSpace = false;
        finish.tone = 0.0f;
        finish.sweepCutoff = {};
        return finishTake (std::move (out), finish, sr, label);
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
