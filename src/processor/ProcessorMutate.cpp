// Mutate and locks, as the processor offers them to the editor.
#include "processor/TessiloProcessor.h"
#include "model/Mutate.h"

namespace tessilo
{
void TessiloProcessor::mutate()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    // startRender() would do nothing now, so going on would change the parameters without a take
    // to show for it.
    if (renderThread != nullptr)
        return;
    const int engine = (int) parameters.getRawParameterValue (ids::engine)->load();
    edits.recordParameterEdit ("Mutate", [&]
                               { randomiseEngine (parameters, engine, lockedParameters, random, loadedMask()); });
    // Has to follow the edit: the request is built from the parameter values as they stand at this
    // call.
    startRender();
}

void TessiloProcessor::toggleLock (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    if (lockedParameters.contains (id))
        lockedParameters.removeString (id);
    else
        lockedParameters.add (id);
    sendChangeMessage();
}
} // namespace tessilo
