#include "processor/TessiloProcessor.h"
#include "model/ParameterDescriptor.h"
#include "processor/StateBlob.h"
#include "pool/AudioFileCheck.h"
#include "pool/TakeSummary.h"
#include <charconv>
#include "render/TakeChunks.h"
#include <map>

namespace tessilo
{
namespace
{

/** The message manager's lock when called off the message thread (a host's own thread), else none. */
std::unique_ptr<juce::MessageManagerLock> lockMessageThreadIfElsewhere()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
        return {};
    return std::make_unique<juce::MessageManagerLock>();
}

// A decimal attribute read as JUCE's text-to-int does ("12abc" is 12, junk is 0), but saturating
// instead of overflowing on hostile lengths of digits.
juce::int64 decimalAttribute (const juce::XmlElement& element, const juce::String& name, juce::int64 fallback)
{
    if (! element.hasAttribute (name))
        return fallback;
    auto text = element.getStringAttribute (name).trimStart();
    bool negative = false;
    if (text.startsWithChar ('-') || text.startsWithChar ('+'))
    {
        negative = text.startsWithChar ('-');
        text = text.substring (1);
    }
    juce::int64 value = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min<juce::int64> (value * 10 + (c - '0'), (juce::int64) 1 << 40);
    }
    return negative ? -value : value;
}

// Only absolute paths name a file; anything else in a saved state is treated as not found.
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

// A take's recipe from the state, else (states saved before takes kept recipes) from its own file,
// read only once the loader has accepted that file.
RecipePtr storedRecipe (const juce::XmlElement& take, const juce::File& file, bool fileLoaded)
{
    std::optional<Recipe> recipe;
    if (auto* element = take.getChildByName ("Recipe"))
        recipe = recipeFromXml (*element);
    else if (fileLoaded)
        recipe = readTakeRecipe (file);
    return recipe ? std::make_shared<const Recipe> (std::move (*recipe)) : nullptr;
}

// One restore reads each path once, however often a (possibly hostile) state names it.
struct SampleCache
{
    SamplePtr load (const juce::File& file, double maxSeconds)
    {
        const auto key = file.getFullPathName() + "|" + juce::String (maxSeconds);
        if (const auto it = loaded.find (key); it != loaded.end())
            return it->second;
        juce::String error;
        return loaded[key] = loadSample (file, maxSeconds, error);
    }

    std::map<juce::String, SamplePtr> loaded;
};
} // namespace

namespace
{
/** A double as the shortest text that reads back to exactly it. */
juce::String exactDecimal (double value)
{
    char text[64];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

bool parsesTo (const juce::String& text, double value)
{
    const auto utf8 = text.toStdString();
    double parsed = 0.0;
    const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), parsed);
    return error == std::errc() && end == utf8.data() + utf8.size() && parsed == value;
}

/** One history entry from its element: the stored overview when the file still has the length it
    was stored with (read from the header alone), else one streaming pass over the file. */
HistoryEntry summarisedTake (const juce::XmlElement& element, const juce::File& file)
{
    HistoryEntry entry { file, element.getStringAttribute ("label"), {}, 0.0, nullptr };
    double seconds = 0.0;
    Overview stored;
    if (takeSeconds (file, takeSecondsLimit, seconds) && parsesTo (element.getStringAttribute ("seconds"), seconds)
        && overviewFromText (element.getStringAttribute ("overview"), stored))
    {
        entry.overview = std::move (stored);
        entry.seconds = seconds;
        return entry;
    }
    if (summariseTake (file, takeSecondsLimit, entry.overview, entry.seconds))
        return entry;
    entry.overview.clear();
    entry.seconds = 0.0;
    return entry;
}

HistoryEntry restoreTake (const juce::XmlElement& element, const juce::File& file)
{
    auto entry = summarisedTake (element, file);
    entry.recipe = storedRecipe (element, file, ! entry.overview.empty());
    return entry;
}
} // namespace

void TessiloProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // On Linux, JUCE's VST3 wrapper runs the message loop (and so our timer) on a thread of its own
    // while the host calls this from another: hold the message thread still while we read.
    const auto messageThread = lockMessageThreadIfElsewhere();
    juce::XmlElement root ("Tessilo");

    const auto state = parameters.copyState();
    if (state.isValid())
        if (auto xml = state.createXml())
            root.addChildElement (xml.release());

    auto* pool = root.createNewChildElement ("Pool");
    const auto& slots = slotPool.slots();
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        const auto& sample = slots[(size_t) i];
        if (sample != nullptr && sample->file.getFullPathName().isNotEmpty())
        {
            auto* slot = pool->createNewChildElement ("Slot");
            slot->setAttribute ("index", i);
            slot->setAttribute ("path", sample->file.getFullPathName());
        }
    }

    root.createNewChildElement ("Locks")->setAttribute ("ids", lockedParameters.joinIntoString (","));

    auto* takes = root.createNewChildElement ("History");
    takes->setAttribute ("selected", getCurrentTake()); // a stale index left by a restore reads as -1
    for (const auto& entry : history)
    {
        auto* take = takes->createNewChildElement ("Take");
        take->setAttribute ("path", entry.file.getFullPathName());
        take->setAttribute ("label", entry.label);
        if (entry.recipe != nullptr)
            take->addChildElement (recipeToXml (*entry.recipe).release());
        // Stored so that a restore need not decode every take to draw it.
        if (entry.overview.size() == 256)
        {
            take->setAttribute ("seconds", exactDecimal (entry.seconds));
            take->setAttribute ("overview", overviewToText (entry.overview));
        }
    }

    copyXmlToBinary (root, destination);
}

void TessiloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto messageThread = lockMessageThreadIfElsewhere(); // as in getStateInformation
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    juce::String refusal;
    const auto root = parseStateBlob (data, sizeInBytes, refusal);
    if (root == nullptr)
        return;

    if (auto* params = root->getChildByName (parameters.state.getType()))
    {
        parameters.replaceState (juce::ValueTree::fromXml (*params));
        // A stored "nan" would otherwise reach every render through the snapshot.
        for (auto* p : getParameters())
            if (! std::isfinite (p->getValue()))
                p->setValueNotifyingHost (p->getDefaultValue());
    }

    SampleCache cache;
    slotPool.clearAll();

    juce::StringArray missing;
    if (auto* pool = root->getChildByName ("Pool"))
    {
        for (auto* element : pool->getChildIterator())
        {
            const auto path = element->getStringAttribute ("path");
            const auto file = fileFromPath (path);
            SamplePtr sample;
            if (path.isNotEmpty() && file != juce::File() && isRegularFile (file))
                sample = cache.load (file, slotSecondsLimit);

            if (sample != nullptr)
                slotPool.place ((int) juce::jlimit<juce::int64> (0, slotCount - 1, decimalAttribute (*element, "index", 0)), sample);
            else
                missing.add (fileNameOf (path));
        }
    }

    if (auto* locks = root->getChildByName ("Locks"))
        lockedParameters = juce::StringArray::fromTokens (locks->getStringAttribute ("ids"), ",", "");
    // A lock naming no parameter (an empty token, a stray ID) could never lock anything.
    for (int i = lockedParameters.size(); --i >= 0;)
        if (findParameter (lockedParameters[i]) == nullptr)
            lockedParameters.remove (i);

    history.clear();
    if (auto* takes = root->getChildByName ("History"))
    {
        for (auto* element : takes->getChildIterator())
        {
            const auto file = fileFromPath (element->getStringAttribute ("path"));
            if (file == juce::File() || ! isRegularFile (file))
                continue;
            // The history never holds more than its usual 30 renders, whatever a state claims.
            if ((int) history.size() >= historyCap)
                break;

            history.push_back (restoreTake (*element, file));
        }

        const auto selected = decimalAttribute (*takes, "selected", -1);
        if (takes->hasAttribute ("selected") && selected >= 0 && selected < (juce::int64) history.size())
            selectTake ((int) selected);
    }

    updateDetectedKey();
    edits.clear(); // the steps before a restore no longer describe what is on screen

    if (! missing.isEmpty())
        setStatus ("Couldn't find " + missing.joinIntoString (", ") + ". Drop them in again.", true);
}
} // namespace tessilo
