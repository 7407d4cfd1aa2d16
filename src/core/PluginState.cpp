// TEMPORARY STUB: replaced by the state implementation.
#include "core/TessiloProcessor.h"
namespace tessilo
{
void TessiloProcessor::getStateInformation (juce::MemoryBlock&) {}
void TessiloProcessor::setStateInformation (const void*, int) {}
} // namespace tessilo
