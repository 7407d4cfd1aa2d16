#pragma once
// The history row's right-click menu, drawn by the editor's own look over the editor's picture.
#include "ui/TessiloEditor.h"

namespace tessilo
{
/** Writes history-menu.png: the editor with the menu of the second take open at its row. */
bool writeRowMenuPicture (TessiloEditor& editor, TessiloProcessor& processor, const juce::File& folder);
} // namespace tessilo
