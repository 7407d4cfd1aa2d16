#pragma once
// The names of the twelve pitch classes and of the keys built on them.
#include <juce_core/juce_core.h>

namespace tessilo
{
/** "C", "C#" ... "B" for a pitch class (reduced modulo 12). */
juce::String noteName (int pitchClass);

/** "A minor", "C# major": a key from its tonic pitch class (reduced modulo 12). */
juce::String keyName (int tonic, bool minor);
} // namespace tessilo
