#include "render/RenderThread.h"
#include "engines/Engines.h"
#include "render/RenderFiles.h"
#include "render/TakeChunks.h"

namespace tessilo
{
RenderResult dispatchEngine (const RenderRequest& request)
{
    switch (request.engine)
    {
        case 1:  return renderMorph (request);
        case 2:  return renderImpact (request);
        case 3:  return renderSlicer (request);
        case 4:  return renderArp (request);
        default: return renderTexture (request); // 0 and any unknown value
    }
}

RenderThread::RenderThread (RenderRequest requestToRender, EngineFunction engine)
    : juce::Thread ("Vantorel render"),
      request (std::move (requestToRender)),
      engineOverride (std::move (engine))
{
}

RenderThread::~RenderThread()
{
    // The engines poll threadShouldExit, so this returns soon after it is asked.
    stopThread (20000);
}

void RenderThread::run()
{
    auto rendered = engineOverride ? engineOverride (request) : dispatchEngine (request);

    // Abandoned (the plug-in is being destroyed): whatever came back is not kept and no file is written.
    if (threadShouldExit())
    {
        finished.store (true);
        return;
    }

    if (rendered.error.isEmpty())
        finishRender (rendered, request);

    result = std::move (rendered);

    if (result.error.isEmpty() && ! threadShouldExit())
    {
        recipe = makeRecipe (request, recipeLocks);
        file = makeRenderFile (result.label, request.bpm);
        const auto writeError = writeRenderWav (result, request.sampleRate, file,
                                                takeChunks (recipe, result.loopable, result.audio.getNumSamples(),
                                                            request.sampleRate));
        if (writeError.isNotEmpty())
        {
            result.error = writeError;
            file = juce::File();
        }
    }

    finished.store (true); // the last thing the thread does
}
} // namespace tessilo
