// The Ardour test's own helper: writes the fixture audio, puts a Vantorel state into a saved Ardour
// session (VST3 or LV2), reads back the state the plug-in wrote, and measures the exported audio.
// It links JUCE only, none of the plug-in's code: it sees what a host and a listener see.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double fixtureRate = 48000.0;
constexpr int takeFrames = 12000;
constexpr const char* stateParameter = "texDensity";
constexpr const char* stateValue = "0.85";
constexpr const char* lv2StateKey = "https://vellmarch.example/plugins/vantorel:StateString";

int fail (const juce::String& message)
{
    std::cerr << "FAIL: " << message << std::endl;
    return 1;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fixtureRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& rate)
{
    if (! file.existsAsFile())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels < 1)
        return false;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    rate = reader->sampleRate;
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}

// A tonal sample for slot 2 and a take that starts at full level, so its onset is its first frame.
int writeFixtures (const juce::File& folder)
{
    folder.createDirectory();
    juce::AudioBuffer<float> pad (2, 48000);
    juce::AudioBuffer<float> take (2, takeFrames);
    juce::Random random (11);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < pad.getNumSamples(); ++i)
    {
        const float v = 0.5f * (float) std::sin (twoPi * 220.0 * i / fixtureRate);
        pad.setSample (0, i, v);
        pad.setSample (1, i, v);
    }
    for (int i = 0; i < takeFrames; ++i)
    {
        const float envelope = 1.0f - 0.5f * (float) i / (float) takeFrames;
        const float v = 0.8f * envelope * (float) std::cos (twoPi * 440.0 * i / fixtureRate);
        take.setSample (0, i, v);
        take.setSample (1, i, 0.5f * v + 0.1f * (random.nextFloat() - 0.5f));
    }
    if (! writeWav (folder.getChildFile ("pad.wav"), pad) || ! writeWav (folder.getChildFile ("take.wav"), take))
        return fail ("could not write the fixtures into " + folder.getFullPathName());
    return 0;
}

// The plug-in's own state: one parameter changed, the pad in a slot (index 0 .. 7), one take selected.
juce::MemoryBlock pluginState (const juce::File& folder, int slotIndex = 2)
{
    juce::XmlElement root ("Tessilo");
    auto* params = root.createNewChildElement ("PARAMS");
    auto* param = params->createNewChildElement ("PARAM");
    param->setAttribute ("id", stateParameter);
    param->setAttribute ("value", stateValue);
    auto* slot = root.createNewChildElement ("Pool")->createNewChildElement ("Slot");
    slot->setAttribute ("index", slotIndex);
    slot->setAttribute ("path", folder.getChildFile ("pad.wav").getFullPathName());
    root.createNewChildElement ("Locks")->setAttribute ("ids", "texTone");
    auto* history = root.createNewChildElement ("History");
    history->setAttribute ("selected", 0);
    auto* take = history->createNewChildElement ("Take");
    take->setAttribute ("path", folder.getChildFile ("take.wav").getFullPathName());
    take->setAttribute ("label", "Fixture take");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

//==============================================================================
// Ardour keeps a VST3 plug-in's state as a .vstpreset image in base64: a 48-byte header ("VST3",
// version, class ID, offset of the chunk list), the chunks, then "List" with (id, offset, size).
struct PresetChunk
{
    juce::String id;
    juce::MemoryBlock data;
};

bool parsePreset (const juce::MemoryBlock& image, juce::String& classId, std::vector<PresetChunk>& chunks)
{
    const auto* bytes = static_cast<const char*> (image.getData());
    const auto size = (juce::int64) image.getSize();
    if (size < 48 || juce::String (bytes, 4) != "VST3")
        return false;
    classId = juce::String (bytes + 8, 32);
    const auto listAt = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    if (listAt < 48 || listAt + 8 > size || juce::String (bytes + listAt, 4) != "List")
        return false;
    const int count = (int) juce::ByteOrder::littleEndianInt (bytes + listAt + 4);
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listAt + 8 + i * 20;
        if (entry + 20 > bytes + size)
            return false;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);
        if (offset < 0 || length < 0 || offset + length > size)
            return false;
        chunks.push_back ({ juce::String (entry, 4), juce::MemoryBlock (bytes + offset, (size_t) length) });
    }
    return true;
}

juce::MemoryBlock buildPreset (const juce::String& classId, const std::vector<PresetChunk>& chunks)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    juce::int64 listAt = 48;
    for (const auto& c : chunks)
        listAt += (juce::int64) c.data.getSize();
    out.writeInt64 (listAt);
    for (const auto& c : chunks)
        out.write (c.data.getData(), c.data.getSize());
    out.write ("List", 4);
    out.writeInt ((int) chunks.size());
    juce::int64 offset = 48;
    for (const auto& c : chunks)
    {
        out.write (c.id.toRawUTF8(), 4);
        out.writeInt64 (offset);
        out.writeInt64 ((juce::int64) c.data.getSize());
        offset += (juce::int64) c.data.getSize();
    }
    return out.getMemoryBlock();
}

// The Vantorel processor's <vst3> element in a session document.
juce::XmlElement* vst3StateIn (juce::XmlElement& session)
{
    juce::XmlElement* found = nullptr;
    std::function<void (juce::XmlElement&)> search = [&] (juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("Processor") && child->getStringAttribute ("type") == "vst3"
                && child->getStringAttribute ("name") == "Vantorel")
                found = child->getChildByName ("vst3");
            else
                search (*child);
        }
    };
    search (session);
    return found;
}

juce::File sessionFile (const juce::File& sessionFolder)
{
    return sessionFolder.getChildFile (sessionFolder.getFileName() + ".ardour");
}

int injectVst3 (const juce::File& sessionFolder, const juce::File& fixtures)
{
    const auto file = sessionFile (sessionFolder);
    auto session = juce::parseXML (file);
    if (session == nullptr)
        return fail ("cannot parse " + file.getFullPathName());
    auto* state = vst3StateIn (*session);
    auto* chunk = state != nullptr ? state->getChildByName ("chunk") : nullptr;
    if (chunk == nullptr)
        return fail ("no Vantorel VST3 state chunk in " + file.getFullPathName());

    juce::MemoryOutputStream decoded;
    juce::String classId;
    std::vector<PresetChunk> chunks;
    if (! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim())
        || ! parsePreset (decoded.getMemoryBlock(), classId, chunks))
        return fail ("the saved VST3 state is not a preset image");
    bool replaced = false;
    for (auto& c : chunks)
        if (c.id == "Comp")
        {
            c.data = pluginState (fixtures);
            replaced = true;
        }
    if (! replaced)
        return fail ("the saved VST3 state has no component chunk");

    const auto image = buildPreset (classId, chunks);
    chunk->deleteAllTextElements();
    chunk->addTextElement (juce::Base64::toBase64 (image.getData(), image.getSize()));
    if (! session->writeTo (file))
        return fail ("cannot write " + file.getFullPathName());
    return 0;
}

// The folder holding the state Ardour saved for the LV2 instance (plugins/<id>/<state-dir>).
juce::File lv2StateFile (const juce::File& sessionFolder)
{
    auto session = juce::parseXML (sessionFile (sessionFolder));
    if (session == nullptr)
        return {};
    juce::File result;
    std::function<void (juce::XmlElement&)> search = [&] (juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("Processor") && child->getStringAttribute ("type") == "lv2"
                && child->getStringAttribute ("name") == "Vantorel")
            {
                if (auto* lv2 = child->getChildByName ("lv2"))
                    result = sessionFolder.getChildFile ("plugins")
                                 .getChildFile (child->getStringAttribute ("id"))
                                 .getChildFile (lv2->getStringAttribute ("state-dir"))
                                 .getChildFile ("state.ttl");
            }
            else
                search (*child);
        }
    };
    search (*session);
    return result;
}

// The quoted value after the state key in a state.ttl, as (start, end) offsets of the text.
juce::Range<int> lv2StateValue (const juce::String& ttl)
{
    const int key = ttl.indexOf (juce::String ("<") + lv2StateKey + ">");
    const int open = key < 0 ? -1 : ttl.indexOfChar (key, '"');
    const int close = open < 0 ? -1 : ttl.indexOfChar (open + 1, '"');
    if (close < 0)
        return {};
    return { open + 1, close };
}

int injectLv2 (const juce::File& sessionFolder, const juce::File& fixtures)
{
    const auto file = lv2StateFile (sessionFolder);
    const auto ttl = file.loadFileAsString();
    const auto value = lv2StateValue (ttl);
    if (value.isEmpty())
        return fail ("no Vantorel LV2 state in " + file.getFullPathName());
    const auto text = ttl.replaceSection (value.getStart(), value.getLength(), pluginState (fixtures).toBase64Encoding());
    if (! file.replaceWithText (text))
        return fail ("cannot write " + file.getFullPathName());
    return 0;
}

//==============================================================================
// The plug-in's state as the plug-in itself last saved it into the session.
std::unique_ptr<juce::XmlElement> savedPluginState (const juce::String& format, const juce::File& sessionFolder)
{
    juce::MemoryBlock blob;
    if (format == "vst3")
    {
        auto session = juce::parseXML (sessionFile (sessionFolder));
        auto* state = session != nullptr ? vst3StateIn (*session) : nullptr;
        auto* chunk = state != nullptr ? state->getChildByName ("chunk") : nullptr;
        juce::MemoryOutputStream decoded;
        juce::String classId;
        std::vector<PresetChunk> chunks;
        if (chunk == nullptr || ! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim())
            || ! parsePreset (decoded.getMemoryBlock(), classId, chunks))
            return {};
        for (auto& c : chunks)
            if (c.id == "Comp")
                blob = c.data;
    }
    else
    {
        const auto ttl = lv2StateFile (sessionFolder).loadFileAsString();
        const auto value = lv2StateValue (ttl);
        if (value.isEmpty() || ! blob.fromBase64Encoding (ttl.substring (value.getStart(), value.getEnd())))
            return {};
    }
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

int checkState (const juce::String& format, const juce::File& sessionFolder, const juce::File& fixtures)
{
    const auto xml = savedPluginState (format, sessionFolder);
    if (xml == nullptr || ! xml->hasTagName ("Tessilo"))
        return fail ("the session holds no Vantorel state written by the plug-in");

    // The injected state names one parameter; the plug-in writes all of them. Fewer means the host
    // kept the injected bytes instead of asking the plug-in.
    auto* params = xml->getChildByName ("PARAMS");
    if (params == nullptr || params->getNumChildElements() < 100)
        return fail ("the session still holds the injected state, not one the plug-in wrote");
    juce::String value;
    for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == stateParameter)
            value = p->getStringAttribute ("value");
    if (value.isEmpty() || std::abs (value.getDoubleValue() - juce::String (stateValue).getDoubleValue()) > 1.0e-4)
        return fail (juce::String (stateParameter) + " came back as '" + value + "', not " + stateValue);

    auto* pool = xml->getChildByName ("Pool");
    auto* slot = pool != nullptr ? pool->getChildByName ("Slot") : nullptr;
    const auto pad = fixtures.getChildFile ("pad.wav").getFullPathName();
    if (slot == nullptr || slot->getIntAttribute ("index", -1) != 2 || slot->getStringAttribute ("path") != pad)
        return fail ("slot 2 did not come back holding " + pad);

    auto* history = xml->getChildByName ("History");
    auto* take = history != nullptr ? history->getChildByName ("Take") : nullptr;
    const auto takePath = fixtures.getChildFile ("take.wav").getFullPathName();
    if (take == nullptr || history->getIntAttribute ("selected", -1) != 0 || take->getStringAttribute ("path") != takePath)
        return fail ("the selected take did not come back as " + takePath);
    if (xml->getChildByName ("Locks") == nullptr || xml->getChildByName ("Locks")->getStringAttribute ("ids") != "texTone")
        return fail ("the locks did not come back");

    std::cout << format << " state came back: " << stateParameter << " = " << value << ", slot 2 = " << pad
              << ", take 0 = " << takePath << std::endl;
    return 0;
}

//==============================================================================
// First frame at or after `from` whose level on either channel is above the threshold, or -1.
int onsetAfter (const juce::AudioBuffer<float>& audio, int from, float threshold = 1.0e-3f)
{
    for (int i = std::max (0, from); i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > threshold)
                return i;
    return -1;
}

// Checks one note in the export: it starts within a few frames of `expected` (Ardour may place an
// export a handful of frames late), follows the take read `step` frames at a time at unity gain,
// and is silent after it. Returns the onset, or -1 after printing why not.
int checkNote (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& take, int expected,
               int step, const char* what)
{
    constexpr int slack = 64;
    const int onset = onsetAfter (exported, expected - 4096);
    if (onset < 0 || std::abs (onset - expected) > slack)
    {
        fail (juce::String (what) + ": onset at " + juce::String (onset) + ", expected " + juce::String (expected));
        return -1;
    }

    // Frames played: positions 0, step, 2 step, ... below L - 1.
    const int played = (take.getNumSamples() - 2) / step + 1;
    if (onset + played + 256 > exported.getNumSamples())
    {
        fail (juce::String (what) + ": the export ends before the note does");
        return -1;
    }
    double worst = 0.0, exportedPeak = 0.0, takePeak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < played; ++i)
        {
            const float heard = exported.getSample (std::min (c, exported.getNumChannels() - 1), onset + i);
            const float source = take.getSample (c, i * step);
            worst = std::max (worst, (double) std::abs (heard - source));
            exportedPeak = std::max (exportedPeak, (double) std::abs (heard));
            takePeak = std::max (takePeak, (double) std::abs (source));
        }
    const double levelDb = juce::Decibels::gainToDecibels (exportedPeak / takePeak);
    const float after = exported.getMagnitude (onset + played, 256);
    std::cout << what << ": onset " << onset << " (expected " << expected << "), " << played << " frames, level "
              << levelDb << " dB, largest difference from the take " << worst << ", after it " << after << std::endl;
    if (std::abs (levelDb) > 0.1 || worst > 2.0e-3)
    {
        fail (juce::String (what) + ": the exported note is not the take at its level");
        return -1;
    }
    if (after > 1.0e-4f)
    {
        fail (juce::String (what) + ": the note goes on after the take has ended");
        return -1;
    }
    return onset;
}

int measure (const juce::File& exportFile, const juce::File& fixtures, int note60At, int note72At)
{
    juce::AudioBuffer<float> exported, take;
    double exportRate = 0.0, takeRate = 0.0;
    if (! readWav (exportFile, exported, exportRate))
        return fail ("cannot read the export " + exportFile.getFullPathName());
    if (! readWav (fixtures.getChildFile ("take.wav"), take, takeRate) || take.getNumChannels() != 2)
        return fail ("cannot read the fixture take");
    if (exportRate != takeRate || exported.getNumChannels() != 2)
        return fail ("the export is not stereo at " + juce::String (takeRate) + " Hz");
    const float before = exported.getMagnitude (0, std::max (0, note60At - 4096));
    if (before > 1.0e-4f)
        return fail ("sound before the first note: " + juce::String (before));

    const int at60 = checkNote (exported, take, note60At, 1, "note 60");
    const int at72 = checkNote (exported, take, note72At, 2, "note 72");
    if (at60 < 0 || at72 < 0)
        return 1;
    return 0;
}

//==============================================================================
// JUCE's Standalone application keeps the plug-in's state in its settings file as "filterState".
juce::PropertiesFile standaloneSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved explicitly
    return juce::PropertiesFile (file, options);
}

int writeStandaloneSettings (const juce::File& file, const juce::File& fixtures)
{
    file.getParentDirectory().createDirectory();
    auto settings = standaloneSettings (file);
    // Slot 1 holds the pad, so the Texture engine's default source has a sample to render from.
    settings.setValue ("filterState", pluginState (fixtures, 0).toBase64Encoding());
    if (! settings.saveIfNeeded())
        return fail ("cannot write " + file.getFullPathName());
    return 0;
}

// After a Render and a clean close: the state saved on the way out holds the pad, the fixture take
// last, and above it the new render (a WAV in the renders folder), selected.
int checkStandaloneSettings (const juce::File& file, const juce::File& fixtures, const juce::File& rendersFolder)
{
    auto settings = standaloneSettings (file);
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (settings.getValue ("filterState")))
        return fail ("the Standalone application saved no state on closing");
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr || ! xml->hasTagName ("Tessilo"))
        return fail ("the saved state is not Vantorel's");

    auto* pool = xml->getChildByName ("Pool");
    auto* slot = pool != nullptr ? pool->getChildByName ("Slot") : nullptr;
    if (slot == nullptr || slot->getStringAttribute ("path") != fixtures.getChildFile ("pad.wav").getFullPathName())
        return fail ("the pad is no longer in slot 1");

    auto* history = xml->getChildByName ("History");
    juce::StringArray takes;
    if (history != nullptr)
        for (auto* take : history->getChildWithTagNameIterator ("Take"))
            takes.add (take->getStringAttribute ("path"));
    if (takes.size() < 2 || history->getIntAttribute ("selected", -1) != 0)
        return fail ("expected the new render selected above the fixture take, found " + takes.joinIntoString (", "));
    const juce::File rendered (takes[0]);
    if (! rendered.existsAsFile() || ! rendered.isAChildOf (rendersFolder) || takes[takes.size() - 1] != fixtures.getChildFile ("take.wav").getFullPathName())
        return fail ("the newest take is not a render in " + rendersFolder.getFullPathName() + ": " + takes[0]);

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    if (! readWav (rendered, audio, rate) || audio.getNumSamples() == 0)
        return fail ("cannot read the render " + rendered.getFullPathName());
    const float peak = audio.getMagnitude (0, audio.getNumSamples());
    std::cout << "rendered " << rendered.getFileName() << ": " << audio.getNumSamples() / rate << " s at " << rate
              << " Hz, peak " << peak << std::endl;
    if (std::abs (peak - 0.891f) > 0.01f)
        return fail ("the render does not peak at 0.891");
    return 0;
}

int usage()
{
    std::cerr << "usage: vantorel-daw-fixture fixtures DIR\n"
                 "       vantorel-daw-fixture inject vst3|lv2 SESSION_DIR FIXTURE_DIR\n"
                 "       vantorel-daw-fixture check vst3|lv2 SESSION_DIR FIXTURE_DIR\n"
                 "       vantorel-daw-fixture measure EXPORT.wav FIXTURE_DIR NOTE60_FRAME NOTE72_FRAME\n"
                 "       vantorel-daw-fixture standalone-settings SETTINGS_FILE FIXTURE_DIR\n"
                 "       vantorel-daw-fixture check-standalone SETTINGS_FILE FIXTURE_DIR RENDERS_DIR\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // The settings file is a change broadcaster with a save timer: they want JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const auto path = [&] (int i) { return juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (args[i])); };

    if (args[0] == "fixtures" && args.size() == 2)
        return writeFixtures (path (1));
    const bool knownFormat = args[1] == "vst3" || args[1] == "lv2";
    if (args[0] == "inject" && args.size() == 4 && knownFormat)
        return args[1] == "vst3" ? injectVst3 (path (2), path (3)) : injectLv2 (path (2), path (3));
    if (args[0] == "check" && args.size() == 4 && knownFormat)
        return checkState (args[1], path (2), path (3));
    if (args[0] == "measure" && args.size() == 5)
        return measure (path (1), path (2), args[3].getIntValue(), args[4].getIntValue());
    if (args[0] == "standalone-settings" && args.size() == 3)
        return writeStandaloneSettings (path (1), path (2));
    if (args[0] == "check-standalone" && args.size() == 4)
        return checkStandaloneSettings (path (1), path (2), path (3));
    return usage();
}
