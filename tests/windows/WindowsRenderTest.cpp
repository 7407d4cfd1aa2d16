// A whole render on Windows: the render thread, the spectral engine path through FFTW, the
// finishing and the 24-bit WAV writer, collected by the processor's timer.
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
using namespace testing_support;

TEST (WindowsRender, TextureStretchRendersAFinishedTakeIntoTheDatedFolder)
{
    TempFolder temp;
    const auto renders = temp.file ("renders");
    tessilo::setRendersFolderOverride (renders);

    const auto pad = temp.file ("pad.wav");
    ASSERT_TRUE (writeWav (pad, sine (220.0, 48000.0, 96000, 0.5f), 48000.0));
    tessilo::TessiloProcessor processor;
    ASSERT_TRUE (processor.loadIntoSlot (0, pad));
    auto* mode = processor.parameters.getParameter ("texMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f)); // Stretch: spectral resynthesis

    processor.startRender();
    ASSERT_TRUE (processor.isRendering());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! processor.isRendering(); }, 120000));
    tessilo::setRendersFolderOverride ({});

    ASSERT_EQ (processor.getHistory().size(), 1u) << processor.getStatusMessage();
    const auto file = processor.getHistory()[0].file;
    EXPECT_EQ (file.getParentDirectory(), renders.getChildFile (juce::Time::getCurrentTime().formatted ("%Y-%m-%d")));
    EXPECT_TRUE (file.getFileName().endsWith (" - 138 bpm.wav")) << file.getFileName();
    int bits = 0;
    const auto audio = readAudio (file, nullptr, &bits);
    EXPECT_EQ (bits, 24);
    ASSERT_GT (audio.getNumSamples(), 48000);
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
            peak = std::max (peak, std::abs (audio.getSample (c, i)));
        }
    EXPECT_NEAR (peak, 0.891f, 0.002f);
    EXPECT_TRUE (processor.getStatusMessage().startsWith ("Rendered Texture")) << processor.getStatusMessage();
}
} // namespace
