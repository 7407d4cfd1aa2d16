/*
 * Builds note and key names from pitch class numbers.
 */
#include "model/NoteNames.h"

namespace tessilo
{
juce::String noteName (int pitchClass)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Adding 12 keeps negatives in range: -1 gives 11, "B".
    return names[((pitchClass % 12) + 12) % 12];
}

juce::String keyName (int tonic, bool minor)
{
    return noteName (tonic) + (minor ? " minor" : " major");
}
} // namespace tessilo
