#include "RenderCli.h"
#include "DemoSources.h"
#include "ParamsCommand.h"
#include "TakeBatch.h"
#include "model/Mutate.h"
#include "model/NoteNames.h"
#include "model/ParameterLayout.h"
#include "processor/HostName.h"
#include "processor/StateBlob.h"
#include "processor/TessiloProcessor.h"
#include "pool/AudioFileCheck.h"
#include "dsp/DspToolkit.h"
#include "render/RenderFiles.h"
#include "render/RenderJob.h"
#include "render/TakeChunks.h"
#include <sys/resource.h>
#include <algorithm>
#include <charconv>
#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

namespace tessilo::cli
{
namespace
{
struct Options
{
    std::vector<std::pair<int, juce::String>> slots;
    juce::String stateFile;
    std::vector<std::pair<juce::String, juce::String>> sets;
    juce::StringArray locks, unlocks;
    double bpm = 138.0;
    double rate = 48000.0;
    bool bpmGiven = false, rateGiven = false;
    juce::String recipeFile;
    int count = 0, jobs = 0;
    std::optional<juce::uint64> seed;
    bool mutate = false, json = false, progress = false, force = false;
    juce::String out;
    int bench = 0;
    int threads = defaultRenderThreads();
    bool threadsGiven = false;
};

struct Usage
{
    juce::String message;
};

bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789+-.eE"))
        return false;
    char* end = nullptr;
    value = std::strtod (t.toRawUTF8(), &end);
    return end != nullptr && *end == 0 && std::isfinite (value);
}

bool parseSeed (const juce::String& text, juce::uint64& seed)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789"))
        return false;
    errno = 0;
    seed = std::strtoull (t.toRawUTF8(), nullptr, 10);
    return errno == 0;
}

// "DIR/" names a folder to render into; anything else names the file itself.
bool isFolderPath (const juce::String& path)
{
    return path.endsWithChar ('/') || path.endsWithChar (juce::File::getSeparatorChar());
}

// Shortest text that reads back as the same double: the JSON carries tempo and rate exactly.
juce::String exactNumber (double value)
{
    char text[64];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

juce::File absoluteFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Splits "KEY=VALUE"; false when there is no '='.
bool splitPair (const juce::String& text, juce::String& key, juce::String& value)
{
    if (! text.containsChar ('='))
        return false;
    key = text.upToFirstOccurrenceOf ("=", false, false).trim();
    value = text.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
    return key.isNotEmpty();
}

std::optional<Usage> parse (const juce::StringArray& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto next = [&] () -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        auto needs = [&] (const juce::String& what) { return Usage { a + " needs " + what }; };
        juce::String key, value;

        if (a == "--slot")
        {
            const auto v = next();
            double n = 0;
            if (! v || ! splitPair (*v, key, value) || ! parseNumber (key, n) || n != std::floor (n) || n < 1 || n > slotCount)
                return needs ("N=PATH with N from 1 to 8");
            o.slots.emplace_back ((int) n, value);
        }
        else if (a == "--state")
        {
            const auto v = next();
            if (! v)
                return needs ("a file");
            o.stateFile = *v;
        }
        else if (a == "--set")
        {
            const auto v = next();
            if (! v || ! splitPair (*v, key, value))
                return needs ("ID=VALUE");
            o.sets.emplace_back (key, value);
        }
        else if (a == "--lock" || a == "--unlock")
        {
            const auto v = next();
            if (! v)
                return needs ("a parameter ID");
            (a == "--lock" ? o.locks : o.unlocks).add (*v);
        }
        else if (a == "--bpm" || a == "--rate")
        {
            const auto v = next();
            double x = 0;
            const bool isBpm = a == "--bpm";
            if (! v || ! parseNumber (*v, x) || (isBpm ? (x <= 20.0 || x > 999.0) : (x < 8000.0 || x > 384000.0)))
                return needs (isBpm ? "a tempo above 20 and up to 999 bpm" : "a sample rate from 8000 to 384000 Hz");
            (isBpm ? o.bpm : o.rate) = x;
            (isBpm ? o.bpmGiven : o.rateGiven) = true;
        }
        else if (a == "--seed")
        {
            const auto v = next();
            juce::uint64 s = 0;
            if (! v || ! parseSeed (*v, s))
                return needs ("an unsigned 64-bit number");
            o.seed = s;
        }
        else if (a == "--out")
        {
            const auto v = next();
            if (! v || v->isEmpty())
                return needs ("a path");
            if (! isFolderPath (*v) && absoluteFile (*v).isDirectory())
                return Usage { absoluteFile (*v).getFullPathName() + " is a folder: name a .wav file, or end it in / to render into it" };
            if (! isFolderPath (*v) && ! v->endsWithIgnoreCase (".wav"))
                return Usage { "--out writes a WAV file, so its name must end in .wav (or end in / for a folder): " + *v };
            o.out = *v;
        }
        else if (a == "--bench")
        {
            const auto v = next();
            double n = 0;
            if (! v || ! parseNumber (*v, n) || n < 1 || n > 10000 || n != std::floor (n))
                return needs ("a count from 1 to 10000");
            o.bench = (int) n;
        }
        else if (a == "--threads")
        {
            const auto v = next();
            double n = 0;
            if (! v || ! parseNumber (*v, n) || n < 1 || n > 1024 || n != std::floor (n))
                return needs ("a count from 1 to 1024");
            o.threads = (int) n;
            o.threadsGiven = true;
        }
        else if (a == "--recipe")
        {
            const auto v = next();
            if (! v)
                return needs ("a take's WAV file");
            o.recipeFile = *v;
        }
        else if (a == "--count" || a == "--jobs")
        {
            const auto v = next();
            double n = 0;
            if (! v || ! parseNumber (*v, n) || n < 1 || n > 1000 || n != std::floor (n))
                return needs ("a whole number from 1 to 1000");
            (a == "--count" ? o.count : o.jobs) = (int) n;
        }
        else if (a == "--mutate")
            o.mutate = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--progress")
            o.progress = true;
        else if (a == "--force")
            o.force = true;
        else
            return Usage { "Unknown argument: " + a };
    }
    return std::nullopt;
}

std::optional<Usage> setParameter (TessiloProcessor& p, const juce::String& id, const juce::String& text)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        return Usage { "Unknown parameter: " + id };

    const auto& range = parameter->getNormalisableRange();
    double value = 0;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // A choice by its text, or by its index only when marked as one: a bare 2 is too easily meant as a value.
        const int index = choice->choices.indexOf (text, true);
        double number = 0;
        if (index >= 0)
            value = index;
        else if (text.startsWithChar ('#') && parseNumber (text.substring (1), value) && value == std::floor (value))
        {
        }
        else if (parseNumber (text, number))
            return Usage { id + " is a choice: give its text or its index as #" + text.trim() + " (one of: "
                           + choice->choices.joinIntoString (", ") + "; #0 is " + choice->choices[0] + ")" };
        else
            return Usage { "Unknown value for " + id + ": " + text + " (one of: " + choice->choices.joinIntoString (", ") + ")" };
    }
    else if (! parseNumber (text, value))
        return Usage { "Not a number for " + id + ": " + text };

    if (value < range.start || value > range.end)
        return Usage { "Value out of range for " + id + ": " + text + " (" + juce::String (range.start) + " to "
                       + juce::String (range.end) + ")" };
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) value)));
    return std::nullopt;
}

// The plug-in's render job: engine, finishing, and the file unless only measuring.
RenderOutcome renderOnce (const RenderRequest& request, TakeFileNamer fileFor, bool write,
                          ExistingFile existing = ExistingFile::keep, const juce::StringArray& locks = {})
{
    RenderJob job;
    job.request = request;
    job.writeFile = write;
    job.fileFor = std::move (fileFor);
    job.recipeLocks = locks;
    job.existing = existing;
    auto outcome = runRenderJob (job);
    request.reportProgress (1.0f);
    return outcome;
}

/** Where a take goes: this file, else into this folder under its usual name, else the renders folder. */
struct Destination
{
    juce::File file, folder;
};

// The usual name of a take ("<label> - 138 bpm.wav") in a folder of one's own, never replacing a file.
juce::File usualNameIn (const juce::File& folder, const juce::String& label, double bpm)
{
    const auto tempo = juce::String ((juce::int64) std::nearbyint (bpm));
    return folder.getChildFile (juce::File::createLegalFileName (label + " - " + tempo + " bpm") + ".wav")
        .getNonexistentSibling (true);
}

TakeFileNamer namerFor (const Destination& destination)
{
    if (destination.file != juce::File())
        return [file = destination.file] (const RenderResult&, const RenderRequest&) { return file; };
    if (destination.folder != juce::File())
        return [folder = destination.folder] (const RenderResult& finished, const RenderRequest& request)
        { return usualNameIn (folder, finished.label, request.bpm); };
    return {};
}

// How far the render is, from the fraction the engine reports through the request: a bar redrawn in
// place on a terminal, else one plain line per tenth, so that logs get no carriage returns.
class ProgressBar
{
public:
    ProgressBar (std::ostream& e, bool enabled, bool terminal, std::shared_ptr<std::atomic<float>> fraction)
        : err (e), onTerminal (terminal), done (std::move (fraction))
    {
        if (enabled)
            worker = std::thread ([this] { draw(); });
    }
    ~ProgressBar()
    {
        finished = true;
        if (worker.joinable())
            worker.join();
    }

private:
    void draw()
    {
        // Off a terminal the start is always logged, however far the render got before the first look.
        int tenthsShown = 0;
        if (! onTerminal)
            err << "Rendering: 0 %\n" << std::flush;
        for (bool last = false; ! last;)
        {
            last = finished.load();
            const float f = done->load();
            const int percent = (int) std::floor (f * 100.0f);
            if (onTerminal)
            {
                const int filled = (int) std::floor (f * 30.0f);
                err << "\rRendering [" << std::string ((size_t) filled, '=') << std::string ((size_t) (30 - filled), ' ')
                    << "] " << percent << " %" << (last ? "\n" : "") << std::flush;
            }
            else if (percent / 10 > tenthsShown)
            {
                tenthsShown = percent / 10;
                err << "Rendering: " << tenthsShown * 10 << " %\n" << std::flush;
            }
            if (! last)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }

    std::ostream& err;
    const bool onTerminal;
    std::shared_ptr<std::atomic<float>> done;
    std::atomic<bool> finished { false };
    std::thread worker;
};

juce::String jsonText (const juce::String& s) { return juce::JSON::toString (juce::var (s)); }

juce::String keyName (const RenderRequest& request)
{
    return tessilo::keyName (request.keyTonic, request.keyMinor);
}

void printResult (std::ostream& out, const Options& o, const RenderRequest& request, const RenderOutcome& r)
{
    const auto& audio = r.result.audio;
    if (! o.json)
    {
        out << renderedText (r.result.label, hostName()).toStdString() << "\n"
            << r.file.getFullPathName().toStdString() << "\n";
        return;
    }
    juce::String s;
    s << "{\"label\": " << jsonText (r.result.label) << ", \"file\": " << jsonText (r.file.getFullPathName())
      << ", \"frames\": " << audio.getNumSamples() << ", \"seconds\": " << audio.getNumSamples() / request.sampleRate
      << ", \"sampleRate\": " << exactNumber (request.sampleRate) << ", \"channels\": " << audio.getNumChannels()
      << ", \"peak\": " << peakLevel (audio) << ", \"seed\": " << juce::String (request.seed)
      << ", \"seedText\": " << jsonText (juce::String (request.seed))
      << ", \"bpm\": " << exactNumber (request.bpm) << ", \"key\": " << jsonText (keyName (request))
      << ", \"engine\": " << jsonText (itemText (clampedChoice<Engine> (request.engine)))
      << ", \"loopable\": " << (r.result.loopable ? "true" : "false") << ", \"renderMs\": " << r.renderMilliseconds << "}";
    out << s.toStdString() << "\n";
}

double peakMemoryMiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int runBench (std::ostream& out, const RenderRequest& request, int count)
{
    std::vector<double> times;
    RenderOutcome last;
    for (int i = 0; i < count; ++i)
    {
        last = renderOnce (request, {}, false);
        if (last.result.error.isNotEmpty())
            break;
        times.push_back (last.renderMilliseconds);
    }
    if (times.empty())
        return renderFailed;
    std::sort (times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double seconds = last.result.audio.getNumSamples() / request.sampleRate;
    out << (last.result.label + ": median " + juce::String (median, 1) + " ms for " + juce::String (seconds, 2)
            + " s of audio, " + juce::String (seconds * 1000.0 / median, 1) + "x real time, peak memory "
            + juce::String (peakMemoryMiB(), 1) + " MiB")
               .toStdString()
        << "\n";
    return success;
}

// count Mutate variations, made one after another (they share the processor) and rendered side by side.
int renderVariations (const Options& o, TessiloProcessor& p, const std::vector<juce::uint64>& seeds,
                      const std::function<RenderRequest (juce::uint64, bool)>& requestFor, const Destination& destination,
                      std::ostream& out, std::ostream& err)
{
    if (destination.file != juce::File())
    {
        err << "--count renders several takes: give --out a folder, ending in /\n";
        return usageError;
    }
    const auto folder = destination.folder;

    std::vector<RenderRequest> requests;
    for (const auto s : seeds)
        requests.push_back (requestFor (s, true));

    std::vector<RenderOutcome> takes (requests.size());
    const auto locks = p.getLockedParameters();
    const auto start = std::chrono::steady_clock::now();
    // In the given folder under the usual name and the seed (distinct, so threads never pick the same
    // name), else in the renders folder as the plug-in does.
    TakeFileNamer intoFolder;
    if (folder != juce::File())
        intoFolder = [folder] (const RenderResult& result, const RenderRequest& request)
        {
            const auto tempo = juce::String ((juce::int64) std::nearbyint (request.bpm));
            return folder.getChildFile (juce::File::createLegalFileName (result.label + " - " + tempo + " bpm - seed "
                                                                         + juce::String (request.seed))
                                        + ".wav");
        };
    forEachOnThreads ((int) requests.size(), o.jobs > 0 ? o.jobs : defaultJobs(),
                      [&] (int i)
                      {
                          takes[(size_t) i] = renderOnce (requests[(size_t) i], intoFolder, true,
                                                          o.force ? ExistingFile::replace : ExistingFile::keep, locks);
                      });
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    int failures = 0;
    for (size_t i = 0; i < takes.size(); ++i)
    {
        if (! o.json)
            out << "seed " << juce::String (requests[i].seed).toStdString() << "\n";
        if (takes[i].result.error.isNotEmpty())
        {
            err << takes[i].result.error.toStdString() << "\n";
            ++failures;
            continue;
        }
        printResult (out, o, requests[i], takes[i]);
    }
    const int threads = std::min ((int) takes.size(), o.jobs > 0 ? o.jobs : defaultJobs());
    err << (juce::String ((int) takes.size()) + " takes in " + juce::String (seconds, 2) + " s on "
            + juce::String (threads) + (threads == 1 ? " thread" : " threads"))
               .toStdString()
        << "\n";
    return failures == 0 ? success : renderFailed;
}

int renderCommand (const Options& o, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    // The destination is checked before anything is loaded or rendered.
    Destination destination;
    if (o.out.isNotEmpty())
    {
        const auto target = absoluteFile (o.out);
        if (isFolderPath (o.out))
        {
            if (target.existsAsFile() || target.createDirectory().failed() || ! target.isDirectory())
            {
                err << ("Couldn't make the folder " + target.getFullPathName()).toStdString() << "\n";
                return renderFailed;
            }
            destination.folder = target;
        }
        else if (target.isDirectory())
        {
            err << (target.getFullPathName() + " is a folder: name a .wav file, or end it in / to render into it")
                       .toStdString()
                << "\n";
            return usageError;
        }
        else if (target.exists() && ! o.force)
        {
            err << (target.getFullPathName() + " already exists (use --force to overwrite it)").toStdString() << "\n";
            return usageError;
        }
        else if (target.exists() && ! isRegularFile (target))
        {
            err << (target.getFullPathName() + " is not a regular file").toStdString() << "\n";
            return usageError;
        }
        else
            destination.file = target;
    }

    TessiloProcessor p;

    std::optional<Recipe> recipe;
    if (o.recipeFile.isNotEmpty())
    {
        recipe = readTakeRecipe (absoluteFile (o.recipeFile));
        if (! recipe)
        {
            err << (absoluteFile (o.recipeFile).getFileName() + " carries no recipe: only takes rendered by Vantorel do")
                       .toStdString()
                << "\n";
            return renderFailed;
        }
        std::set<int> givenSlots;
        for (const auto& given : o.slots)
            givenSlots.insert (given.first);
        if (const auto problem = applyRecipe (p, *recipe, givenSlots, err); problem.isNotEmpty())
        {
            err << problem.toStdString() << "\n";
            return renderFailed;
        }
    }

    if (o.stateFile.isNotEmpty())
    {
        // Read as the host would hand it over, but never more than a state can be, and never from a
        // FIFO or device; a state the plug-in would refuse ends the run instead of being ignored.
        const auto stateFile = absoluteFile (o.stateFile);
        juce::MemoryBlock blob;
        juce::String reason;
        if (! readRegularFile (stateFile, maxStateBytes, blob, reason))
        {
            err << ("Couldn't read " + stateFile.getFileName() + ": " + reason).toStdString() << "\n";
            return renderFailed;
        }
        if (parseStateBlob (blob.getData(), (int) blob.getSize(), reason) == nullptr)
        {
            err << ("Couldn't use the state in " + stateFile.getFileName() + ": " + reason).toStdString() << "\n";
            return renderFailed;
        }
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        if (p.getStatusIsError())
            err << p.getStatusMessage().toStdString() << "\n";
    }

    for (const auto& [slot, path] : o.slots)
        if (! p.loadIntoSlot (slot - 1, absoluteFile (path)))
        {
            // The status keeps the plug-in's own words; the front door's reason follows when it has one.
            juce::String reason;
            openCheckedReader (absoluteFile (path), reason);
            err << (p.getStatusMessage() + (reason.isNotEmpty() ? ": " + reason : juce::String())).toStdString() << "\n";
            return renderFailed;
        }

    for (const auto& [id, value] : o.sets)
        if (auto problem = setParameter (p, id, value))
        {
            err << problem->message.toStdString() << "\n" << usage().toStdString();
            return usageError;
        }

    for (const auto* list : { &o.locks, &o.unlocks })
        for (const auto& id : *list)
        {
            if (p.parameters.getParameter (id) == nullptr)
            {
                err << ("Unknown parameter: " + id).toStdString() << "\n" << usage().toStdString();
                return usageError;
            }
            if (p.isLocked (id) != (list == &o.locks))
                p.toggleLock (id);
        }

    // The seed is drawn as the plug-in draws it unless given (or the recipe's); with it, Mutate's draws repeat too.
    const juce::uint64 seed = o.seed ? *o.seed : recipe ? recipe->seed : (juce::uint64) juce::Random().nextInt64();
    std::map<juce::String, float> exact; // the recipe's values that no --set replaced
    if (recipe)
        for (const auto& [id, value] : recipe->params)
            if (std::none_of (o.sets.begin(), o.sets.end(), [&id = id] (const auto& set) { return set.first == id; }))
                exact[id] = value;

    const auto applied = p.makeRenderRequest();
    const auto appliedValues = p.getParameters();
    std::vector<float> base;
    for (auto* parameter : appliedValues)
        base.push_back (parameter->getValue());

    // One request per take: the settings as given, or count Mutates of them with derived seeds.
    const auto requestFor = [&] (juce::uint64 takeSeed, bool mutateIt)
    {
        for (size_t i = 0; i < base.size(); ++i)
            appliedValues[(int) i]->setValueNotifyingHost (base[i]);
        if (mutateIt)
        {
            juce::Random mutateRandom ((juce::int64) takeSeed);
            const int engine = (int) p.parameters.getRawParameterValue (ids::engine)->load();
            randomiseEngine (p.parameters, engine, p.getLockedParameters(), mutateRandom, p.loadedMask());
        }
        auto request = p.makeRenderRequest();
        keepExactValues (request, applied, exact);
        request.seed = takeSeed;
        // Variations run side by side on their own threads, so each keeps to one unless told.
        request.parallelism.threads = o.count > 0 && ! o.threadsGiven ? 1 : o.threads;
        request.bpm = o.bpmGiven || ! recipe ? o.bpm : recipe->bpm;
        request.sampleRate = o.rateGiven || ! recipe ? o.rate : recipe->sampleRate;
        if (recipe)
        {
            request.keyTonic = recipe->keyTonic;
            request.keyMinor = recipe->keyMinor;
        }
        return request;
    };

    if (o.count > 0)
        return renderVariations (o, p, variationSeeds (seed, o.count), requestFor, destination, out, err);

    auto request = requestFor (seed, o.mutate);

    if (o.bench > 0)
        return runBench (out, request, o.bench);

    request.progress = std::make_shared<std::atomic<float>> (0.0f);
    RenderOutcome r;
    {
        ProgressBar bar (err, o.progress, errIsTerminal, request.progress);
        r = renderOnce (request, namerFor (destination), true, o.force ? ExistingFile::replace : ExistingFile::keep,
                        p.getLockedParameters());
    }
    if (! o.json)
        out << "seed " << juce::String (seed).toStdString() << "\n";
    // Another run may have made the file while this one rendered: it is kept, and this run refused.
    const auto& target = destination.file;
    if (! o.force && target != juce::File() && r.result.error == target.getFullPathName() + " already exists")
    {
        err << (target.getFullPathName() + " already exists (use --force to overwrite it)").toStdString() << "\n";
        return usageError;
    }
    if (r.result.error.isNotEmpty())
    {
        err << r.result.error.toStdString() << "\n";
        return renderFailed;
    }
    printResult (out, o, request, r);
    return success;
}

int demoCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    juce::File folder;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--out" && i + 1 < args.size())
            folder = absoluteFile (args[++i]);
        else
        {
            err << ("Unknown argument: " + args[i]).toStdString() << "\n" << usage().toStdString();
            return usageError;
        }
    }

    constexpr double rate = 48000.0, bpm = 138.0;
    const auto sources = (folder != juce::File() ? folder : rendersFolder()).getChildFile ("demo sources");
    if (! sources.createDirectory())
    {
        err << ("Couldn't create " + sources.getFullPathName()).toStdString() << "\n";
        return renderFailed;
    }
    const std::pair<const char*, juce::AudioBuffer<float>> made[] = {
        { "Demo pad.wav", makePadChord (rate) },
        { "Demo drums.wav", makeDrumLoop (rate, bpm) },
        { "Demo pluck.wav", makePluckPhrase (rate, bpm) },
    };

    TessiloProcessor p;
    for (int i = 0; i < 3; ++i)
    {
        RenderResult asFile;
        asFile.audio = made[i].second;
        const auto file = sources.getChildFile (made[i].first);
        const auto error = writeRenderWav (asFile, rate, file, ExistingFile::replace);
        if (error.isNotEmpty() || ! p.loadIntoSlot (i, file))
        {
            err << (error.isNotEmpty() ? error : p.getStatusMessage()).toStdString() << "\n";
            return renderFailed;
        }
    }

    // One take per engine, each from the source that suits it.
    const std::vector<std::vector<std::pair<juce::String, juce::String>>> settings = {
        { { "engine", "Texture" }, { "texSources", "1" }, { "texMode", "Stretch" } },
        { { "engine", "Morph" }, { "morSourceA", "Slot 1" }, { "morSourceB", "Slot 2" } },
        { { "engine", "Impact" }, { "impSource", "Slot 1" }, { "impType", "Downlifter" } },
        { { "engine", "Slicer" }, { "slcSources", "2" } },
        { { "engine", "Arp" }, { "arpSources", "4" } },
    };
    // Into the given folder under the usual name, else into the renders folder as the plug-in does.
    TakeFileNamer intoFolder;
    if (folder != juce::File())
        intoFolder = [folder] (const RenderResult& finished, const RenderRequest&)
        {
            return folder.getChildFile (juce::File::createLegalFileName (finished.label + " - 138 bpm") + ".wav")
                .getNonexistentSibling (true);
        };
    int failures = 0;
    for (const auto& engineSettings : settings)
    {
        for (const auto& [id, value] : engineSettings)
            setParameter (p, id, value);
        auto request = p.makeRenderRequest();
        request.bpm = bpm;
        request.sampleRate = rate;
        const auto r = renderOnce (request, intoFolder, true);
        if (r.result.error.isNotEmpty())
        {
            err << r.result.error.toStdString() << "\n";
            ++failures;
            continue;
        }
        out << (r.file.getFullPathName() + "\n  " + r.result.label + ", "
                + juce::String (r.result.audio.getNumSamples() / rate, 2) + " s")
                   .toStdString()
            << "\n";
    }
    return failures == 0 ? success : renderFailed;
}
} // namespace

juce::String usage()
{
    return "Usage:\n"
           "  vantorel-render [--slot N=PATH]... [--state FILE] [--set ID=VALUE]... [--bpm BPM] [--rate HZ]\n"
           "                  [--seed N] [--mutate] [--lock ID]... [--unlock ID]... [--out PATH [--force]]\n"
           "                  [--json] [--progress] [--bench N] [--threads N]\n"
           "                  [--recipe TAKE.wav] [--count N [--jobs J]]\n"
           "  vantorel-render params [--json | --markdown]\n"
           "  vantorel-render demo [--out DIR]\n"
           "  vantorel-render --help | --version\n";
}

juce::String helpText()
{
    return "vantorel-render renders one Vantorel take without a DAW, through the plug-in's own engines,\n"
           "and writes it as a 24-bit WAV.\n\n"
           + usage()
           + "\nOptions:\n"
             "  --slot N=PATH    load an audio file (WAV, AIFF, FLAC, Ogg Vorbis or MP3; the first 60 s) into slot N, 1 to 8\n"
             "  --state FILE     start from a saved plug-in state (the Standalone's Options > Save current state...)\n"
             "  --set ID=VALUE   set a parameter by its ID: a number, or a choice's text (texMode=Stretch) or index (engine=#2)\n"
             "  --bpm BPM        the tempo that lengths and patterns follow, above 20 and up to 999 (default 138)\n"
             "  --rate HZ        the take's sample rate, 8000 to 384000 (default 48000)\n"
             "  --seed N         the random seed, 0 to 2^64-1 (always printed, so any take can be made again)\n"
             "  --mutate         new random settings for the engine's unlocked controls first, as the Mutate button\n"
             "  --lock ID        keep this parameter as it is when mutating (repeatable)\n"
             "  --unlock ID      let Mutate change a parameter the state has locked (repeatable)\n"
             "  --out PATH       write the take to PATH, which ends in .wav; PATH/ writes it into that folder (made if\n"
             "                   need be) under its usual name; without --out it goes into the renders folder\n"
             "  --force          let --out replace an existing file\n"
             "  --json           print the result as one line of JSON instead of text\n"
             "  --progress       show on stderr how far the render is (a bar on a terminal, plain lines elsewhere)\n"
             "  --bench N        render N times without writing and print the median time and peak memory\n"
             "  --threads N      threads the render may use, 1 to 1024 (default: the cores less one); the take is\n"
             "                   the same for every count\n"
             "  --recipe TAKE    start from the recipe a take's WAV carries, loading its sources from their paths;\n"
             "                   unchanged, the take is made again bit for bit (--bpm, --rate, --set, --slot change it)\n"
             "  --count N        render N Mutate variations, seeds derived from --seed and printed; --out DIR/ for them\n"
             "  --jobs J         render the variations on J threads at once (default: every core)\n"
             "  --help, -h       this text\n"
             "  --version        the program's version\n"
             "  params           list every parameter: ID, name, kind, range, default, unit and choices\n"
             "                   (--json or --markdown for other programs)\n"
             "  demo --out DIR   make three source sounds and render one take of each engine into DIR\n"
             "\nExamples:\n"
             "  vantorel-render --slot 1=pad.wav --set engine=Texture --set texMode=Stretch --set texLength=\"8 bars\"\n"
             "  vantorel-render --slot 1=drums.wav --set engine=Slicer --mutate --seed 42 --out takes/\n"
             "  vantorel-render --state song.vantorel --set engine=#4 --out arp.wav --force --json\n"
             "  vantorel-render --recipe \"Arp Up - Lead - 4 bars - 138 bpm.wav\" --bpm 128 --out again.wav\n"
             "  vantorel-render --recipe take.wav --count 8 --jobs 4 --seed 7 --out variations/ --json\n"
             "  vantorel-render params | grep tex\n"
             "\nExit status: 0 rendered, 1 the render or a file failed (the message is on stderr), 2 a usage error.\n";
}

juce::String versionText()
{
    return juce::String ("vantorel-render ") + VANTOREL_VERSION + "\n";
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    if (args.contains ("--help") || args.contains ("-h"))
    {
        out << helpText().toStdString();
        return success;
    }
    if (args.contains ("--version"))
    {
        out << versionText().toStdString();
        return success;
    }
    if (! args.isEmpty() && args[0] == "params")
    {
        juce::StringArray rest (args);
        rest.remove (0);
        return paramsCommand (rest, out, err);
    }
    if (! args.isEmpty() && args[0] == "demo")
    {
        juce::StringArray rest (args);
        rest.remove (0);
        return demoCommand (rest, out, err);
    }

    Options options;
    if (auto problem = parse (args, options))
    {
        err << problem->message.toStdString() << "\n" << usage().toStdString();
        return usageError;
    }
    return renderCommand (options, out, err, errIsTerminal);
}
} // namespace tessilo::cli
