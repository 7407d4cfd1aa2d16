#pragma once
// One render job on its own thread, its outcome handed over whole when it is done.
#include "render/RenderJob.h"
#include <atomic>
#include <memory>

namespace tessilo
{
class RenderThread : public juce::Thread
{
public:
    /** engine overrides the dispatch (tests); empty means the request's own engine; locks go into the recipe. */
    explicit RenderThread (RenderRequest request, EngineFunction engine = {}, juce::StringArray locks = {});
    ~RenderThread() override;

    void run() override;

    /** The finished render, once: null while it runs, and after it has been taken. */
    std::unique_ptr<RenderOutcome> takeOutcome();

private:
    RenderJob job;
    // Written once by this thread as the last thing it does, then taken by the owner's thread.
    std::atomic<RenderOutcome*> outcome { nullptr };
};
} // namespace tessilo
