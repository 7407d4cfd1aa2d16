#pragma once
// A labelled rotary control bound to one float parameter, with its Mutate padlock.
#include "ui/LockFunctions.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace tessilo
{
class Dial : public juce::Component
{
public:
    Dial (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& label,
          const juce::String& tooltip, const LockFunctions& locks);

    /** The parameter this dial controls. */
    const juce::String& getParameterId() const { return parameterId; }
    /** The label drawn above the knob. */
    const juce::String& getLabel() const { return label; }
    /** The knob itself. */
    juce::Slider& getSlider() { return slider; }
    /** The padlock's square, in the dial's coordinates. */
    juce::Rectangle<int> padlockArea() const { return { getWidth() - 16, 1, 14, 14 }; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::String parameterId;
    juce::Slider slider;
    juce::String label;
    const LockFunctions& locks;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dial)
};
} // namespace tessilo
