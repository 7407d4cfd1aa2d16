#pragma once
// The ending every engine shares: tone, space with or without its tail, the stop check and the label.
#include "engines/RenderRequest.h"
#include "dsp/DspToolkit.h"
#include <functional>

namespace tessilo
{
/** How an engine finishes its take after making the dry sound. */
struct EngineFinish
{
    float tone = 0.0f;
    float space = 0.0f;
    float room = -1.0f; // below 0 picks the room from the space amount
    float damping = 0.45f;
    bool withSpace = true;
    bool ringsOut = false; // the reverb lengthens the take by its tail
    Parallelism parallelism; // threads the tone and the reverb may use
    /** A swept low-pass (cutoff over progress 0 to 1, at sweepQ) just before the tone, in the same pass. */
    std::function<double (double)> sweepCutoff;
    float sweepQ = 0.9f;
    /** Runs between the tone and the space. */
    std::function<void (Buffer&)> afterTone;
    /** Shapes the ends: before a reverb that rings out, so that it rings on past them, else after the reverb. */
    std::function<void (Buffer&)> shapeEnds;
};

/** Tone, the after-tone step, the space and the ends; a stopped render's error when the thread was
    asked to exit meanwhile (the reverb may have stopped part-way), else the audio under its label. */
RenderResult finishTake (Buffer audio, const EngineFinish& finish, double sampleRate, const juce::String& label);
} // namespace tessilo
