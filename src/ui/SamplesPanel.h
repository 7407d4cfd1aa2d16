#pragma once
// The "2   SAMPLE SETTINGS" page: per slot its note, the top-dog mark and its volume, weight and pitch.
#include "model/ParameterIds.h"
#include "model/Limits.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>
#include <vector>

namespace tessilo
{
class TessiloProcessor;

class SamplesPanel : public juce::Component
{
public:
    explicit SamplesPanel (TessiloProcessor& processor);
    ~SamplesPanel() override;

    /** Enables the sliders of filled slots and greys those of empty ones. */
    void updateSlotStates();

    /** The sliders of slot index 0-7. */
    juce::Slider& volumeSlider (int slot) { return volumeSliders[(size_t) slot]; }
    juce::Slider& weightSlider (int slot) { return weightSliders[(size_t) slot]; }
    juce::Slider& pitchSlider (int slot) { return pitchSliders[(size_t) slot]; }

    /** The area of slot index 0-7's top-dog mark that reacts to the mouse. */
    static juce::Rectangle<int> markArea (int slot);
    /** The slot index of the top dog, or -1 for none. */
    int topDogSlot() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool isFilled (int slot) const;
    void setupSlider (juce::Slider& slider, ParamId parameterId, double resetValue);

    TessiloProcessor& processor;
    std::array<juce::Slider, slotCount> volumeSliders;
    std::array<juce::Slider, slotCount> weightSliders;
    std::array<juce::Slider, slotCount> pitchSliders;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplesPanel)
};
} // namespace tessilo
