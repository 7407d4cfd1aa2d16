// Inputs that the state fuzzer found breaking a property, kept as plain tests.
#include "core/TessiloProcessor.h"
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

juce::String savedSelected (tessilo::TessiloProcessor& p)
{
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    return xml->getChildByName ("History")->getStringAttribute ("selected");
}

// A project with a selected take, then one with no takes: the old index stays behind in the
// processor but must not be saved, or reopening would select a take the user never chose.
TEST (StateRegression, StaleTakeIndexIsSavedAsNone)
{
    testing_support::TempFolder temp;
    const auto take = temp.file ("take.wav");
    ASSERT_TRUE (testing_support::writeWav (take, testing_support::sine (300.0, 48000.0, 6000), 48000.0));

    tessilo::TessiloProcessor p;
    const auto withTakes = blobOf ("<Tessilo><History selected=\"1\"><Take path=\"" + take.getFullPathName()
                                   + "\" label=\"a\"/><Take path=\"" + take.getFullPathName() + "\" label=\"b\"/></History></Tessilo>");
    p.setStateInformation (withTakes.getData(), (int) withTakes.getSize());
    ASSERT_EQ (p.getCurrentTake(), 1);
    EXPECT_EQ (savedSelected (p), "1");

    const auto withoutTakes = blobOf ("<Tessilo><History selected=\"-1\"/></Tessilo>");
    p.setStateInformation (withoutTakes.getData(), (int) withoutTakes.getSize());
    EXPECT_EQ (p.getCurrentTake(), -1);
    EXPECT_EQ (savedSelected (p), "-1");

    // And the first blob restored again gives back exactly what it held.
    p.setStateInformation (withTakes.getData(), (int) withTakes.getSize());
    EXPECT_EQ (savedSelected (p), "1");
}
} // namespace
