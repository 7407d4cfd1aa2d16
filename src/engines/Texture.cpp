#include "engines/Texture.h"
#include "model/ParameterLayout.h"
#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/Sources.h"
#include <cmath>

namespace tessilo
{
namespace
{
const char* const modeNames[] = { "Grains", "Freeze", "Stretch" };

// Only a render whose plug-in is going away stops early; nobody collects this result.
RenderResult abandoned()
{
    RenderResult r;
    r.error = renderStoppedMessage();
    return r;
}

// The breathing low-pass: open at the start of every 2-bar period, closed most in its middle.
void applyMovement (Buffer& out, const RenderRequest& request, float movement)
{
    const double periods = out.getNumSamples() / (8.0 * 60.0 / request.bpm * request.sampleRate);
    applySweepFilter (out, FilterType::lowPass, request.sampleRate, 0.9f, [=] (double p)
    {
        return 18000.0 * std::pow (2.0, -5.5 * movement * (0.5 - 0.5 * std::cos (textureCycle * periods * p)));
    });
}

/** Tone, space, and the attack and release fades over the take's peak-normalised sound. */
EngineFinish textureFinish (const RenderRequest& request, int n)
{
    const int fadeIn = (int) (request.param ("texAttack") * 0.5 * n);
    const int fadeOut = (int) (request.param ("texRelease") * 0.5 * n);
    constexpr float peak = 0.891f;

    EngineFinish finish;
    finish.tone = request.param ("texTone");
    finish.space = request.param ("texSpace");
    finish.ringsOut = request.choice ("spaceTail") == 1;
    finish.shapeEnds = [fadeIn, fadeOut] (Buffer& audio)
    {
        normalisePeak (audio, peak);
        applyFades (audio, fadeIn, fadeOut);
    };
    return finish;
}
} // namespace

RenderResult renderTexture (const RenderRequest& request)
{
    RenderResult result;
    const int mask = request.choice ("texSources");
    const auto src = combineSources (request, mask, request.choice ("texCombine"));
    if (src.getNumSamples() == 0)
    {
        result.error = missingSourcesMessage ("Texture", mask);
        return result;
    }

    const double sr = request.sampleRate;
    const int mode = juce::jlimit (0, 2, request.choice ("texMode"));
    const int n = request.lengthSamples ("texLength");
    const int sourceLength = src.getNumSamples();

    // Never narrower than 50 ms on each side of the centre.
    const TextureRegion region { request.param ("texPosition") * (sourceLength - 1.0),
                                 std::max (request.param ("texSpread") * sourceLength * 0.5, 0.05 * sr) };
    const TextureJob job { src, region,
                           harmonyVoices (request.choice ("texHarmony"), request.keyMinor, request.param ("texPitch"),
                                          request.param ("texDetune")),
                           n };

    juce::Random random ((juce::int64) request.seed);
    auto out = mode == 0   ? renderGrains (request, job, random)
               : mode == 1 ? renderFreeze (request, job, random)
                           : renderStretch (request, job, random);

    if (juce::Thread::currentThreadShouldExit())
        return abandoned();

    const float movement = request.param ("texMovement");
    if (movement > 0.01f)
        applyMovement (out, request, movement);
    const auto finish = textureFinish (request, out.getNumSamples());
    return finishTake (std::move (out), finish, sr,
                       juce::String ("Texture ") + modeNames[mode] + " - " + sourceNames (request, mask) + " - "
                           + lengthItems()[juce::jlimit (0, 8, request.choice ("texLength"))]);
}
} // namespace tessilo
