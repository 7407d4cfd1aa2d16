// Takes as starting points: recipes through the saved state and the take's own file, Restore
// settings, Render again at another tempo, variations, and states and files from before recipes.
#include "ProcessorDriving.h"
#include "render/RenderFiles.h"
#include "render/RenderThread.h"
#include "render/TakeChunks.h"
#include "support/AudioMeasures.h"
#include <gtest/gtest.h>
#include <cstring>

namespace
{
using namespace processor_driving;
using tessilo::TessiloProcessor;

juce::MemoryBlock stateOf (TessiloProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (TessiloProcessor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

// An empty first buffer counts as a mismatch, so two files without samples do not pass as equal.
bool sameAudio (const juce::File& a, const juce::File& b)
{
    const auto x = testing_support::readAudio (a);
    return x.getNumSamples() > 0 && testing_support::identical (x, testing_support::readAudio (b));
}

// Reads the value out of a fresh render request, so the tests see what a render would be given. An
// id missing from the request makes at() throw.
float plain (TessiloProcessor& p, const juce::String& id) { return p.makeRenderRequest().params.at (id); }

/** The host's tempo, reported through a play head on the next block. */
struct TempoHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm = 138.0;
};

// Each test gets a prepared processor at 48 kHz whose renders go into a temporary folder. In the
// history the newest take is at index 0, so the index of an older take grows with each render.
class Takes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessilo::setRendersFolderOverride (temp.folder.getChildFile ("renders"));
        p.prepareToPlay (48000.0, 512);
    }
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    // A failed ASSERT here returns from this helper but not from the calling test, which goes on.
    // Tests therefore check the history size before they index into it.
    void renderAll (TessiloProcessor& q)
    {
        ASSERT_TRUE (q.waitForAllRenders (120000));
        ASSERT_FALSE (q.getStatusIsError()) << q.getStatusMessage();
    }

    // The play head is attached for a single block and then removed, so the processor has to
    // remember the tempo from that block. Call it before startRender or renderAgain for the render
    // to use the new tempo.
    void setTempo (TessiloProcessor& q, double bpm)
    {
        head.bpm = bpm;
        q.setPlayHead (&head);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        q.processBlock (block, midi);
        q.setPlayHead (nullptr);
        ASSERT_EQ (q.getBpm(), bpm);
    }

    // Members are destroyed in reverse order: the processor goes first, while the play head and
    // the folder still exist.
    testing_support::TempFolder temp;
    TempoHead head;
    TessiloProcessor p;
};

TEST_F (Takes, EveryEnginesRecipeSurvivesTheStateAndRenderAgainMakesTheSameTake)
{
    prepareRender (p, temp.folder, 0, 0);
    setPlain (p, "morSourceB", 1.0f);
    setPlain (p, "texSources", 3.0f);
    setPlain (p, "slcSources", 3.0f);
    setPlain (p, "arpSources", 2.0f);
    for (int engine = 0; engine <= 4; ++engine)
    {
        setPlain (p, "engine", (float) engine);
        p.startRender();
        renderAll (p);
    }
    ASSERT_EQ (p.getHistory().size(), 5u);

    TessiloProcessor b;
    b.prepareToPlay (48000.0, 512);
    restore (b, stateOf (p));
    ASSERT_EQ (b.getHistory().size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE (b.getHistory()[(size_t) i].recipe, nullptr);
        // Comparing the XML text covers everything recipeToXml writes in one check.
        EXPECT_EQ (tessilo::recipeToXml (*b.getHistory()[(size_t) i].recipe)->toString(),
                   tessilo::recipeToXml (*p.getHistory()[(size_t) i].recipe)->toString());
    }
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        // The reference points into p's history, which this loop leaves alone; b's history is the
        // one that grows.
        const auto& before = p.getHistory()[(size_t) i];
        // After i rounds, i new takes lie above the five restored ones, so the original at index i
        // has moved to i + i. For i = 3 that is index 6.
        b.renderAgain (2 * i); // each new take moves the older ones down by one
        renderAll (b);
        EXPECT_NE (b.getHistory()[0].file, before.file) << "a new take; the old one stays";
        EXPECT_TRUE (sameAudio (b.getHistory()[0].file, before.file));
    }
    // By now b lists ten takes against p's five, so its state has to be larger.
    EXPECT_EQ (stateOf (b).getSize() > stateOf (p).getSize(), true);
}

TEST_F (Takes, ATakesOwnFileCarriesTheRecipeThatRestoresItsSettings)
{
    prepareRender (p, temp.folder, 3, 1);
    setPlain (p, "slcDensity", 0.37f);
    p.startRender();
    renderAll (p);
    const auto take = p.getHistory()[0];
    const auto fromFile = tessilo::readTakeRecipe (take.file);
    ASSERT_TRUE (fromFile.has_value());
    EXPECT_EQ (tessilo::recipeToXml (*fromFile)->toString(), tessilo::recipeToXml (*take.recipe)->toString());

    // Another instance with the same samples, other settings: the dropped take brings its own back.
    TessiloProcessor b;
    // Engine, length and density all start out different from the take's, so a restore that did
    // nothing would fail below.
    prepareRender (b, temp.folder, 0, 4);
    setPlain (b, "slcDensity", 0.9f);
    b.restoreRecipe (*fromFile, take.label);
    EXPECT_EQ (plain (b, "engine"), 3.0f);
    // The floats are compared exactly, so a recipe has to pass through the file without rounding.
    for (const auto& [id, value] : fromFile->params)
        EXPECT_EQ (plain (b, id), value) << id;
    EXPECT_EQ (b.getStatusMessage(), "Restored the settings of " + take.label + ".");

    // Rendered from the restored dials with the take's seed, the audio is the take's.
    auto request = b.makeRenderRequest();
    // The seed is not one of the dials, so restoring them does not bring it back; it is copied
    // from the recipe by hand.
    request.seed = fromFile->seed;
    // Calls the render steps directly instead of through startRender: the engine first, then
    // finishRender on its result. The result is then written out because sameAudio compares files.
    auto again = tessilo::dispatchEngine (request);
    ASSERT_TRUE (again.error.isEmpty()) << again.error;
    tessilo::finishRender (again, request);
    const auto file = temp.file ("again.wav");
    ASSERT_EQ (tessilo::writeRenderWav (again, request.sampleRate, file), "");
    EXPECT_TRUE (sameAudio (file, take.file));
}

TEST_F (Takes, RestoreSettingsIsOneUndoStepAndNamesSourcesThatAreNotLoaded)
{
    prepareRender (p, temp.folder, 0, 0);
    setPlain (p, "texSources", 3.0f);
    p.startRender();
    renderAll (p);
    // Copies the pointer, because the render that mutate starts moves this take from index 0 to 1.
    const auto recipe = p.getHistory()[0].recipe;
    p.mutate();
    renderAll (p);

    std::map<juce::String, float> mutated;
    for (const auto& [id, value] : recipe->params)
        mutated[id] = plain (p, id);
    // Guards the checks that follow: had mutate changed nothing, they would pass even if restoring
    // did nothing.
    ASSERT_NE (mutated, recipe->params);

    p.restoreSettings (1);
    for (const auto& [id, value] : recipe->params)
        EXPECT_EQ (plain (p, id), value) << id;
    EXPECT_EQ (p.getEditHistory().getUndoDescription(), "Restore settings");

    // A single undo must bring back every mutated value, which shows that the restore was recorded
    // as one step.
    p.undoEdit();
    for (const auto& [id, value] : mutated)
        EXPECT_EQ (plain (p, id), value) << id;
    EXPECT_EQ (p.getStatusMessage(), "Undone: Restore settings");
    p.redoEdit();
    for (const auto& [id, value] : recipe->params)
        EXPECT_EQ (plain (p, id), value) << id;

    // Slot 2 now holds other audio: it is not ticked, and the status says so.
    ASSERT_TRUE (p.loadIntoSlot (1, writeTone (temp.folder, "other", 550.0)));
    setPlain (p, "engine", 2.0f);
    p.restoreSettings (1);
    EXPECT_EQ (plain (p, "engine"), 0.0f);
    // The value is a bit mask of slots: 3 is slot 1 (1) plus slot 2 (2). Slot 2 no longer holds
    // the recipe's sample, so its bit is dropped and 1 remains.
    EXPECT_EQ (plain (p, "texSources"), 1.0f);
    // The status counts as an error even though the other settings were restored.
    EXPECT_TRUE (p.getStatusIsError());
    EXPECT_EQ (p.getStatusMessage(), "Restored the settings of " + p.getHistory()[1].label
                                         + ". Not loaded: high (slot 2). Load them into those slots to use them.");
}

TEST_F (Takes, RenderAgainAtANewTempoGivesTheLengthThatTempoImplies)
{
    prepareRender (p, temp.folder, 3, 2); // one bar of Slicer
    setTempo (p, 120.0);
    p.startRender();
    renderAll (p);
    // One bar is four beats: at 120 bpm 4 × 0.5 s = 2 s, or 96000 samples at 48 kHz. At 90 bpm it
    // is 4 × 60 / 90 = 2.667 s, or 128000 samples.
    ASSERT_EQ (testing_support::readAudio (p.getHistory()[0].file).getNumSamples(), 96000);

    setTempo (p, 90.0);
    p.renderAgain (0);
    renderAll (p);
    ASSERT_EQ (p.getHistory().size(), 2u);
    EXPECT_EQ (testing_support::readAudio (p.getHistory()[0].file).getNumSamples(), 128000);
    EXPECT_EQ (p.getHistory()[0].recipe->bpm, 90.0);
    EXPECT_EQ (p.getHistory()[0].recipe->seed, p.getHistory()[1].recipe->seed);
    EXPECT_TRUE (p.getHistory()[0].file.getFileName().contains ("90 bpm"));

    // A source found nowhere stops it before it starts.
    p.clearSlot (0);
    p.clearSlot (1);
    // Clearing the slots is not enough, since the source could still be found on disk, so its file
    // is deleted too.
    ASSERT_TRUE (temp.folder.getChildFile ("low.wav").deleteFile());
    p.renderAgain (1);
    // Checked straight after the call without waiting, so the refusal has to come from renderAgain
    // itself.
    EXPECT_FALSE (p.isRendering());
    EXPECT_TRUE (p.getStatusIsError());
    EXPECT_TRUE (p.getStatusMessage().startsWith ("Couldn't find low (slot 1)")) << p.getStatusMessage();
}

TEST_F (Takes, FourVariationsLandOneAfterAnotherKeepingTheRecipesLocks)
{
    prepareRender (p, temp.folder, 4, 1);
    setPlain (p, "arpSources", 3.0f);
    p.toggleLock ("arpTone");
    setPlain (p, "arpTone", 0.33f);
    p.startRender();
    renderAll (p);
    const auto recipe = p.getHistory()[0].recipe;
    p.toggleLock ("arpTone"); // the recipe's locks count, not today's

    p.renderVariations (0, 4);
    // One of the four variations starts at once and the other three wait in the queue.
    EXPECT_EQ (p.getQueuedRenders(), 3);
    renderAll (p);
    ASSERT_EQ (p.getHistory().size(), 5u);
    std::set<juce::String> hashes;
    // The four variations are at indices 0 to 3; the take they came from is now at index 4.
    for (int i = 0; i < 4; ++i)
    {
        const auto& varied = *p.getHistory()[(size_t) i].recipe;
        // Unlocked parameters pass whatever their value; a locked one must equal the recipe's
        // exactly.
        for (const auto& [id, value] : recipe->params)
            EXPECT_TRUE (! recipe->locks.contains (id) || varied.params.at (id) == value) << id;
        EXPECT_NE (varied.params, recipe->params);
        EXPECT_NE (varied.seed, recipe->seed);
        juce::MemoryBlock bytes;
        p.getHistory()[(size_t) i].file.loadFileAsData (bytes);
        // The set holds each file's full bytes as text, so a size of four means that no two files
        // are identical.
        hashes.insert (bytes.toBase64Encoding());
    }
    EXPECT_EQ (hashes.size(), 4u);
    EXPECT_FALSE (p.getEditHistory().canUndo() && p.getEditHistory().getUndoDescription() == "Mutate")
        << "variations leave the dials alone";
}

TEST_F (Takes, StatesAndTakeFilesFromBeforeRecipesStillLoad)
{
    // A take file as earlier versions wrote it: plain audio, no chunks.
    const auto oldTake = temp.file ("Old take - 138 bpm.wav");
    ASSERT_TRUE (testing_support::writeWav (oldTake, testing_support::sine (300.0, 48000.0, 24000), 48000.0));
    prepareRender (p, temp.folder, 3, 1);
    p.startRender();
    renderAll (p);
    const auto newTake = p.getHistory()[0].file;

    // These Take elements hold just a path and a label, so any recipe or duration found after
    // loading must come from the audio files.
    auto xml = juce::parseXML ("<Tessilo><History selected=\"1\"><Take path=\"" + newTake.getFullPathName()
                               + "\" label=\"New\"/><Take path=\"" + oldTake.getFullPathName() + "\" label=\"Old\"/></History></Tessilo>");
    juce::MemoryBlock oldState;
    juce::AudioProcessor::copyXmlToBinary (*xml, oldState);
    TessiloProcessor b;
    restore (b, oldState);
    ASSERT_EQ (b.getHistory().size(), 2u);
    EXPECT_EQ (b.getCurrentTake(), 1);
    ASSERT_NE (b.getHistory()[0].recipe, nullptr) << "read from the take's own file";
    // A plain take has a null recipe, so code that uses one must check for it first.
    EXPECT_EQ (b.getHistory()[1].recipe, nullptr);
    // 24000 samples at 48 kHz last 0.5 s.
    EXPECT_NEAR (b.getHistory()[1].seconds, 0.5, 1e-9);

    // Both kinds of file are still samples when loaded into a slot, with the same audio as before.
    for (const auto& file : { oldTake, newTake })
    {
        ASSERT_TRUE (b.loadIntoSlot (4, file)) << b.getStatusMessage();
        const auto& sample = *b.getSlots()[4];
        const auto direct = testing_support::readAudio (file);
        // Equal lengths are required first, so that memcmp stays inside both buffers. It then
        // compares the first channel bit for bit.
        ASSERT_EQ (sample.audio.getNumSamples(), direct.getNumSamples());
        EXPECT_EQ (std::memcmp (sample.audio.getReadPointer (0), direct.getReadPointer (0), sizeof (float) * (size_t) direct.getNumSamples()), 0);
    }
}
} // namespace
