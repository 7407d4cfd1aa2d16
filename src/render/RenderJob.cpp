#include "render/RenderJob.h"
#include "engines/Engines.h"
#include "render/RenderFiles.h"
#include "render/TakeChunks.h"
#include <chrono>

namespace tessilo
{
RenderResult dispatchEngine (const RenderRequest& request)
{
    switch (engineOf (request.engine))
    {
        case Engine::morph:   return renderMorph (request);
        case Engine::impact:  return renderImpact (request);
        case Engine::slicer:  return renderSlicer (request);
        case Engine::arp:     return renderArp (request);
        case Engine::texture: break;
    }
    return renderTexture (request);
}

RenderOutcome runRenderJob (const RenderJob& job, const std::function<bool()>& shouldStop)
{
    const auto stopped = [&shouldStop] { return shouldStop && shouldStop(); };
    const auto& request = job.request;
    RenderOutcome outcome;
    outcome.sampleRate = request.sampleRate;

    const auto start = std::chrono::steady_clock::now();
    auto rendered = job.engine ? job.engine (request) : dispatchEngine (request);

    // Abandoned (the plug-in is being destroyed): whatever came back is not kept and no file is written.
    if (stopped())
    {
        outcome.abandoned = true;
        return outcome;
    }

    if (rendered.error.isEmpty())
        finishRender (rendered, request);
    outcome.renderMilliseconds = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    outcome.result = std::move (rendered);
    if (outcome.result.error.isEmpty())
        outcome.recipe = makeRecipe (request, job.recipeLocks);

    if (! job.writeFile || outcome.result.error.isNotEmpty())
        return outcome;
    if (stopped())
    {
        outcome.abandoned = true;
        return outcome;
    }

    outcome.file = job.fileFor ? job.fileFor (outcome.result, request) : makeRenderFile (outcome.result.label, request.bpm);
    const auto chunks = takeChunks (outcome.recipe, outcome.result.loopable, outcome.result.audio.getNumSamples(),
                                    request.sampleRate);
    const auto writeError = writeRenderWav (outcome.result, request.sampleRate, outcome.file, chunks);
    if (writeError.isNotEmpty())
    {
        outcome.result.error = writeError;
        outcome.file = juce::File();
    }
    return outcome;
}
} // namespace tessilo
