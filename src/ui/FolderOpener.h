#pragma once
// Opening a folder, or the folder of a file, in the desktop's file manager without leaving a process behind.
#include <juce_core/juce_core.h>

namespace tessilo
{
/** Opens the folder in the file manager; an empty string, or a message saying why it could not. */
juce::String openInFileManager (const juce::File& folder);

/** The same with the opener looked for on this search path (folders joined by ':'), for tests. */
juce::String openInFileManager (const juce::File& folder, const juce::String& searchPath);

/** Shows a file's folder in the file manager (Explorer selects the file); as openInFileManager. */
juce::String showInFileManager (const juce::File& file);
} // namespace tessilo
