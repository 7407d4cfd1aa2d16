// Takes as starting points: their settings restored, made again at today's tempo, or varied.
#include "processor/TessiloProcessor.h"
#include "model/Mutate.h"
#include "render/SourceHash.h"

namespace tessilo
{
namespace
{
/** The source-mask parameter of an engine that takes a set of slots; none for Morph and Impact. */
std::optional<ParamId> maskIdOf (int engine)
{
    if (engine == 0)
        return ids::texSources;
    if (engine == 3)
        return ids::slcSources;
    if (engine == 4)
        return ids::arpSources;
    return std::nullopt;
}

/** True when the sample is the audio, or at least the file, that the source names. */
bool holdsSource (const SamplePtr& sample, const RecipeSource& source)
{
    // A matching path is enough here even if the audio differs from what the take used;
    // slotsForRecipe() asks for the hash as well.
    return sample != nullptr && (sampleHash (sample) == source.hash || sample->file.getFullPathName() == source.path);
}

juce::String sourceText (const RecipeSource& source)
{
    return source.name + " (slot " + juce::String (source.slot + 1) + ")";
}
} // namespace

void TessiloProcessor::restoreSettings (int index)
{
    if (index < 0 || index >= (int) history.size() || history[(size_t) index].recipe == nullptr)
        return;
    const auto recipe = history[(size_t) index].recipe; // shared, so it outlives anything the step sets off
    restoreRecipe (*recipe, history[(size_t) index].label);
}

// Sets the parameters back to a take's values as one undo step, without loading files or starting
// a render. Sources whose slots no longer hold them are only listed in the status.
void TessiloProcessor::restoreRecipe (const Recipe& recipe, const juce::String& takeName)
{
    auto values = recipe.params;
    values[ids::engine] = (float) recipe.engine;

    juce::StringArray missing;
    // One bit per slot, used to untick lost sources: a stored mask of 11 (slots 0, 1 and 3) with
    // slot 1 missing becomes 9. If nothing would remain, the stored mask is kept.
    int missingMask = 0;
    for (const auto& source : recipe.sources)
        if (! holdsSource (getSlots()[(size_t) source.slot], source))
        {
            missing.add (sourceText (source));
            missingMask |= 1 << source.slot;
        }

    // Sources are ticked again only where their files are loaded; a mask can't be empty.
    if (const auto maskId = maskIdOf (recipe.engine); maskId && values.count (*maskId) != 0)
        if (const int mask = juce::roundToInt (values[*maskId]) & ~missingMask; mask != 0)
            values[*maskId] = (float) mask;

    edits.recordParameterEdit ("Restore settings", [&]
    {
        // An ID that matches no current parameter is passed over, so a recipe may hold values this
        // build does not know.
        for (const auto& [id, value] : values)
            if (auto* parameter = parameters.getParameter (id))
            {
                parameter->beginChangeGesture();
                // Recipes hold values in the parameter's own range, while the host is notified in
                // 0 to 1. The gesture calls around it tell the host where each change begins and
                // ends.
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
                parameter->endChangeGesture();
            }
    });

    if (missing.isEmpty())
        setStatus ("Restored the settings of " + takeName + ".", false);
    else
        setStatus ("Restored the settings of " + takeName + ". Not loaded: " + missing.joinIntoString (", ")
                       + ". Load them into those slots to use them.",
                   true);
}

// Finds the audio a take was made from, adding the text of each source it can't find to missing.
// Files it has to load go only into the returned array; the pool stays as it is. Callers should
// render only if missing is empty.
SlotArray TessiloProcessor::slotsForRecipe (const Recipe& recipe, juce::StringArray& missing) const
{
    // The slots as they are, with each source taken from its own slot, any slot holding the same
    // audio, or its file; a source found nowhere leaves its slot empty rather than render other audio.
    auto chosen = getSlots();
    for (const auto& source : recipe.sources)
    {
        SamplePtr found;
        // holdsSource() also accepts a matching path, so the hash is compared again to rule out
        // other audio from the same file.
        if (holdsSource (getSlots()[(size_t) source.slot], source) && sampleHash (getSlots()[(size_t) source.slot]) == source.hash)
            found = getSlots()[(size_t) source.slot];
        // The null check on found keeps the first match, so the lowest-numbered slot wins.
        for (const auto& other : getSlots())
            if (found == nullptr && other != nullptr && sampleHash (other) == source.hash)
                found = other;
        if (found == nullptr && juce::File::isAbsolutePath (source.path))
        {
            juce::String error;
            // The file may have changed since the take was made, so it counts only if its audio
            // still has the recorded hash.
            if (auto loaded = loadSample (juce::File (source.path), slotSecondsLimit, error); loaded != nullptr && sampleHash (loaded) == source.hash)
                found = loaded;
        }
        if (found == nullptr)
            missing.add (sourceText (source));
        // Lookups read the live slots and never this array, so filling one source's slot can't
        // hide audio a later source needs. Slots that no source names keep their present content.
        chosen[(size_t) source.slot] = found;
    }
    return chosen;
}

// Renders a take's recipe at the current tempo and key. The seed stays as makeRequest() set it,
// whereas renderVariations() draws a new one.
void TessiloProcessor::renderAgain (int index)
{
    if (index < 0 || index >= (int) history.size() || history[(size_t) index].recipe == nullptr)
        return;
    const auto recipe = history[(size_t) index].recipe;

    juce::StringArray missing;
    auto request = makeRequest (*recipe, slotsForRecipe (*recipe, missing));
    if (! missing.isEmpty())
    {
        setStatus ("Couldn't find " + missing.joinIntoString (", ") + " as this take used it. Load it and try again.", true);
        return;
    }
    request.bpm = bpm.load();
    const auto key = effectiveKey();
    // A tonic outside 0 to 11 becomes 9 with minor, the same A minor that effectiveKey() falls
    // back on.
    request.keyTonic = key.tonic >= 0 && key.tonic < 12 ? key.tonic : 9;
    request.keyMinor = key.tonic >= 0 && key.tonic < 12 ? key.minor : true;
    // Joins the queue if a render is already running, where startRender() would drop the request.
    launchRender (std::move (request), recipe->locks);
}

// Starts or queues count renders, each varied from the original recipe and not from the variation
// before it. The sources are found once and shared by all of them.
void TessiloProcessor::renderVariations (int index, int count)
{
    if (index < 0 || index >= (int) history.size() || history[(size_t) index].recipe == nullptr)
        return;
    const auto recipe = history[(size_t) index].recipe;

    juce::StringArray missing;
    const auto sources = slotsForRecipe (*recipe, missing);
    if (! missing.isEmpty())
    {
        setStatus ("Couldn't find " + missing.joinIntoString (", ") + " as this take used it. Load it and try again.", true);
        return;
    }
    // Bit i stands for a filled slot i, so audio in slots 0 and 3 alone gives 1 + 8 = 9.
    int mask = 0;
    for (int i = 0; i < 8; ++i)
        if (sources[(size_t) i] != nullptr)
            mask |= 1 << i;

    const auto key = effectiveKey();
    for (int v = 0; v < count; ++v)
    {
        auto varied = *recipe;
        // Works on this round's copy, and must come before makeRequest() so that the request
        // carries the varied values.
        randomiseValues (varied.params, varied.engine, varied.locks, random, mask);
        auto request = makeRequest (varied, sources);
        request.seed = (juce::uint64) random.nextInt64();
        request.bpm = bpm.load();
        request.keyTonic = key.tonic >= 0 && key.tonic < 12 ? key.tonic : 9;
        request.keyMinor = key.tonic >= 0 && key.tonic < 12 ? key.minor : true;
        launchRender (std::move (request), varied.locks);
    }
}

// Waits for the running render and the queued ones. pollRender() starts the next as it collects
// one, so renderThread stays set until the queue is drained.
bool TessiloProcessor::waitForAllRenders (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (renderThread != nullptr)
    {
        // All renders share one deadline: with a time-out of 5000 ms, a first render that takes
        // 3000 leaves about 2000 for the rest.
        const auto left = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
        if (left <= 0 || ! waitForRender (left))
            return false;
    }
    return true;
}

void TessiloProcessor::undoEdit()
{
    // Read before undo(), which changes what the next step to undo is.
    const auto name = edits.getUndoDescription();
    if (edits.undo())
        setStatus ("Undone: " + name, false);
    else
        setStatus ("Nothing to undo.", false);
}

void TessiloProcessor::redoEdit()
{
    // Read first for the same reason as in undoEdit().
    const auto name = edits.getRedoDescription();
    if (edits.redo())
        setStatus ("Redone: " + name, false);
    else
        setStatus ("Nothing to redo.", false);
}
} // namespace tessilo
