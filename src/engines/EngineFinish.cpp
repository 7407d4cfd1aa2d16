/*
 * Takes an engine's dry sound through its closing steps and wraps it as a result. The options in
 * EngineFinish decide which steps run and in what order, and each step works on the same buffer in
 * place. A stop request is looked at once, after the last step.
 */
#include "engines/EngineFinish.h"
#include "engines/Engines.h"

namespace tessilo
{
RenderResult finishTake (Buffer audio, const EngineFinish& finish, double sampleRate, const juce::String& label)
{
    // With nothing between them, the tone filters each chunk just before the reverb reads it.
    const bool toneIntoSpace = finish.withSpace && ! finish.ringsOut && ! finish.afterTone;
    if (! toneIntoSpace)
    {
        if (finish.sweepCutoff)
            applySweepThenTone (audio, FilterType::lowPass, sampleRate, finish.sweepQ, finish.sweepCutoff, finish.tone, finish.parallelism);
        else
            applyTone (audio, finish.tone, sampleRate, finish.parallelism);
        // Always reached when afterTone is set, because toneIntoSpace is then false.
        if (finish.afterTone)
            finish.afterTone (audio);
    }

    if (finish.ringsOut)
    {
        if (finish.shapeEnds)
            finish.shapeEnds (audio);
        if (finish.withSpace)
            applySpaceWithTail (audio, finish.space, sampleRate, finish.room, finish.damping, finish.parallelism);
    }
    else
    {
        if (finish.withSpace)
            applySpace (audio, finish.space, sampleRate, finish.room, finish.damping, finish.parallelism,
                        sweepThenToneInChunks (audio, FilterType::lowPass, sampleRate, finish.sweepQ, finish.sweepCutoff,
                                               finish.tone, finish.parallelism));
        // Runs on the reverberated sound, so a fade here also brings the reverb down at the cut.
        if (finish.shapeEnds)
            finish.shapeEnds (audio);
    }

    RenderResult result;
    // Tested before the audio is moved into the result, so a stop seen here returns only the
    // error.
    if (juce::Thread::currentThreadShouldExit())
    {
        result.error = renderStoppedMessage();
        return result;
    }
    result.audio = std::move (audio);
    result.label = label;
    return result;
}
} // namespace tessilo
