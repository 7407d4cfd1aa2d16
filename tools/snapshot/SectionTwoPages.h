#pragma once
// Snapshots of every engine page in each of its modes, and of the Sample settings page.
#include <juce_core/juce_core.h>

namespace tessilo
{
class TessiloEditor;
class TessiloProcessor;

/** Writes one PNG of the editor (at its current size) per page and mode; false when a write failed. */
bool writeSectionTwoPages (TessiloEditor& editor, TessiloProcessor& processor, const juce::File& outFolder);
} // namespace tessilo
