// 300 short renders in a row in one instance: resident memory must not grow beyond what the
// 30-entry history itself holds once the history is full. Prints the memory curve.
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace ids = tessilo::ids;

namespace
{
/** Resident set size in bytes, from /proc/self/statm (its second field, in pages). */
double residentBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) : 0.0;
}

void setPlain (tessilo::TessiloProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

TEST (Soak, ThreeHundredRendersKeepResidentMemoryFlat)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own bookkeeping dominates resident memory; LeakSanitizer covers leaks there";
#else
    testing_support::TempFolder temp;
    tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders"));
    tessilo::TessiloProcessor p;
    p.prepareToPlay (44100.0, 512);
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto file = temp.file ("source " + juce::String (slot) + ".wav");
        ASSERT_TRUE (testing_support::writeWav (file, testing_support::sine (180.0 + 70.0 * slot, 44100.0, 22050, 0.5f), 44100.0));
        ASSERT_TRUE (p.loadIntoSlot (slot, file));
    }
    for (tessilo::ParamId id : { ids::texLength, ids::morLength, ids::impLength, ids::slcLength, ids::arpLength })
        setPlain (p, id, 0.0f); // one beat

    constexpr int renders = 300, historyFull = 60, every = 30;
    double atHistoryFull = 0.0, highest = 0.0;
    juce::String curve;
    curve << "0: " << juce::String (residentBytes() / 1048576.0, 1) << " MB  ";
    int failed = 0;
    for (int r = 1; r <= renders; ++r)
    {
        setPlain (p, ids::engine, (float) (r % 5));
        p.startRender();
        ASSERT_TRUE (p.waitForRender (60000));
        failed += p.getStatusIsError() ? 1 : 0;

        const double rss = residentBytes();
        if (r == historyFull)
            atHistoryFull = rss;
        if (r > historyFull)
            highest = std::max (highest, rss);
        if (r == 1 || r % every == 0)
            curve << r << ": " << juce::String (rss / 1048576.0, 1) << " MB  ";
    }
    std::printf ("resident memory after renders  %s\n", curve.toRawUTF8());
    tessilo::setRendersFolderOverride ({});

    EXPECT_EQ (failed, 0) << p.getStatusMessage();
    EXPECT_EQ (p.getHistory().size(), 30u);
    // The history holds 30 labels and overviews (about 70 kB); the take is replaced, not added.
    // 8 MB leaves room for the allocator's own arenas, far below one leaked take per render.
    EXPECT_LT (highest - atHistoryFull, 8.0 * 1048576.0) << curve;
#endif
}
} // namespace
