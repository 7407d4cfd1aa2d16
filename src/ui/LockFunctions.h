#pragma once
// The pair of functions every control uses to show and change its parameter's Mutate lock.
#include <juce_core/juce_core.h>
#include <functional>

namespace tessilo
{
struct LockFunctions
{
    /** True when Mutate leaves this parameter alone. */
    std::function<bool (const juce::String&)> isLocked;
    /** Locks or unlocks this parameter. */
    std::function<void (const juce::String&)> toggleLock;

    /** isLocked, or false when it is not bound. */
    bool locked (const juce::String& id) const { return isLocked != nullptr && isLocked (id); }
    /** toggleLock, when it is bound. */
    void toggle (const juce::String& id) const
    {
        if (toggleLock != nullptr)
            toggleLock (id);
    }
};
} // namespace tessilo
