// TEMPORARY STUB: replaced by the render pipeline implementation.
#include "core/TessiloProcessor.h"
namespace tessilo
{
void TessiloProcessor::startRender() {}
RenderRequest TessiloProcessor::makeRenderRequest() { return {}; }
bool TessiloProcessor::pollRender() { return false; }
bool TessiloProcessor::waitForRender (int) { return true; }
RenderThread::RenderThread (RenderRequest r, EngineFunction e) : juce::Thread ("Vantorel render"), request (std::move (r)), engineOverride (std::move (e)) {}
RenderThread::~RenderThread() { stopThread (20000); }
void RenderThread::run() {}
} // namespace tessilo
