#pragma once
// Simulated mouse events for driving components in tests.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_testing
{
/** A left-button mouse event at a point of the component (no drag, one click). */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> point)
{
    const auto now = juce::Time::getCurrentTime();
    const auto position = point.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, 1, false);
}

/** A press and release at one point, delivered straight to the component. */
inline void clickAt (juce::Component& component, juce::Point<int> point)
{
    const auto event = mouseAt (component, point);
    component.mouseDown (event);
    component.mouseUp (event);
}
} // namespace ui_testing
