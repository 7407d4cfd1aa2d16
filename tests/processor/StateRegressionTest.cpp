// Inputs that the state fuzzer found breaking a property, kept as plain tests.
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

juce::MemoryBlock stateOf (tessilo::TessiloProcessor& p)
{
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return saved;
}

/** A blob holding exactly these bytes of text after JUCE's 8-byte header. */
juce::MemoryBlock rawBlob (const std::string& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1000); // claims more than there is, as a cut-off file does
    out.write (text.data(), text.size());
    out.flush();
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
// Texts on which JUCE's XML parser used to read past the end of its buffer (AddressSanitizer saw
// it): malformed UTF-8 at the end, and a hex character reference cut off by the end. They are
// refused as unparsable, so nothing changes, and the instance goes on working.
TEST (StateRegression, TextsThatMadeTheXmlParserOverrunChangeNothing)
{
    const auto found = juce::File (__FILE__).getSiblingFile ("fuzz-regressions").getChildFile ("state-invalid-utf8-at-end.bin");
    juce::MemoryBlock fuzzed;
    ASSERT_TRUE (found.loadFileAsData (fuzzed));

    const juce::MemoryBlock blobs[] = {
        fuzzed,
        rawBlob ("<?xml version=\"1.0\"?><Tessilo><Locks ids=\"1.00\xfb\x14"),
        rawBlob ("<Tessilo><Locks ids=\"texTone&#x"),
        rawBlob ("<Tessilo><Locks ids=\"texTone&#x1F"),
    };

    tessilo::TessiloProcessor p;
    p.toggleLock ("arpEcho");
    const auto before = stateOf (p);
    for (const auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (stateOf (p), before);
    }

    // A well-formed reference still parses once the text is checked.
    const auto good = rawBlob ("<Tessilo><Locks ids=\"texTone&#x2C;arpEcho\"/></Tessilo>");
    p.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (p.getLockedParameters().joinIntoString (","), "texTone,arpEcho");
}
} // namespace
