#pragma once
// A whole take as the render thread makes it, for the tests that listen to finished takes.
#include "engines/RenderRequest.h"

namespace testing_support
{
/** The request's engine followed by the common finishing, as the render thread runs them. */
tessilo::RenderResult renderFinished (const tessilo::RenderRequest& request);
} // namespace testing_support
