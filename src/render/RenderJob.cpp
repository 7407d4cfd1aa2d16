#include "render/RenderJob.h"
#include "engines/Engines.h"
#include "render/RenderBudget.h"
#include "render/RenderFiles.h"
#include "render/TakeChunks.h"
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>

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

namespace
{
RenderOutcome runUnguarded (const RenderJob& job, const std::function<bool()>& shouldStop)
{
    const auto stopped = [&shouldStop] { return shouldStop && shouldStop(); };
    const auto& request = job.request;
    RenderOutcome outcome;
    outcome.sampleRate = request.sampleRate;

    if (const auto tooBig = checkRenderBudget (request); tooBig.isNotEmpty())
    {
        outcome.result.error = tooBig;
        return outcome;
    }

    const auto start = std::chrono::steady_clock::now();
    {
        // One set of helper threads serves every loop of the engine and the finishing, and ends with them.
        std::optional<RenderRequest> withPool;
        if (request.parallelism.threads > 1 && request.parallelism.pool == nullptr)
        {
            withPool = request;
            withPool->parallelism = withWorkerPool (request.parallelism);
        }
        const auto& pooled = withPool ? *withPool : request;
        auto rendered = job.engine ? job.engine (pooled) : dispatchEngine (pooled);

        // Abandoned (the plug-in is being destroyed): whatever came back is not kept and no file is written.
        if (stopped())
        {
            outcome.abandoned = true;
            return outcome;
        }

        if (rendered.error.isEmpty())
            finishRender (rendered, pooled);
        outcome.result = std::move (rendered);
    }
    outcome.renderMilliseconds = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    if (outcome.result.error.isEmpty())
        outcome.recipe = makeRecipe (request, job.recipeLocks);

    if (! job.writeFile || outcome.result.error.isNotEmpty())
        return outcome;
    if (stopped())
    {
        outcome.abandoned = true;
        return outcome;
    }

    // A named file is written as job.existing says; a new take claims the next free name atomically.
    const auto chunks = takeChunks (outcome.recipe, outcome.result.loopable, outcome.result.audio.getNumSamples(),
                                    request.sampleRate);
    juce::String writeError;
    if (job.fileFor)
    {
        outcome.file = job.fileFor (outcome.result, request);
        writeError = writeRenderWav (outcome.result, request.sampleRate, outcome.file, job.existing, chunks);
    }
    else
    {
        writeError = writeNewRenderWav (outcome.result, request.sampleRate, request.bpm, outcome.file, chunks);
    }
    if (writeError.isNotEmpty())
    {
        outcome.result.error = writeError;
        outcome.file = juce::File();
    }
    return outcome;
}

RenderOutcome failed (double sampleRate, const juce::String& message)
{
    RenderOutcome outcome;
    outcome.sampleRate = sampleRate;
    outcome.result.error = message;
    return outcome;
}
} // namespace

RenderOutcome runRenderJob (const RenderJob& job, const std::function<bool()>& shouldStop)
{
    // Nothing may escape a render: on the render thread an exception would end the host's process.
    try
    {
        return runUnguarded (job, shouldStop);
    }
    catch (const std::bad_alloc&)
    {
        return failed (job.request.sampleRate, outOfMemoryMessage());
    }
    catch (const std::length_error&)
    {
        return failed (job.request.sampleRate, outOfMemoryMessage());
    }
    catch (const std::exception& e)
    {
        return failed (job.request.sampleRate, "The render failed: " + juce::String (e.what()));
    }
    catch (...)
    {
        return failed (job.request.sampleRate, "The render failed.");
    }
}
} // namespace tessilo
