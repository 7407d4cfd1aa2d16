// Restoring the history: what a restore shows of each take is what decoding the whole take would
// show, whether the state stores the overview (from now on) or not (older states), and a stored
// overview that no longer fits its file is not trusted.
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock blobOf (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
    return blob;
}

juce::String takeElement (const juce::File& file, const juce::String& label)
{
    return "<Take path=\"" + file.getFullPathName() + "\" label=\"" + label + "\"/>";
}

/** The overview and length the history showed before takes were summarised without decoding. */
tessilo::HistoryEntry decodedInFull (const juce::File& file, const juce::String& label)
{
    juce::String error;
    const auto sample = tessilo::loadSample (file, 600.0, error);
    EXPECT_NE (sample, nullptr) << error;
    return { file, label, sample->overview, sample->audio.getNumSamples() / sample->sampleRate };
}

void expectSameEntries (const std::vector<tessilo::HistoryEntry>& a, const std::vector<tessilo::HistoryEntry>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE (a[i].label);
        EXPECT_EQ (a[i].file, b[i].file);
        EXPECT_EQ (a[i].label, b[i].label);
        EXPECT_EQ (a[i].seconds, b[i].seconds);
        EXPECT_EQ (a[i].overview, b[i].overview);
    }
}

TEST (HistoryRestore, OldAndNewStatesShowEveryTakeAsDecodingItWould)
{
    testing_support::TempFolder temp;
    // Stereo noise at 48 kHz, a mono float tone at 44.1 kHz, and one too short for 256 whole bins.
    const auto noise = temp.file ("noise.wav");
    const auto tone = temp.file ("tone.wav");
    const auto shortTake = temp.file ("short.wav");
    ASSERT_TRUE (testing_support::writeWav (noise, testing_support::noise (100003, 0.7f), 48000.0));
    ASSERT_TRUE (testing_support::writeWav (tone, testing_support::sine (330.0, 44100.0, 77777, 0.6f, 1), 44100.0, 32));
    ASSERT_TRUE (testing_support::writeWav (shortTake, testing_support::sine (900.0, 48000.0, 200, 0.5f), 48000.0));
    const std::vector<tessilo::HistoryEntry> expected {
        decodedInFull (noise, "noise"), decodedInFull (tone, "tone"), decodedInFull (shortTake, "short"),
    };

    const auto oldState = blobOf ("<Tessilo><History selected=\"1\">" + takeElement (noise, "noise") + takeElement (tone, "tone")
                                  + takeElement (shortTake, "short") + "</History></Tessilo>");
    tessilo::TessiloProcessor fromOld;
    fromOld.setStateInformation (oldState.getData(), (int) oldState.getSize());
    expectSameEntries (fromOld.getHistory(), expected);
    EXPECT_EQ (fromOld.getCurrentTake(), 1);

    juce::MemoryBlock newState;
    fromOld.getStateInformation (newState);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (newState.getData(), (int) newState.getSize());
    ASSERT_NE (saved, nullptr);
    ASSERT_TRUE (saved->getChildByName ("History")->getChildElement (0)->hasAttribute ("overview"));
    tessilo::TessiloProcessor fromNew;
    fromNew.setStateInformation (newState.getData(), (int) newState.getSize());
    expectSameEntries (fromNew.getHistory(), expected);

    // The noise take is replaced by a shorter file: its stored overview no longer belongs to it.
    ASSERT_TRUE (testing_support::writeWav (noise, testing_support::noise (50001, 0.2f, 2, 7), 48000.0));
    tessilo::TessiloProcessor afterChange;
    afterChange.setStateInformation (newState.getData(), (int) newState.getSize());
    expectSameEntries ({ afterChange.getHistory()[0] }, { decodedInFull (noise, "noise") });
}
} // namespace
