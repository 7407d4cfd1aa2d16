#include "ui/EnginePanel.h"
#include "ui/GoldLook.h"
#include "model/ParameterIds.h"
#include "model/Limits.h"

namespace tessilo
{
namespace
{
bool isSlotChoice (const juce::String& id)
{
    return id == ids::morSourceA || id == ids::morSourceB || id == ids::impSource;
}
} // namespace

EnginePanel::EnginePanel (juce::AudioProcessorValueTreeState& state, const LockFunctions& locks,
                          const juce::String& titleText, const std::vector<DialSpec>& dialSpecs,
                          const std::vector<TopRowSpec>& topRowSpecs)
    : valueTreeState (state), title (titleText)
{
    for (const auto& spec : topRowSpecs)
    {
        juce::Component* component = nullptr;
        if (spec.combineId.has_value())
        {
            pickers.push_back (std::make_unique<SourcePicker> (state, spec.id, *spec.combineId, spec.label,
                                                               spec.tooltip, locks));
            component = pickers.back().get();
        }
        else
        {
            auto items = spec.choices;
            if (items.isEmpty() && isSlotChoice (spec.id))
                for (int n = 1; n <= slotCount; ++n)
                    items.add (juce::String (n));
            choices.push_back (std::make_unique<Choice> (state, spec.id, spec.label, items, spec.tooltip, locks));
            component = choices.back().get();
        }
        topRow.push_back (component);
        addAndMakeVisible (component);
    }

    for (const auto& spec : dialSpecs)
    {
        dials.push_back (std::make_unique<Dial> (state, spec.id, spec.label, spec.tooltip, locks));
        addAndMakeVisible (*dials.back());
    }

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

Dial* EnginePanel::findDial (const juce::String& id) const
{
    for (const auto& dial : dials)
        if (dial->getParameterId() == id)
            return dial.get();
    return nullptr;
}

Choice* EnginePanel::findChoice (const juce::String& id) const
{
    for (const auto& choice : choices)
        if (choice->getParameterId() == id)
            return choice.get();
    return nullptr;
}

void EnginePanel::resized()
{
    const int width = getWidth();

    // Top row: a picker gets a double share while the row has room for it.
    const int n = (int) topRow.size();
    const bool wide = ! pickers.empty() && n <= 5;
    const int unit = (width - 12 * n - 20) / juce::jmax (1, n + (wide ? 1 : 0));
    int x = 16;
    for (auto* component : topRow)
    {
        const bool isPicker = dynamic_cast<SourcePicker*> (component) != nullptr;
        const int w = isPicker && wide ? 2 * unit : unit;
        component->setBounds (x, 40, w, 46);
        x += w + 12;
    }

    // Dials: at most seven a row, the rows as even as possible, each row centred on a 7-column pitch.
    const int count = (int) dials.size();
    const int rows = (count + 6) / 7;
    const int perRow = (rows + count - 1) / juce::jmax (1, rows);
    const int pitch = (width - 32) / 7;
    int y = 102;
    for (int r = 0; r < rows; ++r)
    {
        const int inRow = juce::jmin (count - perRow * r, perRow);
        const int first = (width - pitch * inRow) / 2 + (pitch - 96) / 2;
        for (int j = 0; j < inRow; ++j)
            dials[(size_t) (perRow * r + j)]->setBounds (first + pitch * j, y, 96, 112);
        y += 124;
    }

    helpBox = { 16, y, width - 32, getHeight() - y - 16 };
}

void EnginePanel::update()
{
    for (auto& dial : dials)
    {
        const bool enabled = isControlEnabled == nullptr || isControlEnabled (dial->getParameterId());
        if (enabled != dial->isEnabled())
        {
            dial->setEnabled (enabled);
            dial->repaint();
        }
    }
    for (auto& picker : pickers)
        picker->updateSummary();
    repaint();
}

void EnginePanel::updateSlotChoiceNames (const std::function<juce::String (int)>& slotName)
{
    for (auto& choice : choices)
    {
        if (! isSlotChoice (choice->getParameterId()))
            continue;

        auto& combo = choice->getComboBox();
        for (int n = 1; n <= slotCount; ++n)
        {
            const auto name = slotName != nullptr ? slotName (n - 1) : juce::String();
            combo.changeItemText (n, juce::String (n) + "   " + (name.isNotEmpty() ? name : juce::String ("(empty)")));
        }

        // Deselect and reselect so the box shows the renamed text; the parameter is untouched.
        int index = 0;
        if (auto* value = valueTreeState.getRawParameterValue (choice->getParameterId()))
            index = juce::roundToInt (value->load());
        combo.setSelectedId (0, juce::dontSendNotification);
        combo.setSelectedId (index + 1, juce::dontSendNotification);
    }
}

void EnginePanel::paint (juce::Graphics& g)
{
    Look::drawCard (g, getLocalBounds().toFloat(), 10.0f);
    Look::drawSectionTitle (g, title, juce::Rectangle<float> (18.0f, 10.0f, 400.0f, 22.0f),
                            juce::Justification::centredLeft, 14.0f);
    Look::drawWell (g, helpBox.toFloat(), 6.0f, false);

    g.setFont (Look::makeFont (13.5f));
    g.setColour (juce::Colour (0xD9F2F0EA));
    g.drawFittedText (currentHelpText(),
                      juce::Rectangle<int> (helpBox.getX() + 14, helpBox.getY() + 8,
                                            juce::jmax (0, helpBox.getWidth() - 28),
                                            juce::jmax (0, helpBox.getHeight() - 16)),
                      juce::Justification::centredLeft, 3);
}
} // namespace tessilo
