// Arbitrary bytes as a saved project through setStateInformation, into one long-lived instance.
// What must hold: a blob that is not the plug-in's own (too short, wrong magic, unparsable XML,
// another root) changes nothing at all; whatever came in, the instance keeps working: a good blob
// restores exactly afterwards and the take still plays finite audio.
#include "FuzzSupport.h"

namespace
{
using fuzz_support::fail;

juce::MemoryBlock stateOf (tessilo::TessiloProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct Fixture
{
    tessilo::TessiloProcessor instance;
    juce::MemoryBlock goodBlob;
    juce::MidiBuffer noteOn;

    Fixture()
    {
        // Files the seed corpus names: a sample and a take at fixed paths.
        const auto folder = juce::File ("/tmp/vantorel-fuzz-fixtures");
        folder.createDirectory();
        juce::AudioBuffer<float> tone (2, 6000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 6000; ++i)
                tone.setSample (c, i, 0.5f * std::sin ((float) i * 0.0627f));
        fuzz_support::writeWav (folder.getChildFile ("tone.wav"), tone, 22050.0);
        fuzz_support::writeWav (folder.getChildFile ("take.wav"), tone, 48000.0);

        // The good state: a sample in slot 3, moved parameters, a lock of its own, one take selected.
        tessilo::TessiloProcessor reference;
        reference.loadIntoSlot (2, folder.getChildFile ("tone.wav"));
        reference.toggleLock ("texSpace");
        for (auto* p : reference.getParameters())
            p->setValueNotifyingHost (0.3f);
        reference.getStateInformation (goodBlob);

        instance.prepareToPlay (48000.0, 256);
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    }

    void restoreGood() { instance.setStateInformation (goodBlob.getData(), (int) goodBlob.getSize()); }
};

Fixture* fixture = nullptr;

// JUCE's own getXmlFromBinary reads past the end of malformed text, so the oracle checks the
// UTF-8 first and ends the text with a space, as the plug-in does.
bool isOwnBlob (const uint8_t* data, size_t size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;
    const int stated = (int) juce::ByteOrder::littleEndianInt (data + 4);
    const int length = std::min ((int) size - 8, stated);
    const auto* text = reinterpret_cast<const char*> (data) + 8;
    if (stated <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
        return false;
    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length) + " ");
    return xml != nullptr && xml->hasTagName ("Tessilo");
}

/** Seeds for the corpus: the good blob and variants with missing files, odd indexes and takes. */
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto good = juce::AudioProcessor::getXmlFromBinary (fixture->goodBlob.getData(), (int) fixture->goodBlob.getSize());
    auto write = [&folder] (const juce::String& name, const juce::XmlElement& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        folder.getChildFile (name).replaceWithData (blob.getData(), blob.getSize());
    };
    write ("good", *good);

    auto odd = std::make_unique<juce::XmlElement> (*good);
    auto* pool = odd->getChildByName ("Pool");
    pool->createNewChildElement ("Slot")->setAttribute ("index", "-3");
    pool->getChildElement (1)->setAttribute ("path", "/tmp/vantorel-fuzz-fixtures/tone.wav");
    pool->createNewChildElement ("Whatever")->setAttribute ("path", "/tmp/vantorel-fuzz-fixtures/missing.wav");
    pool->createNewChildElement ("Slot")->setAttribute ("index", "99");
    auto* history = odd->getChildByName ("History");
    history->setAttribute ("selected", "1");
    for (auto* path : { "/tmp/vantorel-fuzz-fixtures/take.wav", "/tmp/vantorel-fuzz-fixtures/gone.wav",
                        "/tmp/vantorel-fuzz-fixtures/tone.wav", "/tmp/vantorel-fuzz-fixtures" })
    {
        auto* take = history->createNewChildElement ("Take");
        take->setAttribute ("path", path);
        take->setAttribute ("label", "Seed take");
    }
    odd->getChildByName ("Locks")->setAttribute ("ids", ",texTone,, ,arpEcho,nonsense");
    write ("odd", *odd);

    // Takes with recipes: one as the plug-in writes it, one from a newer version, one out of range.
    auto withRecipes = std::make_unique<juce::XmlElement> (*good);
    auto* takes = withRecipes->getChildByName ("History");
    takes->setAttribute ("selected", "0");
    for (auto* recipe : { "<Recipe version=\"1\" engine=\"0\" seed=\"12345678901234567890\" bpm=\"127.5\" sampleRate=\"48000\" "
                          "keyTonic=\"9\" keyMinor=\"1\"><Params texSources=\"4\" texSpread=\"0.61\" slotPitch3=\"7\"/>"
                          "<Source slot=\"2\" name=\"tone\" path=\"/tmp/vantorel-fuzz-fixtures/tone.wav\" hash=\"0123456789abcdef\"/>"
                          "<Locks ids=\"texSources,texLength\"/></Recipe>",
                          "<Recipe version=\"7\" engine=\"4\" seed=\"1\" bpm=\"90\" sampleRate=\"44100\" colour=\"teal\">"
                          "<Params arpGate=\"0.5\" warp=\"9\"/><Future/></Recipe>",
                          "<Recipe engine=\"9\" seed=\"-1\" bpm=\"1e300\" sampleRate=\"0\"><Params arpRate=\"99\"/></Recipe>" })
    {
        auto* take = takes->createNewChildElement ("Take");
        take->setAttribute ("path", "/tmp/vantorel-fuzz-fixtures/take.wav");
        take->setAttribute ("label", "Take with a recipe");
        take->addChildElement (juce::parseXML (juce::String (recipe)).release());
    }
    write ("recipes", *withRecipes);

    juce::XmlElement other ("SomeoneElse");
    other.createNewChildElement ("PARAMS");
    write ("other-root", other);

    juce::XmlElement bare ("Tessilo");
    write ("bare", bare);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseJuce();
    fixture = new Fixture(); // lives as long as the fuzzing process
    const auto seeds = juce::SystemStats::getEnvironmentVariable ("VANTOREL_FUZZ_WRITE_SEEDS", {});
    if (seeds.isNotEmpty())
        writeSeeds (juce::File (seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    auto& p = fixture->instance;
    fixture->restoreGood();
    const auto before = stateOf (p);
    const auto statusBefore = p.getStatusMessage();

    p.setStateInformation (data, (int) size);

    if (! isOwnBlob (data, size))
    {
        if (stateOf (p) != before || p.getStatusMessage() != statusBefore)
            fail ("a blob that is not ours changes nothing", juce::String ((int) size) + " bytes");
        return 0;
    }

    if (p.getCurrentTake() < -1 || p.getCurrentTake() >= (int) p.getHistory().size())
        fail ("the current take is an entry of the history or -1", juce::String (p.getCurrentTake()));
    for (auto& entry : p.getHistory())
        if (! entry.overview.empty() && entry.overview.size() != 256)
            fail ("history overviews are empty or 256 pairs", entry.label);

    // Still working: plays finite audio from whatever take it now has, then a good blob restores exactly.
    juce::AudioBuffer<float> block (2, 256);
    auto midi = fixture->noteOn;
    p.processBlock (block, midi);
    if (! fuzz_support::allFinite (block) || block.getMagnitude (0, 256) > 4.0f)
        fail ("finite playback after a restore", {});
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    p.processBlock (block, off);

    fixture->restoreGood();
    const auto after = stateOf (p);
    if (after != before)
        fail ("a good blob restores exactly after any other",
              "expected " + juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize())->toString()
              + "\ngot " + juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize())->toString());
    return 0;
}
