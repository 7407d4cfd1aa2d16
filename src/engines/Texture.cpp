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
        normalisePeakThenFade (audio, peak, fadeIn, fadeOut, parallelism);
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
    auto out = mode == TextureMode::grains   ? renderGrains (request, job, random)
               : mode == TextureMode::freeze ? renderFreeze (request, job, random)
                                             : renderStretch (request, job, random);

    if (juce::Thread::currentThreadShouldExit())
        return abandoned();

    request.reportProgress (0.8f);
    const float movement = request.param (ids::texMovement);
    auto finish = textureFinish (request, out.getNumSamples());
    if (movement > 0.01f)
        finish.sweepCutoff = movementCutoff (request, out.getNumSamples(), movement);
    return finishTake (std::move (out), finish, sr,
                       "Texture " + itemText (mode) + " - " + sourceNames (request, mask) + " - "
                           + itemText (request.choice<Length> (ids::texLength)));
}
} // namespace tessilo
