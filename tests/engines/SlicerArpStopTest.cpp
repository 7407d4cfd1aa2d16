// A pattern render whose thread is asked to exit returns no audio, so nothing half-made is written.
#include "engines/Engines.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

using namespace tessilo;
using namespace testing_support;

namespace
{
/** Renders on its own thread once it has been told to exit. */
struct StoppedRender final : juce::Thread
{
    StoppedRender (RenderRequest r, RenderResult (*e) (const RenderRequest&))
        : juce::Thread ("stopped render"), request (std::move (r)), engine (e) {}

    void run() override
    {
        signalled.wait (10000);
        result = engine (request);
    }

    RenderRequest request;
    RenderResult (*engine) (const RenderRequest&);
    RenderResult result;
    juce::WaitableEvent signalled;
};
} // namespace

TEST (PatternEngines, AStoppedRenderReturnsAnErrorInsteadOfAudio)
{
    auto request = defaultRequest (48000.0, 138.0);
    putInSlot (request, 0, makeSample (noise (48000, 0.5f, 2, 1), 48000.0, "Noise", true, 0));
    request.params[ids::slcSources] = 1;
    request.params[ids::arpSources] = 1;

    for (auto engine : { renderSlicer, renderArp })
    {
        StoppedRender render (request, engine);
        render.startThread();
        render.signalThreadShouldExit();
        render.signalled.signal();
        ASSERT_TRUE (render.waitForThreadToExit (10000));
        EXPECT_EQ (render.result.error, "The render was stopped.");
    }
    EXPECT_TRUE (renderSlicer (request).error.isEmpty()); // off a stopping thread it renders in full
}
