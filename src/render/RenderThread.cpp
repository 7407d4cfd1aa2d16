#include "render/RenderThread.h"
#include "engines/Engines.h"
#include "render/RenderBudget.h"
#include "render/RenderFiles.h"
#include <new>
#include <stdexcept>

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
    // Nothing may escape this thread: an exception here would end the host's process.
    try
    {
        renderAndWrite();
    }
    catch (const std::bad_alloc&)
    {
        failWith (outOfMemoryMessage());
    }
    catch (const std::length_error&)
    {
        failWith (outOfMemoryMessage());
    }
    catch (const std::exception& e)
    {
        failWith ("The render failed: " + juce::String (e.what()));
    }
    catch (...)
    {
        failWith ("The render failed.");
    }
    finished.store (true); // the last thing the thread does
}

void RenderThread::failWith (const juce::String& message)
{
    result = RenderResult();
    result.error = message;
    file = juce::File();
}

void RenderThread::renderAndWrite()
{
    if (const auto tooBig = checkRenderBudget (request); tooBig.isNotEmpty())
    {
        result.error = tooBig;
        return;
    }

    auto rendered = engineOverride ? engineOverride (request) : dispatchEngine (request);

    // Abandoned (the plug-in is being destroyed): whatever came back is not kept and no file is written.
    if (threadShouldExit())
        return;

    if (rendered.error.isEmpty())
        finishRender (rendered, request);

    result = std::move (rendered);

    if (result.error.isEmpty() && ! threadShouldExit())
    {
        const auto writeError = writeNewRenderWav (result, request.sampleRate, request.bpm, file);
        if (writeError.isNotEmpty())
            result.error = writeError;
    }
}
} // namespace tessilo
