// Texts the editor builds from numbers.
#include "processor/HostName.h"
#include "ui/DisplayText.h"
#include "ui/EngineControls.h"
#include <gtest/gtest.h>

using namespace tessilo;

TEST (DisplayText, TempoKeyAndLengthTexts)
{
    // Whole tempos print without decimals and others with two. Roots count semitones from C, so 9
    // is A and 1 is C#.
    EXPECT_EQ (tempoAndKeyText (128.0, 9, true), "128 BPM   A minor");
    EXPECT_EQ (tempoAndKeyText (128.5, 1, false), "128.50 BPM   C# major");
    // -3 wraps to -3 + 12 = 9, which is A.
    EXPECT_EQ (tempoAndKeyText (138.0, -3, true), "138 BPM   A minor") << "roots wrap into 0..11";
    // Here -1 means that no key was found; it does not wrap to B as it would in the tempo text.
    EXPECT_EQ (detectedKeyText (-1, true), "Load a tonal sample to detect");
    EXPECT_EQ (detectedKeyText (4, false), "Detected: E major");
    // Short lengths show two decimals and longer ones a single decimal.
    EXPECT_EQ (secondsText (3.5), "3.50 s");
    EXPECT_EQ (secondsText (16.0), "16.0 s");
}

// Every text that names the host names the one running, or "your DAW" where there is none to name.
TEST (DisplayText, TextsNameTheRunningHostOrYourDaw)
{
    using Host = juce::PluginHostType;
    using Wrapper = juce::AudioProcessor::WrapperType;
    // One simulated host and wrapper with the name expected in the texts. An empty host leaves the
    // real detection in place.
    struct Case
    {
        std::optional<Host::HostType> simulated;
        Wrapper wrapper;
        const char* name;
    };
    const Case cases[] = {
        { std::nullopt, juce::AudioProcessor::wrapperType_VST3, "your DAW" }, // this test program is no host
        { Host::Ardour, juce::AudioProcessor::wrapperType_VST3, "Ardour" },
        { Host::Reaper, juce::AudioProcessor::wrapperType_LV2, "Reaper" },
        { Host::BitwigStudio, juce::AudioProcessor::wrapperType_VST3, "Bitwig Studio" },
        { Host::UnknownHost, juce::AudioProcessor::wrapperType_VST3, "your DAW" },
        { Host::Ardour, juce::AudioProcessor::wrapperType_Standalone, "your DAW" },
    };
    for (const auto& c : cases)
    {
        // This sets state that hostName() reads, so it has to come before every text built in this
        // round.
        simulateHostForTesting (c.simulated, c.wrapper);
        const juce::String host = c.name;
        SCOPED_TRACE (host);
        EXPECT_EQ (hostName(), host);
        EXPECT_EQ (tempoSourceText (true, hostName()), "tempo from " + host);
        EXPECT_EQ (tempoSourceText (false, hostName()), "tempo: waiting for " + host + " (138 until then)");
        EXPECT_EQ (emptyWaveText (hostName()), "Your render appears here. Drag it straight into " + host + "'s playlist.");
        EXPECT_EQ (takeInfoText (3.5, hostName()), "3.50 s    drag into " + host);
        EXPECT_EQ (renderSectionHint (hostName()), "Click the waveform to play, drag it into " + host);
        EXPECT_EQ (renderedText ("Gate take", hostName()), "Rendered Gate take. Drag it into " + host + ", or play note 60.");

        // Stays empty if no control has the id morEnds, and then the check below fails instead of
        // passing unnoticed.
        juce::String endsTooltip;
        for (const auto& spec : engineControls (1).topRow)
            if (spec.id == "morEnds")
                endsTooltip = spec.tooltip;
        EXPECT_TRUE (endsTooltip.endsWith ("Loop: the end crossfades into the start, so it loops seamlessly in " + host))
            << endsTooltip;
    }
    // The simulated host outlives a single test, so it is cleared here to keep it out of the tests
    // that follow.
    simulateHostForTesting (std::nullopt);
}
