#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/MorphModes.h"
#include "engines/Sources.h"
#include "model/ParameterLayout.h"
#include <cmath>

namespace tessilo
{
namespace
{
enum MorphEnds { fadeEnds = 0, pingPongEnds = 1, loopEnds = 2 };

const char* const morphModeNames[] = { "Imprint", "Blend", "Gate", "Smear" };

/** The work buffer forwards, then backwards, in n samples. */
Buffer pingPong (const Buffer& work, int n)
{
    const int w = work.getNumSamples();
    Buffer out (2, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* in = work.getReadPointer (ch);
        float* dest = out.getWritePointer (ch);
        for (int j = 0; j < n; ++j)
            dest[j] = in[std::min (j < w ? j : n - j - 1, w - 1)];
    }
    return out;
}

/** The first n samples, with the eighth rendered past the end crossfaded (equal power) into the start. */
Buffer crossfadedLoop (const Buffer& work, int n)
{
    const int fade = n / 8;
    Buffer out (2, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* in = work.getReadPointer (ch);
        float* dest = out.getWritePointer (ch);
        std::copy (in, in + n, dest);
        for (int k = 0; k < fade; ++k)
        {
            const double angle = (double) k / fade * juce::MathConstants<double>::halfPi;
            dest[k] = (float) (std::cos (angle) * in[n + k] + std::sin (angle) * in[k]);
        }
    }
    return out;
}

juce::String sampleName (const RenderRequest& request, int slot)
{
    return request.slots[(size_t) slot] != nullptr ? request.slots[(size_t) slot]->name : juce::String();
}
} // namespace

RenderResult renderMorph (const RenderRequest& request)
{
    RenderResult result;
    const int slotA = request.choice ("morSourceA");
    const int slotB = request.choice ("morSourceB");
    auto a = slotAudio (request, slotA);
    auto b = slotAudio (request, slotB);
    if (a.getNumSamples() == 0 || b.getNumSamples() == 0)
    {
        result.error = "Morph needs samples in slots " + juce::String (slotA + 1) + " and " + juce::String (slotB + 1);
        return result;
    }

    const double sampleRate = request.sampleRate;
    const int mode = juce::jlimit (0, 3, request.choice ("morMode"));
    const int n = request.lengthSamples ("morLength");
    const int ends = juce::jlimit (0, 2, request.choice ("morEnds"));
    const int reverse = request.choice ("morReverse");
    const int w = ends == pingPongEnds ? (n + 1) / 2 : ends == loopEnds ? n + n / 8 : n;

    const float pitchA = request.param ("morPitchA");
    if (std::abs (pitchA) > 0.01f)
        a = resampleCubic (a, std::pow (2.0, pitchA / 12.0));
    if (reverse == 1 || reverse == 3)
        a.reverse (0, a.getNumSamples());
    if (reverse == 2 || reverse == 3)
        b.reverse (0, b.getNumSamples());
    a = tileToLength (a, w);
    b = tileToLength (b, w);

    const MorphShape shape { request.param ("morAmount"), request.param ("morSweep"), request.param ("morDetail") };
    Buffer out;
    switch (mode)
    {
        case 0:  out = morphImprint (a, b, shape, sampleRate); break;
        case 1:  out = morphBlend (a, b, shape); break;
        case 2:  out = morphGate (a, b, shape, sampleRate); break;
        default: out = morphSmear (a, b, shape, sampleRate); break;
    }
    if (juce::Thread::currentThreadShouldExit())
    {
        result.error = renderStoppedMessage();
        return result;
    }

    // Only faded ends let the reverb ring on past them; a loop or a ping-pong is cut from the work
    // buffer after the space.
    EngineFinish finish;
    finish.tone = request.param ("morTone");
    finish.space = request.param ("morSpace");
    finish.ringsOut = ends == fadeEnds && request.choice ("spaceTail") == 1;
    const float width = request.param ("morWidth");
    finish.afterTone = [width] (Buffer& audio) { applyWidth (audio, width); };
    const int fadeIn = (int) std::min (n / 25.0, 0.25 * sampleRate);
    finish.shapeEnds = [ends, fadeIn, n] (Buffer& audio)
    {
        if (ends == fadeEnds)
            applyFades (audio, fadeIn, n / 8);
        else
            audio = ends == pingPongEnds ? pingPong (audio, n) : crossfadedLoop (audio, n);
    };

    const auto& lengths = lengthItems();
    auto finished = finishTake (std::move (out), finish, sampleRate,
                                "Morph " + juce::String (morphModeNames[mode]) + " - " + sampleName (request, slotA)
                                    + " x " + sampleName (request, slotB) + " - "
                                    + lengths[juce::jlimit (0, 8, request.choice ("morLength"))]
                                    + (ends == pingPongEnds ? " ping-pong" : ends == loopEnds ? " loop" : ""));
    finished.loopable = ends != fadeEnds;
    return finished;
}
} // namespace tessilo
