#pragma once
// The texts the editor builds from numbers: lengths, tempo and key.
#include <juce_core/juce_core.h>

namespace tessilo
{
/** A length in seconds: two decimals below 10 s, else one, then " s" (3.50 s, 16.0 s). */
juce::String secondsText (double seconds);

/** The tempo, without decimals when whole, else with two: "128 BPM", "128.50 BPM". */
juce::String tempoText (double bpm);

/** The header's line: tempo, three spaces, then the key such as "A minor". */
juce::String tempoAndKeyText (double bpm, int root, bool minor);

/** Where the tempo comes from, for the line under the header's tempo; host is what to call the host. */
juce::String tempoSourceText (bool fromHost, const juce::String& host);

/** The empty waveform's invitation to drag a render into the host. */
juce::String emptyWaveText (const juce::String& host);

/** The line under a take's waveform: its length, then where it can be dragged. */
juce::String takeInfoText (double seconds, const juce::String& host);

/** The hint beside the Render section's title. */
juce::String renderSectionHint (const juce::String& host);

/** The detected key under the key choice, or how to get one when nothing tonal is loaded. */
juce::String detectedKeyText (int root, bool minor);
} // namespace tessilo
