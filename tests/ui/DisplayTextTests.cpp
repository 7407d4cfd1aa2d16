// Texts the editor builds from numbers.
#include "ui/DisplayText.h"
#include <gtest/gtest.h>

using namespace tessilo;

TEST (DisplayText, TempoKeyAndLengthTexts)
{
    EXPECT_EQ (tempoAndKeyText (128.0, 9, true), "128 BPM   A minor");
    EXPECT_EQ (tempoAndKeyText (128.5, 1, false), "128.50 BPM   C# major");
    EXPECT_EQ (tempoAndKeyText (138.0, -3, true), "138 BPM   A minor") << "roots wrap into 0..11";
    EXPECT_EQ (tempoSourceText (true), "tempo from FL");
    EXPECT_EQ (tempoSourceText (false), "tempo: waiting for FL (138 until then)");
    EXPECT_EQ (detectedKeyText (-1, true), "Load a tonal sample to detect");
    EXPECT_EQ (detectedKeyText (4, false), "Detected: E major");
    EXPECT_EQ (secondsText (3.5), "3.50 s");
    EXPECT_EQ (secondsText (16.0), "16.0 s");
}
