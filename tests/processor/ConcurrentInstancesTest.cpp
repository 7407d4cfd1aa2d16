// Eight instances in one host process rendering at once with the same settings, as a producer
// who duplicates a track does. A host cannot start a render itself (only the editor's buttons
// can), so the instances are driven here in-process, each with a playing audio thread.
#include "ProcessorDriving.h"
#include "render/RenderFiles.h"
#include <gtest/gtest.h>

namespace
{
using namespace processor_driving;

TEST (ConcurrentInstances, EightRenderingAtOnceEachKeepAWholeFileOfItsOwn)
{
    testing_support::TempFolder temp;
    tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders"));

    constexpr int count = 8;
    std::vector<std::unique_ptr<tessilo::TessiloProcessor>> instances;
    std::vector<std::unique_ptr<AudioThread>> audio;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back (std::make_unique<tessilo::TessiloProcessor>());
        instances.back()->prepareToPlay (48000.0, 256);
        prepareRender (*instances.back(), temp.folder, 3, 2); // identical Slicer renders of one bar
        audio.push_back (std::make_unique<AudioThread> (*instances.back(), 256));
    }

    for (auto& p : instances)
        p->startRender();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&]
    {
        for (auto& p : instances)
            if (p->isRendering())
                return false;
        return true;
    }, 120000));
    for (auto& a : audio)
        a->stop();

    const int expectedFrames = (int) std::lround (4 * 60.0 / 138.0 * 48000.0);
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (i);
        auto& p = *instances[(size_t) i];
        EXPECT_FALSE (p.getStatusIsError()) << p.getStatusMessage();
        ASSERT_EQ (p.getHistory().size(), 1u);
        const auto file = p.getHistory()[0].file;
        EXPECT_FALSE (files.contains (file)) << "two instances share " << file.getFileName();
        files.add (file);

        double rate = 0.0;
        const auto written = testing_support::readAudio (file, &rate);
        EXPECT_EQ (written.getNumSamples(), expectedFrames);
        EXPECT_EQ (rate, 48000.0);
        EXPECT_NEAR (written.getMagnitude (0, written.getNumSamples()), 0.891f, 0.001f);
        EXPECT_TRUE (audio[(size_t) i]->allFinite.load());
    }
    EXPECT_EQ (temp.folder.getChildFile ("renders").findChildFiles (juce::File::findFiles, true, "*").size(), count)
        << "no partial files left behind";
    tessilo::setRendersFolderOverride ({});
}
} // namespace
