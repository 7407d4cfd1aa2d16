// The saved state: its exact bytes, round trips, missing files and hostile blobs.
#include "model/Mutate.h"
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
using namespace tessilo;
using testing_support::TempFolder;

juce::MemoryBlock saveState (TessiloProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (TessiloProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps hand-written XML in the same binary header that a saved state has. Text that does not
// parse gives an empty block, so broken XML has to be built by hand instead.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void setPlain (TessiloProcessor& p, const juce::String& id, float value)
{
    auto* prm = p.parameters.getParameter (id);
    prm->setValueNotifyingHost (prm->convertTo0to1 (value));
}

// Reads the value in the parameter's own unit, not the normalised one; for a choice that is its
// index.
float plain (TessiloProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

// One second of sound, which the history test relies on when it expects a length of 1.0.
juce::File writeTone (const TempFolder& tmp, const juce::String& name, double frequency = 440.0)
{
    const auto file = tmp.file (name);
    EXPECT_TRUE (testing_support::writeWav (file, testing_support::sine (frequency, 48000.0, 48000), 48000.0));
    return file;
}

TEST (PluginState, FreshInstanceWritesTheDocumentedBlob)
{
    TessiloProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Eight header bytes and the closing zero make nine, so a larger block can be read at the
    // offsets used below.
    ASSERT_GT (block.getSize(), 9u);
    // The magic number is stored with its lowest byte first: 0x56, 0x43, 0x32, 0x21 are the
    // characters V, C, 2 and !.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length field counts the XML text alone: 4 bytes of magic, 4 of length and the zero after
    // the text add the 9.
    ASSERT_EQ (length + 9, block.getSize());
    EXPECT_EQ (bytes[8 + length], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length);
    EXPECT_FALSE (text.containsChar ('\n'));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Tessilo");
    ASSERT_EQ (xml->getNumChildElements(), 4);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 108);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "Pool");
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "Locks");
    // A fresh instance already has locks. Their order is part of the saved bytes, so reordering
    // them fails here too.
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("ids"),
               "texSources,texCombine,texLength,morSourceA,morSourceB,morLength,morEnds,impSource,impLength,"
               "impType,slcSources,slcLength,arpSources,arpLength");
    EXPECT_EQ (xml->getChildElement (3)->getTagName(), "History");
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("selected"), "-1");
    EXPECT_EQ (xml->getChildElement (3)->getNumChildElements(), 0);
}

TEST (PluginState, RoundTripCarriesParametersSlotsAndLocks)
{
    TempFolder tmp;
    TessiloProcessor a;
    setPlain (a, "texSpread", 0.61f);
    setPlain (a, "engine", 3.0f);
    setPlain (a, "slotVolume4", -12.0f);
    // texTone is not among the default locks, so toggling it adds one and makes the list differ
    // from a fresh instance's.
    a.toggleLock ("texTone");
    ASSERT_TRUE (a.loadIntoSlot (1, writeTone (tmp, "pad.wav")));
    ASSERT_TRUE (a.loadIntoSlot (5, writeTone (tmp, "lead.wav", 660.0)));

    TessiloProcessor b;
    b.setStatus ("before", false);
    restore (b, saveState (a));
    EXPECT_FLOAT_EQ (plain (b, "texSpread"), 0.61f);
    EXPECT_EQ (plain (b, "engine"), 3.0f);
    EXPECT_FLOAT_EQ (plain (b, "slotVolume4"), -12.0f);
    EXPECT_EQ (b.getLockedParameters(), a.getLockedParameters());
    // Bit n stands for slot n counted from 0, so slots 1 and 5 give 2 + 32 = 34.
    EXPECT_EQ (b.loadedMask(), (1 << 1) | (1 << 5));
    EXPECT_EQ (b.getSlots()[1]->file, tmp.file ("pad.wav"));
    EXPECT_TRUE (b.getHistory().empty());
    EXPECT_EQ (b.getStatusMessage(), "before"); // nothing missing, nothing selected: the status stays
    // Saving again must give identical bytes, which also covers the parts of the state not
    // compared one by one above.
    EXPECT_EQ (saveState (b), saveState (a));
}

TEST (PluginState, MissingSamplesAreNamedInElementOrder)
{
    TempFolder tmp;
    TessiloProcessor a;
    for (auto [slot, name] : { std::pair { 0, "kick.wav" }, { 2, "pad.wav" }, { 4, "vox.wav" } })
        ASSERT_TRUE (a.loadIntoSlot (slot, writeTone (tmp, name)));
    // Saved while the three files still exist; deleting two afterwards shows that the state holds
    // paths and not the audio.
    const auto block = saveState (a);
    tmp.file ("kick.wav").deleteFile();
    tmp.file ("vox.wav").deleteFile();

    TessiloProcessor b;
    restore (b, block);
    EXPECT_EQ (b.getStatusMessage(), "Couldn't find kick.wav, vox.wav. Drop them in again.");
    EXPECT_TRUE (b.getStatusIsError());
    EXPECT_EQ (b.loadedMask(), 1 << 2);
}

TEST (PluginState, LocksAttributeEmptyVersusAbsent)
{
    TessiloProcessor p;
    // An attribute that is present but empty clears the list, including the locks a fresh instance
    // starts with.
    restore (p, blobOf ("<Tessilo><Locks ids=\"\"/></Tessilo>"));
    EXPECT_TRUE (p.getLockedParameters().isEmpty());

    TessiloProcessor q;
    // The extra lock makes a fall back to the defaults visible: without a Locks element the list
    // must stay as it is.
    q.toggleLock ("arpTone");
    const auto locks = q.getLockedParameters();
    restore (q, blobOf ("<Tessilo/>"));
    EXPECT_EQ (q.getLockedParameters(), locks);

    // Empty and blank items between the commas are skipped, and the remaining IDs keep their
    // order.
    restore (q, blobOf ("<Tessilo><Locks ids=\",texTone,, ,arpEcho,\"/></Tessilo>"));
    EXPECT_EQ (q.getLockedParameters(), juce::StringArray ({ "texTone", "arpEcho" }));

    // IDs that name no parameter are dropped, so they are not written back either.
    restore (q, blobOf ("<Tessilo><Locks ids=\"texTone,texTon,nonsense,arpEcho\"/></Tessilo>"));
    EXPECT_EQ (q.getLockedParameters(), juce::StringArray ({ "texTone", "arpEcho" }));
}

TEST (PluginState, HistoryDropsMissingTakesAndChecksTheSelectionAgainstTheRebuiltList)
{
    TempFolder tmp;
    const auto first = writeTone (tmp, "one.wav");
    const auto third = writeTone (tmp, "three.wav");
    const auto junk = tmp.file ("junk.wav");
    junk.replaceWithText ("not audio at all");

    // Four entries are written but gone.wav does not exist, so the rebuilt list is One, Three,
    // Junk. The junk file exists and keeps its place, though without length or overview, because
    // it cannot be read as audio.
    const auto xml = "<Tessilo><History selected=\"2\">"
                     "<Take path=\"" + first.getFullPathName() + "\" label=\"One\"/>"
                     "<Take path=\"" + tmp.file ("gone.wav").getFullPathName() + "\" label=\"Two\"/>"
                     "<Take path=\"" + third.getFullPathName() + "\" label=\"Three\"/>"
                     "<Take path=\"" + junk.getFullPathName() + "\" label=\"Junk\"/>"
                     "</History></Tessilo>";
    TessiloProcessor p;
    restore (p, blobOf (xml));
    ASSERT_EQ (p.getHistory().size(), 3u);
    EXPECT_EQ (p.getHistory()[0].label, "One");
    EXPECT_EQ (p.getHistory()[1].label, "Three");
    EXPECT_NEAR (p.getHistory()[1].seconds, 1.0, 1e-9);
    EXPECT_EQ (p.getHistory()[1].overview.size(), 256u);
    EXPECT_EQ (p.getHistory()[2].label, "Junk");
    EXPECT_TRUE (p.getHistory()[2].overview.empty());
    EXPECT_EQ (p.getHistory()[2].seconds, 0.0);
    // Index 2 now names the unreadable entry, which the restore selects and reports.
    EXPECT_EQ (p.getCurrentTake(), 2);

    TessiloProcessor q;
    // 3 is a valid index among the four entries written but not among the three left, so nothing
    // is selected.
    restore (q, blobOf (xml.replace ("selected=\"2\"", "selected=\"3\"")));
    EXPECT_EQ (q.getCurrentTake(), -1);
}

TEST (PluginState, HostileBlobsChangeNothingOrFailSafely)
{
    TempFolder tmp;
    const auto good = writeTone (tmp, "good.wav");

    TessiloProcessor p;
    // Moves the state away from the defaults, so a blob that reset the instance would not go
    // unnoticed.
    setPlain (p, "texSize", 0.9f);
    ASSERT_TRUE (p.loadIntoSlot (3, good));
    const auto before = saveState (p);

    // Keeps the header and only the first 12 bytes of the text, which no longer parse as XML.
    juce::MemoryBlock truncated (before.getData(), 20);
    juce::MemoryBlock wrongMagic (before);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock claimsTooMuch (before);
    // The second 32-bit word is the length field, right after the magic number.
    static_cast<juce::uint32*> (claimsTooMuch.getData())[1] = 0x7FFFFFF0;
    juce::MemoryBlock negativeLength (before);
    // Reads as -1 when taken as a signed length.
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0xFFFFFFFF;
    // The size is given because the literal contains zero bytes. 16 bytes are the header and 8
    // characters of text, matching the stored length, so only the XML itself is wrong.
    juce::MemoryBlock brokenXml ("VC2!\x08\0\0\0<a><b></a", 16);
    const juce::MemoryBlock unchanged[] = {
        {}, juce::MemoryBlock ("VC2!", 4), truncated, wrongMagic, negativeLength, brokenXml,
        blobOf ("<OtherPlugin><PARAMS/></OtherPlugin>"),
    };
    // The state is compared after each blob, so a failure is not hidden by a later one.
    for (const auto& blob : unchanged)
    {
        restore (p, blob);
        EXPECT_EQ (saveState (p), before);
    }
    restore (p, claimsTooMuch); // the length is limited to the bytes present: a normal restore
    EXPECT_EQ (saveState (p), before);

    // Hostile contents: folders, relative paths, huge indexes, thousands of elements, bad values.
    juce::MemoryOutputStream poolText;
    // Every third index is too large for an int and the others are -5; even entries point to a
    // real WAV, odd ones to a folder. Both kinds of index therefore meet a file that can be
    // loaded.
    for (int i = 0; i < 10000; ++i)
        poolText << "<Slot index=\"" << (i % 3 == 0 ? "99999999999999999999999" : "-5") << "\" path=\""
                 << (i % 2 == 0 ? good.getFullPathName() : tmp.folder.getFullPathName()) << "\"/>";
    const auto pool = poolText.toString();
    restore (p, blobOf ("<Tessilo><PARAMS><PARAM id=\"texSize\" value=\"nan\"/><PARAM id=\"zzz\" value=\"1\"/></PARAMS>"
                        "<Pool><Slot path=\"relative/x.wav\"/><Slot/>" + pool + "</Pool>"
                        "<Locks ids=\"nonsense,&#1;,texTone\"/>"
                        "<History selected=\"99999999999999999999\"><Take path=\"" + tmp.folder.getFullPathName()
                        + "\"/><Nope/></History></Tessilo>"));
    EXPECT_TRUE (std::isfinite (plain (p, "texSize")));
    // Loadable files came only with the huge index and with -5, and they land in the first and
    // last of the eight slots instead of outside them.
    EXPECT_EQ (p.loadedMask(), (1 << 0) | (1 << 7));
    EXPECT_TRUE (p.getStatusIsError());
    // The names follow element order: x.wav from the relative path, then an empty name from the
    // Slot without attributes.
    EXPECT_TRUE (p.getStatusMessage().startsWith ("Couldn't find x.wav, , "));
    // A folder is not accepted as a take and the unknown element is ignored, so the list is empty
    // and the huge selection finds nothing.
    EXPECT_TRUE (p.getHistory().empty());
    EXPECT_EQ (p.getCurrentTake(), -1);

    // The instance still works: a good blob restores as before.
    restore (p, before);
    EXPECT_EQ (saveState (p), before);
}
} // namespace
