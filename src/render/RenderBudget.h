#pragma once
// How much memory a render will need, and whether the machine can give it.
#include "engines/RenderRequest.h"

namespace tessilo
{
/** A rough upper estimate of the bytes a render of this request allocates: its output and working
    buffers and every filled slot resampled to the render rate. */
juce::int64 estimateRenderBytes (const RenderRequest& request);

/** The most a single render may ask for: a quarter of the machine's physical memory. */
juce::int64 renderMemoryBudget();

/** Empty when the request fits the budget, else the message that refuses it. */
juce::String checkRenderBudget (const RenderRequest& request);

/** The message for a render that ran out of memory part-way. */
juce::String outOfMemoryMessage();
} // namespace tessilo
