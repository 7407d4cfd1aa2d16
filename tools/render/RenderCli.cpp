#include "RenderCli.h"
#include "DemoSources.h"
#include "ParamsCommand.h"
#include "TakeBatch.h"
#include "model/Mutate.h"
#include "model/NoteNames.h"
#include "model/ParameterLayout.h"
#include "processor/TessiloProcessor.h"
#include "dsp/DspToolkit.h"
#include "render/RenderFiles.h"
#include "render/RenderJob.h"
#include "render/TakeChunks.h"
#include <sys/resource.h>
#include <algorithm>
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
            if (! v)
                return needs ("a path");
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

juce::File absoluteFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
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
        const int index = choice->choices.indexOf (text, true);
        if (index >= 0)
            value = index;
        else if (! parseNumber (text, value))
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
                          const juce::StringArray& locks = {})
{
    RenderJob job;
    job.request = request;
    job.writeFile = write;
    job.fileFor = std::move (fileFor);
    job.recipeLocks = locks;
    return runRenderJob (job);
}

// An elapsed-time bar on stderr while the render runs: engines report no fraction done.
class ProgressBar
{
public:
    ProgressBar (std::ostream& e, bool enabled) : err (e)
    {
        if (enabled)
            worker = std::thread ([this] { draw(); });
    }
    ~ProgressBar()
    {
        done = true;
        if (worker.joinable())
        {
            worker.join();
            err << "\r" << std::string (60, ' ') << "\r" << std::flush;
        }
    }

private:
    void draw()
    {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; ! done; ++tick)
        {
            const double s = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            std::string bar (30, ' ');
            for (int k = 0; k < 6; ++k)
                bar[(size_t) ((tick + k) % 30)] = '=';
            err << "\rRendering [" << bar << "] " << juce::String (s, 1) << " s" << std::flush;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }

    std::ostream& err;
    std::atomic<bool> done { false };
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
        out << ("Rendered " + r.result.label + ". Drag it into FL, or play C5.").toStdString() << "\n"
            << r.file.getFullPathName().toStdString() << "\n";
        return;
    }
    juce::String s;
    s << "{\"label\": " << jsonText (r.result.label) << ", \"file\": " << jsonText (r.file.getFullPathName())
      << ", \"frames\": " << audio.getNumSamples() << ", \"seconds\": " << audio.getNumSamples() / request.sampleRate
      << ", \"sampleRate\": " << request.sampleRate << ", \"channels\": " << audio.getNumChannels()
      << ", \"peak\": " << peakLevel (audio) << ", \"seed\": " << juce::String (request.seed)
      << ", \"seedText\": " << jsonText (juce::String (request.seed))
      << ", \"bpm\": " << request.bpm << ", \"key\": " << jsonText (keyName (request))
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
                      const std::function<RenderRequest (juce::uint64, bool)>& requestFor, std::ostream& out,
                      std::ostream& err)
{
    juce::File folder;
    if (o.out.isNotEmpty())
    {
        folder = absoluteFile (o.out);
        if (! folder.isDirectory() && ! folder.createDirectory())
        {
            err << ("Couldn't create " + folder.getFullPathName()).toStdString() << "\n";
            return renderFailed;
        }
    }

    std::vector<RenderRequest> requests;
    for (const auto s : seeds)
        requests.push_back (requestFor (s, true));

    std::vector<RenderOutcome> takes (requests.size());
    const auto locks = p.getLockedParameters();
    const auto start = std::chrono::steady_clock::now();
    // In the given folder, named with the label and seed, else in the renders folder as the plug-in does.
    TakeFileNamer intoFolder;
    if (folder != juce::File())
        intoFolder = [folder] (const RenderResult& result, const RenderRequest& request)
        {
            return folder.getChildFile (juce::File::createLegalFileName (result.label + " - seed " + juce::String (request.seed))
                                        + ".wav");
        };
    forEachOnThreads ((int) requests.size(), o.jobs > 0 ? o.jobs : defaultJobs(),
                      [&] (int i) { takes[(size_t) i] = renderOnce (requests[(size_t) i], intoFolder, true, locks); });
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

int renderCommand (const Options& o, std::ostream& out, std::ostream& err)
{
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
        juce::MemoryBlock blob;
        if (! absoluteFile (o.stateFile).loadFileAsData (blob))
        {
            err << ("Couldn't read " + absoluteFile (o.stateFile).getFileName()).toStdString() << "\n";
            return renderFailed;
        }
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        if (p.getStatusIsError())
            err << p.getStatusMessage().toStdString() << "\n";
    }

    for (const auto& [slot, path] : o.slots)
        if (! p.loadIntoSlot (slot - 1, absoluteFile (path)))
        {
            err << p.getStatusMessage().toStdString() << "\n";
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
        return renderVariations (o, p, variationSeeds (seed, o.count), requestFor, out, err);

    const auto request = requestFor (seed, o.mutate);

    if (o.bench > 0)
        return runBench (out, request, o.bench);

    juce::File target;
    if (o.out.isNotEmpty())
    {
        target = absoluteFile (o.out);
        if (target.exists() && ! o.force)
        {
            err << (target.getFullPathName() + " already exists (use --force to overwrite it)").toStdString() << "\n";
            return usageError;
        }
        if (target.isDirectory())
        {
            err << (target.getFullPathName() + " is a folder").toStdString() << "\n";
            return usageError;
        }
    }

    TakeFileNamer intoTarget;
    if (target != juce::File())
        intoTarget = [target] (const RenderResult&, const RenderRequest&) { return target; };
    RenderOutcome r;
    {
        ProgressBar bar (err, o.progress);
        r = renderOnce (request, intoTarget, true, p.getLockedParameters());
    }
    if (! o.json)
        out << "seed " << juce::String (seed).toStdString() << "\n";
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
        const auto error = writeRenderWav (asFile, rate, file);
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
           "                  [--json] [--progress] [--bench N]\n"
           "                  [--recipe TAKE.wav] [--count N [--jobs J]]\n"
           "  vantorel-render demo [--out DIR]\n"
           "  vantorel-render params\n";
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (args.contains ("--help") || args.contains ("-h"))
    {
        out << usage().toStdString();
        return success;
    }
    if (args.size() == 1 && args[0] == "params")
        return paramsCommand (out);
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
    return renderCommand (options, out, err);
}
} // namespace tessilo::cli
