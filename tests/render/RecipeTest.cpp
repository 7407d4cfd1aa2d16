// A take's recipe: it renders exactly what the take's request did, survives XML and the WAV chunk
// unchanged, and refuses or bounds whatever a hostile file or state puts in it.
#include "model/PlainValues.h"
#include "render/RenderFiles.h"
#include "render/RenderThread.h"
#include "render/SourceHash.h"
#include "render/TakeChunks.h"
#include "support/AudioMeasures.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>

namespace
{
using namespace tessilo;
using testing_support::TempFolder;

RenderResult renderFinished (const RenderRequest& request)
{
    auto result = dispatchEngine (request);
    if (result.error.isEmpty())
        finishRender (result, request);
    return result;
}

juce::String xmlText (const Recipe& recipe)
{
    return recipeToXml (recipe)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

std::optional<Recipe> throughText (const Recipe& recipe)
{
    const auto xml = juce::parseXML (xmlText (recipe));
    return xml != nullptr ? recipeFromXml (*xml) : std::nullopt;
}

// Every parameter away from its default, those of other engines and of unused slots too, so a
// recipe that left out one the engine reads would render something else.
RenderRequest scrambledRequest (int engine, juce::int64 seed)
{
    auto request = testing_support::defaultRequest (44100.0, 127.0);
    juce::Random random (seed);
    for (const auto& [id, range] : parameterRanges())
        request.params[id] = heldPlainValue (id, range.range.start + random.nextFloat() * (range.range.end - range.range.start));
    for (auto* id : { "texLength", "morLength", "impLength", "slcLength", "arpLength" })
        request.params[id] = 2.0f; // one bar keeps the table quick
    request.params["texSources"] = 3.0f;
    request.params["slcSources"] = 5.0f;
    request.params["arpSources"] = 6.0f;
    request.params["morSourceA"] = 0.0f;
    request.params["morSourceB"] = 2.0f;
    request.params["impSource"] = 1.0f;
    request.params["engine"] = (float) engine;
    request.engine = engine;
    request.seed = 0x9e3779b97f4a7c15ull + (juce::uint64) engine;
    request.keyTonic = 4;
    request.keyMinor = false;

    testing_support::putInSlot (request, 0, testing_support::makeSample (testing_support::sine (220.0, 48000.0, 30000), 48000.0, "low", true, 57));
    testing_support::putInSlot (request, 1, testing_support::makeSample (testing_support::noise (20000, 0.4f, 2, 7), 44100.0, "hiss", false));
    testing_support::putInSlot (request, 2, testing_support::makeSample (testing_support::sine (330.0, 44100.0, 40000), 44100.0, "high", true, 64));
    testing_support::putInSlot (request, 5, testing_support::makeSample (testing_support::noise (9000, 0.2f, 2, 3), 44100.0, "unused"));
    return request;
}

TEST (Recipe, RendersExactlyWhatTheTakesRequestDidAfterAnXmlRoundTrip)
{
    for (int engine = 0; engine <= 4; ++engine)
    {
        SCOPED_TRACE (engine);
        const auto request = scrambledRequest (engine, 40 + engine);
        const auto original = renderFinished (request);
        ASSERT_TRUE (original.error.isEmpty()) << original.error;

        const auto recipe = makeRecipe (request, { "texTone" });
        const auto read = throughText (recipe);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (xmlText (*read), xmlText (recipe));
        EXPECT_EQ (read->seed, request.seed);
        EXPECT_EQ (read->locks, juce::StringArray ({ "texTone" }));
        for (const auto& source : read->sources)
            EXPECT_NE (source.slot, 5) << "a slot the engine does not read is no source";

        // Only the sources go back in: every other slot is empty for the second render.
        SlotArray sources;
        for (const auto& source : read->sources)
            sources[(size_t) source.slot] = request.slots[(size_t) source.slot];
        const auto again = renderFinished (makeRequest (*read, sources));
        EXPECT_EQ (again.label, original.label);
        EXPECT_TRUE (testing_support::identical (again.audio, original.audio));
    }
}

TEST (Recipe, SourcesNameTheirSlotsFilesAndTheAudioTheyHeld)
{
    auto request = scrambledRequest (0, 3);
    auto changed = testing_support::makeSample (testing_support::sine (220.0, 48000.0, 30000), 48000.0, "low", true, 57);
    const auto recipe = makeRecipe (request);
    ASSERT_EQ (recipe.sources.size(), 2u); // texSources 3: slots 1 and 2
    EXPECT_EQ (recipe.sources[0].slot, 0);
    EXPECT_EQ (recipe.sources[0].name, "low");
    EXPECT_EQ (recipe.sources[1].slot, 1);
    EXPECT_EQ (recipe.sources[0].hash.length(), 16);
    EXPECT_EQ (recipe.sources[0].hash, contentHash (changed->audio, changed->sampleRate)) << "equal audio, equal hash";

    auto louder = changed->audio;
    louder.applyGain (0, 1000, 1, 1.0001f);
    EXPECT_NE (contentHash (louder, 48000.0), recipe.sources[0].hash);
    EXPECT_NE (contentHash (changed->audio, 44100.0), recipe.sources[0].hash);
    EXPECT_FALSE (recipe.params.count ("morAmount")) << "another engine's parameter";
    EXPECT_FALSE (recipe.params.count ("slotPitch6")) << "an unused slot's setting";
    EXPECT_TRUE (recipe.params.count ("slotPitch2") && recipe.params.count ("spaceTail") && recipe.params.count ("topDog"));
}

TEST (Recipe, ANewerOrHostileRecipeKeepsWhatItKnowsWithinRange)
{
    const auto read = [] (const char* text) -> std::optional<Recipe>
    {
        const auto xml = juce::parseXML (juce::String (text));
        return xml != nullptr ? recipeFromXml (*xml) : std::nullopt;
    };

    const auto newer = read ("<Recipe version=\"9\" engine=\"4\" seed=\"18446744073709551615\" bpm=\"121.5\" "
                             "sampleRate=\"44100\" keyTonic=\"2\" keyMinor=\"0\" colour=\"teal\">"
                             "<Params arpGate=\"0.5\" arpRate=\"99\" morAmount=\"0.3\" slotPitch3=\"7\" warp=\"1\"/>"
                             "<Source slot=\"2\" name=\"a.wav\" path=\"/x/a.wav\" hash=\"00ff\" extra=\"1\"/>"
                             "<Source slot=\"2\" name=\"twice.wav\" path=\"\" hash=\"00\"/>"
                             "<Source slot=\"9\" name=\"b.wav\" path=\"\" hash=\"00\"/><Future/>"
                             "<Locks ids=\"arpGate,nonsense,arpTone\"/></Recipe>");
    ASSERT_TRUE (newer.has_value());
    EXPECT_EQ (newer->engine, 4);
    EXPECT_EQ (newer->seed, 18446744073709551615ull);
    EXPECT_EQ (newer->bpm, 121.5);
    EXPECT_EQ (newer->keyTonic, 2);
    EXPECT_FALSE (newer->keyMinor);
    EXPECT_EQ (newer->params.size(), 3u);
    EXPECT_EQ (newer->params.at ("arpGate"), 0.5f);
    EXPECT_EQ (newer->params.at ("arpRate"), 5.0f) << "clamped to the parameter's range";
    EXPECT_EQ (newer->params.at ("slotPitch3"), 7.0f) << "the setting of a source's slot";
    ASSERT_EQ (newer->sources.size(), 1u);
    EXPECT_EQ (newer->sources[0].name, "a.wav");
    EXPECT_EQ (newer->locks, juce::StringArray ({ "arpGate", "arpTone" }));

    for (const char* refused : { "<Recipe engine=\"5\" seed=\"1\" bpm=\"120\" sampleRate=\"48000\"/>",
                                 "<Recipe engine=\"0\" seed=\"-1\" bpm=\"120\" sampleRate=\"48000\"/>",
                                 "<Recipe engine=\"0\" seed=\"1\" bpm=\"nan\" sampleRate=\"48000\"/>",
                                 "<Recipe engine=\"0\" seed=\"1\" bpm=\"120\" sampleRate=\"1e300\"/>",
                                 "<Recipe engine=\"0\" seed=\"1\" bpm=\"20\" sampleRate=\"48000\"/>",
                                 "<Take engine=\"0\" seed=\"1\" bpm=\"120\" sampleRate=\"48000\"/>" })
        EXPECT_FALSE (read (refused).has_value()) << refused;
}

class TakeFile : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, const RenderResult& result, const juce::MemoryBlock& chunks)
    {
        const auto file = temp.file (name);
        EXPECT_EQ (writeRenderWav (result, 44100.0, file, ExistingFile::keep, chunks), "");
        return file;
    }

    TempFolder temp;
};

TEST_F (TakeFile, CarriesItsRecipeAndReadsAsTheSameAudioInJuceAndSox)
{
    const auto request = scrambledRequest (1, 9);
    const auto recipe = makeRecipe (request);
    for (const bool loopable : { false, true })
    {
        SCOPED_TRACE (loopable);
        RenderResult result;
        result.audio = testing_support::noise (22051, 0.8f, 2, 5); // an odd length
        result.loopable = loopable;
        const auto plain = write (loopable ? "plain-loop.wav" : "plain.wav", result, {});
        const auto take = write (loopable ? "take-loop.wav" : "take.wav", result,
                                 takeChunks (recipe, loopable, result.audio.getNumSamples(), 44100.0));

        const auto fromFile = readTakeRecipe (take);
        ASSERT_TRUE (fromFile.has_value());
        EXPECT_EQ (xmlText (*fromFile), xmlText (recipe));
        EXPECT_FALSE (readTakeRecipe (plain).has_value());

        double rateA = 0, rateB = 0;
        int bitsA = 0, bitsB = 0;
        EXPECT_TRUE (testing_support::identical (testing_support::readAudio (take, &rateA, &bitsA), testing_support::readAudio (plain, &rateB, &bitsB)));
        EXPECT_EQ (rateA, rateB);
        EXPECT_EQ (bitsA, bitsB);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->metadataValues.getValue ("NumSampleLoops", "0"), loopable ? "1" : "0");
        if (loopable)
        {
            EXPECT_EQ (reader->metadataValues.getValue ("Loop0Start", ""), "0");
            EXPECT_EQ (reader->metadataValues.getValue ("Loop0End", ""), "22050");
            EXPECT_EQ (reader->metadataValues.getValue ("MidiUnityNote", ""), "60");
        }

        // libsndfile and sox's own WAV reader skip chunks they do not know.
        const auto sox = juce::File ("/usr/bin/sox");
        if (! sox.existsAsFile())
            continue;
        for (const auto& [input, output] : { std::pair { take, temp.file ("take.raw") }, std::pair { plain, temp.file ("plain.raw") } })
        {
            juce::ChildProcess process;
            ASSERT_TRUE (process.start (juce::StringArray { sox.getFullPathName(), "-V1", input.getFullPathName(), "-t", "raw",
                                                            "-e", "signed-integer", "-b", "24", output.getFullPathName() },
                                        juce::ChildProcess::wantStdErr));
            const auto errors = process.readAllProcessOutput();
            EXPECT_EQ (process.getExitCode(), 0u) << errors;
            EXPECT_TRUE (errors.isEmpty()) << errors;
        }
        juce::MemoryBlock a, b;
        ASSERT_TRUE (temp.file ("take.raw").loadFileAsData (a) && temp.file ("plain.raw").loadFileAsData (b));
        EXPECT_EQ (a.getSize(), (size_t) 22051 * 2 * 3);
        EXPECT_TRUE (a == b);
    }
}

TEST_F (TakeFile, DamagedOrHostileRecipeChunksReadAsNoRecipe)
{
    RenderResult result;
    result.audio = testing_support::noise (480, 0.5f, 2, 1);
    const auto plain = write ("plain.wav", result, {});
    juce::MemoryBlock base;
    ASSERT_TRUE (plain.loadFileAsData (base));

    const auto chunk = [] (const char* id, const juce::MemoryBlock& body, juce::uint32 claimed)
    {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        out.writeInt ((int) (claimed != 0 ? claimed : (juce::uint32) body.getSize())); // 0: the body's own size
        out << body;
        return out.getMemoryBlock();
    };
    const auto text = [] (const char* s) { return juce::MemoryBlock (s, std::strlen (s)); };
    const auto valid = text ("<Recipe engine=\"0\" seed=\"1\" bpm=\"120\" sampleRate=\"48000\"/>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool readable;
    };
    const Case cases[] = {
        { "valid", chunk ("vrcp", valid, (juce::uint32) valid.getSize()), true },
        { "claims more than the file holds", chunk ("vrcp", valid, 0xfffffff0u), false },
        { "larger than any recipe", chunk ("vrcp", juce::MemoryBlock ((size_t) 2 << 20, true), (juce::uint32) 2 << 20), false },
        { "malformed UTF-8", chunk ("vrcp", text ("<Recipe engine=\"0\" seed=\"1\" bpm=\"120\" sampleRate=\"48000\" n=\"\xC3\"/>"), 0), false },
        { "a character reference at the very end", chunk ("vrcp", text ("<Recipe a=\"&#x"), 0), false },
        { "an unknown chunk claiming the rest of the file", chunk ("junk", {}, 0xfffffff0u), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock bytes (base);
        bytes.append (c.bytes.getData(), c.bytes.getSize());
        const auto file = temp.file (juce::String ("case ") + c.what + ".wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (readTakeRecipe (file).has_value(), c.readable);
    }
    EXPECT_FALSE (readTakeRecipe (temp.file ("absent.wav")).has_value());
    EXPECT_FALSE (readTakeRecipe (temp.folder).has_value());
    // A FIFO named like a take would block the open until a writer came: it is never opened.
    const auto fifo = temp.file ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readTakeRecipe (fifo).has_value());
    ASSERT_TRUE (temp.file ("short.wav").replaceWithText ("RIFF"));
    EXPECT_FALSE (readTakeRecipe (temp.file ("short.wav")).has_value());
}
} // namespace
