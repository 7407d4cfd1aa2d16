#include "render/RenderThread.h"

namespace tessilo
{
RenderThread::RenderThread (RenderRequest requestToRender, EngineFunction engine, juce::StringArray locks)
    : juce::Thread ("Vantorel render")
{
    job.request = std::move (requestToRender);
    job.engine = std::move (engine);
    job.recipeLocks = std::move (locks);
}

RenderThread::~RenderThread()
{
    // The engines poll threadShouldExit, so this returns soon after it is asked.
    stopThread (20000);
    delete outcome.exchange (nullptr, std::memory_order_acquire);
}

void RenderThread::run()
{
    auto done = std::make_unique<RenderOutcome> (runRenderJob (job, [this] { return threadShouldExit(); }));
    outcome.store (done.release(), std::memory_order_release); // the last thing the thread does
}

std::unique_ptr<RenderOutcome> RenderThread::takeOutcome()
{
    return std::unique_ptr<RenderOutcome> (outcome.exchange (nullptr, std::memory_order_acquire));
}
} // namespace tessilo
