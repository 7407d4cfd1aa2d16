#include "ui/UndoKeys.h"

namespace tessilo
{
UndoKeys::UndoKeys (std::function<void()> onUndo, std::function<void()> onRedo)
    : undoEdit (std::move (onUndo)), redoEdit (std::move (onRedo))
{
}

UndoKeys::~UndoKeys()
{
    stopListening();
}

UndoKeys::Action UndoKeys::actionFor (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return none;
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    if (code == 'Z')
        return mods.isShiftDown() ? redo : undo;
    if (code == 'Y' && ! mods.isShiftDown())
        return redo;
    return none;
}

void UndoKeys::stopListening()
{
    if (editor != nullptr)
        editor->removeKeyListener (this);
    if (window != nullptr)
        window->removeKeyListener (this);
    editor = nullptr;
    window = nullptr;
}

void UndoKeys::listenTo (juce::Component& editorComponent)
{
    stopListening();
    editor = &editorComponent;
    editorComponent.addKeyListener (this);
    auto* top = editorComponent.getTopLevelComponent();
    if (top != &editorComponent)
    {
        window = top;
        top->addKeyListener (this);
    }
}

bool UndoKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    switch (actionFor (key))
    {
        case undo: if (undoEdit) undoEdit(); return true;
        case redo: if (redoEdit) redoEdit(); return true;
        case none: break;
    }
    return false;
}
} // namespace tessilo
