#pragma once
// One engine's page in section 2: a top row of pickers and choices, rows of dials and a help box.
#include "ui/Choice.h"
#include "ui/Dial.h"
#include "ui/SourcePicker.h"
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessilo
{
/** A dial of a panel: parameter, label and tooltip. */
struct DialSpec
{
    juce::String id, label, tooltip;
};

/** A top-row control; with a combine ID (even an empty one) it is a source picker, else a choice. */
struct TopRowSpec
{
    juce::String id, label;
    juce::StringArray choices; // empty: the parameter's own choice list
    juce::String tooltip;
    std::optional<juce::String> combineId;
};

class EnginePanel : public juce::Component
{
public:
    EnginePanel (juce::AudioProcessorValueTreeState& state, const LockFunctions& locks, const juce::String& title,
                 const std::vector<DialSpec>& dials, const std::vector<TopRowSpec>& topRow);

    /** Greys the dials the current mode does not use, refreshes the picker summaries and repaints. */
    void update();

    /** Gives the slot-choice items (morSourceA, morSourceB, impSource) the current sample names. */
    void updateSlotChoiceNames (const std::function<juce::String (int)>& slotName);

    /** The help text for the current mode (empty when none is set). */
    juce::String currentHelpText() const { return helpText != nullptr ? helpText() : juce::String(); }

    /** The panel's title, e.g. "2   TEXTURE". */
    const juce::String& getTitle() const { return title; }
    /** The help box, in panel coordinates (set by resized). */
    juce::Rectangle<int> getHelpBox() const { return helpBox; }
    /** The top-row components in table order. */
    const std::vector<juce::Component*>& getTopRow() const { return topRow; }
    /** The choices in table order. */
    const std::vector<std::unique_ptr<Choice>>& getChoices() const { return choices; }
    /** The source pickers. */
    const std::vector<std::unique_ptr<SourcePicker>>& getPickers() const { return pickers; }
    /** The dials in table order. */
    const std::vector<std::unique_ptr<Dial>>& getDials() const { return dials; }
    /** The dial of a parameter, or nullptr. */
    Dial* findDial (const juce::String& id) const;
    /** The choice of a parameter, or nullptr. */
    Choice* findChoice (const juce::String& id) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The explanation of the current mode; may be empty. */
    std::function<juce::String()> helpText;
    /** Whether a parameter's dial does anything in the current mode; empty means always. */
    std::function<bool (const juce::String&)> isControlEnabled;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    std::vector<std::unique_ptr<Choice>> choices;
    std::vector<std::unique_ptr<SourcePicker>> pickers;
    std::vector<juce::Component*> topRow;
    std::vector<std::unique_ptr<Dial>> dials;
    juce::String title;
    juce::Rectangle<int> helpBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnginePanel)
};
} // namespace tessilo
