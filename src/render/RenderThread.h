#pragma once
// One render on its own thread: engine, finishing, WAV file, then a finished flag.
#include "engines/RenderRequest.h"
#include "render/Recipe.h"
#include <atomic>
#include <functional>

namespace tessilo
{
using EngineFunction = std::function<RenderResult (const RenderRequest&)>;

/** Runs the engine the request names (any value other than 1..4 is Texture). */
RenderResult dispatchEngine (const RenderRequest& request);

/** Common finishing: non-finite to 0, silence test, peak to 0.891, 2 ms edge fades unless loopable. */
void finishRender (RenderResult& result, const RenderRequest& request);

class RenderThread : public juce::Thread
{
public:
    /** engine overrides the dispatch (tests); empty means the request's own engine. */
    explicit RenderThread (RenderRequest request, EngineFunction engine = {});
    ~RenderThread() override;

    void run() override;

    RenderRequest request;
    RenderResult result;
    juce::File file;
    juce::StringArray recipeLocks; // set before the thread starts: the locks the take's recipe keeps
    Recipe recipe;                 // made on the thread once the render succeeded
    std::atomic<bool> finished { false };

private:
    EngineFunction engineOverride;
};
} // namespace tessilo
