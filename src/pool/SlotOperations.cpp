// TEMPORARY STUB: replaced by the sample pool implementation.
#include "core/TessiloProcessor.h"
namespace tessilo
{
int TessiloProcessor::loadFiles (const juce::StringArray&, int) { return 0; }
bool TessiloProcessor::loadIntoSlot (int, const juce::File&) { return false; }
void TessiloProcessor::clearSlot (int) {}
int TessiloProcessor::loadedMask() const { return 0; }
void TessiloProcessor::updateDetectedKey() { lastTopDog = juce::roundToInt (parameters.getRawParameterValue ("topDog")->load()) - 1; }
DetectedKey TessiloProcessor::effectiveKey() const { return { 9, true }; }
juce::String TessiloProcessor::keyText() const { return "A minor (nothing tonal loaded yet)"; }
} // namespace tessilo
