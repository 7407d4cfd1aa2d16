// TEMPORARY STUB: replaced by the playback implementation.
#include "core/TessiloProcessor.h"
namespace tessilo
{
TakeSound::TakeSound (SharedBuffer a, double r) : audio (std::move (a)), sampleRate (r) {}
TakeVoice::TakeVoice (std::atomic<float>& p) : playPosition (p) {}
TakeVoice::~TakeVoice() = default;
bool TakeVoice::canPlaySound (juce::SynthesiserSound* s) { return dynamic_cast<TakeSound*> (s) != nullptr; }
void TakeVoice::startNote (int, float, juce::SynthesiserSound*, int) {}
void TakeVoice::stopNote (float, bool) { stopNow(); }
void TakeVoice::renderNextBlock (juce::AudioBuffer<float>&, int, int) {}
void TakeVoice::stopNow() { clearCurrentNote(); buffer = nullptr; playPosition.store (-1.0f); }
void TessiloProcessor::processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) { b.clear(); }
void TessiloProcessor::setTakeAudio (SharedBuffer, double) {}
void TessiloProcessor::selectTake (int) {}
void TessiloProcessor::removeTake (int) {}
} // namespace tessilo
