#pragma once
// Hands one file to the platform's drag-and-drop, so a render can be dropped into another program.
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tessilo
{
/** Starts an external drag of one file; onFinished runs when the drag ends. False when none started. */
using FileDragStarter = std::function<bool (const juce::File& file, std::function<void()> onFinished)>;

/** The real drag: the file may not be moved, and there is no source component. */
FileDragStarter platformFileDrag();

/** True when the path names an existing file that is not a folder. */
bool isExistingFile (const juce::File& file);
} // namespace tessilo
