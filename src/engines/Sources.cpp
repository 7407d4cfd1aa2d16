// TEMPORARY STUB: replaced by source selection and combination.
#include "engines/Sources.h"
namespace tessilo
{
std::vector<int> filledSlots (const RenderRequest&, int) { return {}; }
juce::AudioBuffer<float> slotAudio (const RenderRequest& r, int i) { return r.slotAudio (i); }
int topDogSlot (const RenderRequest& r) { return r.topDogSlot(); }
juce::String sourceNames (const RenderRequest&, int) { return {}; }
juce::AudioBuffer<float> combineSources (const RenderRequest&, int, int) { return {}; }
juce::String missingSourcesMessage (const juce::String&, int) { return {}; }
} // namespace tessilo
