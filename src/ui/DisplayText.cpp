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

juce::String tempoSourceText (bool fromHost, const juce::String& host)
{
    return fromHost ? "tempo from " + host : "tempo: waiting for " + host + " (138 until then)";
}

juce::String emptyWaveText (const juce::String& host)
{
    return "Your render appears here. Drag it straight into " + host + "'s playlist.";
}

juce::String takeInfoText (double seconds, const juce::String& host)
{
    return secondsText (seconds) + "    drag into " + host;
}

juce::String renderSectionHint (const juce::String& host)
{
    return "Click the waveform to play, drag it into " + host;
}

juce::String detectedKeyText (int root, bool minor)
{
    return root < 0 ? juce::String ("Load a tonal sample to detect") : "Detected: " + keyName (root, minor);
}
} // namespace tessilo
