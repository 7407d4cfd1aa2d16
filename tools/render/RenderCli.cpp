#include "RenderCli.h"
#include "DemoSources.h"
#include "ParamsCommand.h"
#include "model/Mutate.h"
#include "model/NoteNames.h"
#include "model/ParameterLayout.h"
#include "processor/StateBlob.h"
#include "processor/TessiloProcessor.h"
#include "pool/AudioFileCheck.h"
#include "dsp/DspToolkit.h"
#include "render/RenderFiles.h"
#include "render/RenderJob.h"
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
                          ExistingFile existing = ExistingFile::keep)
{
    RenderJob job;
    job.request = request;
    job.writeFile = write;
    job.fileFor = std::move (fileFor);
    job.existing = existing;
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

int renderCommand (const Options& o, std::ostream& out, std::ostream& err)
{
    TessiloProcessor p;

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

    // The seed is drawn as the plug-in draws it unless given; with it, Mutate's draws repeat too.
    const juce::uint64 seed = o.seed ? *o.seed : (juce::uint64) juce::Random().nextInt64();
    if (o.mutate)
    {
        juce::Random mutateRandom ((juce::int64) seed);
        const int engine = (int) p.parameters.getRawParameterValue (ids::engine)->load();
        randomiseEngine (p.parameters, engine, p.getLockedParameters(), mutateRandom, p.loadedMask());
    }

    auto request = p.makeRenderRequest();
    request.seed = seed;
    request.bpm = o.bpm;
    request.sampleRate = o.rate;

    if (o.bench > 0)
        return runBench (out, request, o.bench);

    juce::File target;
    const auto alreadyExists = [&target] { return target.getFullPathName() + " already exists (use --force to overwrite it)"; };
    if (o.out.isNotEmpty())
    {
        target = absoluteFile (o.out);
        if (target.exists() && ! o.force)
        {
            err << alreadyExists().toStdString() << "\n";
            return usageError;
        }
        if (target.isDirectory())
        {
            err << (target.getFullPathName() + " is a folder").toStdString() << "\n";
            return usageError;
        }
        if (target.exists() && ! isRegularFile (target))
        {
            err << (target.getFullPathName() + " is not a regular file").toStdString() << "\n";
            return usageError;
        }
    }

    TakeFileNamer intoTarget;
    if (target != juce::File())
        intoTarget = [target] (const RenderResult&, const RenderRequest&) { return target; };
    RenderOutcome r;
    {
        ProgressBar bar (err, o.progress);
        r = renderOnce (request, intoTarget, true, o.force ? ExistingFile::replace : ExistingFile::keep);
    }
    if (! o.json)
        out << "seed " << juce::String (seed).toStdString() << "\n";
    // Another run may have made the file while this one rendered: it is kept, and this run refused.
    if (! o.force && target != juce::File() && r.result.error == target.getFullPathName() + " already exists")
    {
        err << alreadyExists().toStdString() << "\n";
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
           "                  [--json] [--progress] [--bench N]\n"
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
