#pragma once
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y in the editor's window. No control of ours takes keyboard focus
// (keys belong to the host), so the keys are heard on the window itself; every other key goes on to the host.
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tessilo
{
class UndoKeys : public juce::KeyListener
{
public:
    enum Action
    {
        none,
        undo,
        redo
    };

    UndoKeys (std::function<void()> onUndo, std::function<void()> onRedo);
    ~UndoKeys() override;

    /** What a key press asks for. */
    static Action actionFor (const juce::KeyPress& key);

    /** Listens on the editor and on the window it sits in now; call again when that changes. */
    void listenTo (juce::Component& editor);

    /** Whether the keys pressed in this component are heard. */
    bool isListeningTo (const juce::Component& component) const { return &component == editor || &component == window; }

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    void stopListening();

    std::function<void()> undoEdit, redoEdit;
    juce::Component::SafePointer<juce::Component> editor, window;
};
} // namespace tessilo
