#pragma once
// One of the five tiles above section 2 that pick the engine.
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tessilo
{
class EngineTile : public juce::Component
{
public:
    EngineTile (const juce::String& title, const juce::String& subtitle);

    /** Marks the tile as the selected engine and repaints when that changed. */
    void setSelected (bool shouldBeSelected);
    /** Whether the tile shows the selected engine. */
    bool isSelected() const { return selected; }
    /** The upper-case engine name. */
    const juce::String& getTitle() const { return title; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

    /** Runs on a click of the tile. */
    std::function<void()> onClick;

private:
    juce::String title;
    juce::String subtitle;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineTile)
};
} // namespace tessilo
