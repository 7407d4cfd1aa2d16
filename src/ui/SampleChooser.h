#pragma once
// The "Load samples" file chooser: for one slot, or several files into the empty slots.
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace tessilo
{
class TessiloProcessor;

/** The chooser's file patterns. */
extern const char* const sampleFilePatterns;

/** A chooser titled "Load samples" starting in the remembered folder (or the Music folder). */
std::unique_ptr<juce::FileChooser> makeSampleChooser();

/** The launch flags: open files, several of them only when slot is -1 (the empty slots). */
int sampleChooserFlags (int slot);

/**
    Opens the chooser asynchronously for slot (0-7, or -1 for the empty slots), storing it in holder
    (which destroys any earlier one). The result is handled only while owner still exists.
*/
void launchSampleChooser (std::unique_ptr<juce::FileChooser>& holder, juce::Component& owner,
                          TessiloProcessor& processor, int slot);

/** Acts on a chooser's result: nothing when cancelled, else remembers the folder and loads the files. */
void handleChosenSamples (const juce::Array<juce::File>& chosen, TessiloProcessor& processor, int slot);
} // namespace tessilo
