/*
 * Runs the request's engine, then the common finishing, which is skipped when the engine reports
 * an error.
 */
#include "FinishedTake.h"
#include "render/RenderJob.h"

namespace testing_support
{
tessilo::RenderResult renderFinished (const tessilo::RenderRequest& request)
{
    auto result = tessilo::dispatchEngine (request);
    if (result.error.isEmpty())
        tessilo::finishRender (result, request);
    return result;
}
} // namespace testing_support
