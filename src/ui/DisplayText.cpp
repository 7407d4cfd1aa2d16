#include "ui/DisplayText.h"
#include "model/NoteNames.h"
#include <cmath>

namespace tessilo
{
juce::String secondsText (double seconds)
{
    return juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s";
}

juce::String tempoText (double bpm)
{
    const bool whole = bpm == std::floor (bpm);
    return (whole ? juce::String ((juce::int64) bpm) : juce::String (bpm, 2)) + " BPM";
}

juce::String tempoAndKeyText (double bpm, int root, bool minor)
{
    return tempoText (bpm) + "   " + keyName (root, minor);
}

juce::String tempoSourceText (bool fromHost)
{
    return fromHost ? "tempo from FL" : "tempo: waiting for FL (138 until then)";
}

juce::String detectedKeyText (int root, bool minor)
{
    return root < 0 ? juce::String ("Load a tonal sample to detect") : "Detected: " + keyName (root, minor);
}
} // namespace tessilo
