#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/MorphModes.h"
#include "engines/Sources.h"
#include <cmath>

namespace tessilo
{
namespace
{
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

/** How alike the eighth past the end and the start are: their correlation over both channels, 0..1. */
double seamCorrelation (const Buffer& work, int n, int fade)
{
    double cross = 0.0, past = 0.0, start = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* in = work.getReadPointer (ch);
        for (int k = 0; k < fade; ++k)
        {
            cross += (double) in[n + k] * in[k];
            past += (double) in[n + k] * in[n + k];
            start += (double) in[k] * in[k];
        }
    }
    return past > 0.0 && start > 0.0 ? juce::jlimit (0.0, 1.0, cross / std::sqrt (past * start)) : 0.0;
}

/** Cuts the work buffer to its first n samples, with the eighth rendered past the end crossfaded into
    the start: equal power for unrelated material, tending to equal gain as the two are alike (tiling
    often makes them the same), so the level holds through the crossfade. */
void cutToCrossfadedLoop (Buffer& work, int n)
{
    const int fade = n / 8;
    const double rho = seamCorrelation (work, n, fade);
    for (int ch = 0; ch < 2; ++ch)
    {
        // In place: sample k is written from itself and from n + k, which no write reaches.
        const float* in = work.getReadPointer (ch);
        float* dest = work.getWritePointer (ch);
        for (int k = 0; k < fade; ++k)
        {
            const double angle = (double) k / fade * juce::MathConstants<double>::halfPi;
            const double c = std::cos (angle), s = std::sin (angle);
            // c^2 + s^2 + 2 rho c s is the crossfade's power for material correlated by rho.
            const double norm = rho > 0.0 ? std::sqrt (1.0 + 2.0 * rho * c * s) : 1.0;
            dest[k] = (float) ((c * in[n + k] + s * in[k]) / norm);
        }
    }
    work.setSize (2, n, true, false, true);
}

juce::String sampleName (const RenderRequest& request, int slot)
{
    return request.slots[(size_t) slot] != nullptr ? request.slots[(size_t) slot]->name : juce::String();
}
} // namespace

RenderResult renderMorph (const RenderRequest& request)
{
    RenderResult result;
    const int slotA = request.choice (ids::morSourceA);
    const int slotB = request.choice (ids::morSourceB);
    auto a = slotAudio (request, slotA);
    auto b = slotAudio (request, slotB);
    if (a.getNumSamples() == 0 || b.getNumSamples() == 0)
    {
        result.error = "Morph needs samples in slots " + juce::String (slotA + 1) + " and " + juce::String (slotB + 1);
        return result;
    }

    const double sampleRate = request.sampleRate;
    const auto mode = request.choice<MorphMode> (ids::morMode);
    const int n = request.lengthSamples (ids::morLength);
    const auto ends = request.choice<MorphEnds> (ids::morEnds);
    const auto reverse = request.choice<MorphReverse> (ids::morReverse);
    const int w = ends == MorphEnds::pingPong ? (n + 1) / 2 : ends == MorphEnds::loop ? n + n / 8 : n;

    const float pitchA = request.param (ids::morPitchA);
    if (std::abs (pitchA) > 0.01f)
        a = resample (a, std::pow (2.0, pitchA / 12.0));
    if (reverse == MorphReverse::reverseA || reverse == MorphReverse::both)
        a.reverse (0, a.getNumSamples());
    if (reverse == MorphReverse::reverseB || reverse == MorphReverse::both)
        b.reverse (0, b.getNumSamples());
    a = tileToLength (a, w);
    b = tileToLength (b, w);

    request.reportProgress (0.1f);
    const MorphShape shape { request.param (ids::morAmount), request.param (ids::morSweep), request.param (ids::morDetail) };
    Buffer out;
    switch (mode)
    {
        case MorphMode::imprint: out = morphImprint (a, b, shape, sampleRate, ends == MorphEnds::pingPong); break;
        case MorphMode::blend:   out = morphBlend (a, b, shape); break;
        case MorphMode::gate:    out = morphGate (std::move (a), std::move (b), shape, sampleRate); break;
        case MorphMode::smear:   out = morphSmear (a, b, shape, sampleRate); break;
    }
    a = Buffer(); // the tiled sources are done with: freed before the finishing chain
    b = Buffer();
    if (juce::Thread::currentThreadShouldExit())
    {
        result.error = renderStoppedMessage();
        return result;
    }

    request.reportProgress (0.8f);
    // Only faded ends let the reverb ring on past them; a loop or a ping-pong is cut from the work
    // buffer after the space.
    EngineFinish finish;
    finish.parallelism = request.parallelism;
    finish.tone = request.param (ids::morTone);
    finish.space = request.param (ids::morSpace);
    finish.ringsOut = ends == MorphEnds::fade && request.choice<SpaceTail> (ids::spaceTail) == SpaceTail::ringsOut;
    const float width = request.param (ids::morWidth);
    finish.afterTone = [width] (Buffer& audio) { applyWidth (audio, width); };
    const int fadeIn = (int) std::min (n / 25.0, 0.25 * sampleRate);
    finish.shapeEnds = [ends, fadeIn, n] (Buffer& audio)
    {
        if (ends == MorphEnds::fade)
            applyFades (audio, fadeIn, n / 8);
        else if (ends == MorphEnds::pingPong)
            audio = pingPong (audio, n);
        else
            cutToCrossfadedLoop (audio, n);
    };

    auto finished = finishTake (std::move (out), finish, sampleRate,
                                "Morph " + itemText (mode) + " - " + sampleName (request, slotA) + " x "
                                    + sampleName (request, slotB) + " - " + itemText (request.choice<Length> (ids::morLength))
                                    + (ends == MorphEnds::pingPong ? " ping-pong" : ends == MorphEnds::loop ? " loop" : ""));
    finished.loopable = ends != MorphEnds::fade;
    return finished;
}
} // namespace tessilo
