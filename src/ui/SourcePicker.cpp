#include "ui/SourcePicker.h"
#include "model/ParameterKinds.h"
#include "model/Limits.h"
#include "ui/Choice.h"

namespace tessilo
{
namespace
{
int readChoice (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* value = state.getRawParameterValue (id))
        return juce::roundToInt (value->load());
    return 0;
}
} // namespace

SourcePicker::SourcePicker (juce::AudioProcessorValueTreeState& valueTreeState, const juce::String& sources,
                            const juce::String& combine, const juce::String& labelText, const juce::String& tooltip,
                            const LockFunctions& lockFunctions)
    : sourcesId (sources), state (valueTreeState), combineId (combine), label (labelText), locks (lockFunctions)
{
    box.setTooltip (tooltip);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (box);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    updateSummary();
}

int SourcePicker::sourcesMask() const
{
    return readChoice (state, sourcesId);
}

int SourcePicker::combineIndex() const
{
    return combineId.isEmpty() ? -1 : readChoice (state, combineId);
}

juce::String SourcePicker::nameOf (int slotIndex) const
{
    return slotName != nullptr ? slotName (slotIndex) : juce::String();
}

juce::PopupMenu SourcePicker::buildMenu() const
{
    const int mask = sourcesMask();
    bool anyFilled = false;

    juce::PopupMenu menu;
    menu.addSectionHeader ("Tick one or more samples");
    for (int n = 1; n <= slotCount; ++n)
    {
        const auto name = nameOf (n - 1);
        const bool filled = name.isNotEmpty();
        const bool ticked = (mask & (1 << (n - 1))) != 0;
        anyFilled = anyFilled || filled;
        // A ticked slot stays enabled after its sample is cleared, so it can still be unticked.
        menu.addItem (n, juce::String (n) + "   " + (filled ? name : juce::String ("(empty)")), filled || ticked,
                      ticked);
    }
    menu.addSeparator();
    menu.addItem (useEveryLoadedSample, "Use every loaded sample", anyFilled, false);

    if (combineId.isNotEmpty())
    {
        const int combine = combineIndex();
        menu.addSectionHeader ("With more than one");
        menu.addItem (layer, "Layer: all at once", true, combine == 0);
        menu.addItem (chain, "Chain: one after another", true, combine == 1);
        menu.addItem (weave, "Weave: bits of each take turns and overlap", true, combine == 2);
    }
    return menu;
}

void SourcePicker::showMenu()
{
    juce::Component::SafePointer<SourcePicker> safeThis (this);
    // The menu is a window of its own: without the picker's look it would not be drawn gold.
    auto menu = buildMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&box).withMinimumWidth (box.getWidth()),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleMenuResult (result);
                        });
}

void SourcePicker::handleMenuResult (int result)
{
    box.hidePopup();
    box.repaint();
    if (result == 0)
        return;

    const int mask = sourcesMask();
    if (result >= 1 && result <= slotCount)
    {
        const int bit = 1 << (result - 1);
        // At least one source always stays ticked.
        if (mask != bit)
            setPlainValue (sourcesId, mask ^ bit);
    }
    else if (result == useEveryLoadedSample)
    {
        int filled = 0;
        for (int i = 0; i < slotCount; ++i)
            if (nameOf (i).isNotEmpty())
                filled |= 1 << i;
        if (filled != 0)
            setPlainValue (sourcesId, filled);
    }
    else if (result >= layer && result <= weave && combineId.isNotEmpty())
    {
        setPlainValue (combineId, result - layer);
    }

    updateSummary();
    if (onChange != nullptr)
        onChange();

    if (result >= 1 && result <= slotCount)
    {
        // Reopened from the message loop so several slots can be ticked in a row.
        juce::Component::SafePointer<SourcePicker> safeThis (this);
        juce::MessageManager::callAsync (
            [safeThis]
            {
                if (safeThis != nullptr && safeThis->box.isShowing())
                    safeThis->showMenu();
            });
    }
}

void SourcePicker::setPlainValue (const juce::String& id, int value)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    parameter->endChangeGesture();
}

void SourcePicker::updateSummary()
{
    const int mask = sourcesMask();
    juce::StringArray entries;
    for (int i = 0; i < slotCount; ++i)
    {
        if ((mask & (1 << i)) == 0)
            continue;
        const auto name = nameOf (i);
        entries.add (juce::String (i + 1) + "  " + (name.isNotEmpty() ? name : juce::String ("(empty)")));
    }

    juce::String text;
    if (entries.size() == 1)
    {
        text = entries[0];
    }
    else
    {
        text = juce::String (entries.size()) + " samples";
        if (entries.size() >= 2 && combineId.isNotEmpty())
        {
            static const char* const combineWords[] = { "layered", "chained", "woven" };
            text << ", " << combineWords[(int) clampedChoice<TextureCombine> (combineIndex())];
        }
    }

    if (text != summary)
    {
        summary = text;
        box.setText (summary, juce::dontSendNotification);
        box.repaint();
    }
}

void SourcePicker::resized()
{
    box.setBounds (0, 16, getWidth(), juce::jmax (0, getHeight() - 16));
}

void SourcePicker::paint (juce::Graphics& g)
{
    drawTopRowDecoration (g, *this, label, padlockArea(), locks.locked (sourcesId));
}

void SourcePicker::mouseUp (const juce::MouseEvent& e)
{
    if (! padlockArea().contains (e.getPosition()))
        return;

    // Sources and combine choice are locked and unlocked together.
    const bool wasLocked = locks.locked (sourcesId);
    locks.toggle (sourcesId);
    if (combineId.isNotEmpty() && locks.locked (combineId) == wasLocked)
        locks.toggle (combineId);
    repaint();
}
} // namespace tessilo
