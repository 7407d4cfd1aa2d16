// vantorel-render from the outside: exit statuses, messages, files, and equality with the plug-in.
#include "RenderCli.h"
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <functional>
#include <sstream>

namespace
{
using namespace tessilo;
using testing_support::TempFolder;

struct Run
{
    int status = -1;
    juce::String output; // stdout and stderr together
};

// The status stays at -1 if the process can't be started, which matches none of the statuses the
// tests expect.
Run runRenderer (const juce::StringArray& args)
{
    juce::StringArray command { juce::SystemStats::getEnvironmentVariable ("VANTOREL_RENDER", "vantorel-render") };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // The output is read to its end before the wait: a child that fills the pipe would otherwise
    // block on writing while the test waits for it to finish.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.status = (int) process.getExitCode();
    return run;
}

using CliRun = Run; // inside a TEST, Run names gtest's own member

// Three seconds of stereo at 48 kHz. The 330 Hz tone is added to the right channel only, so the
// two channels differ and a take that swapped them would not compare equal. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void.
juce::File writePad (const TempFolder& tmp)
{
    const auto file = tmp.file ("pad.wav");
    auto audio = testing_support::sine (220.0, 48000.0, 3 * 48000, 0.4f);
    audio.addFrom (1, 0, testing_support::sine (330.0, 48000.0, 3 * 48000, 0.2f), 0, 0, 3 * 48000);
    EXPECT_TRUE (testing_support::writeWav (file, audio, 48000.0));
    return file;
}

// Makes the same take twice, once through the command line and once by calling the engine in this
// process, and demands identical samples. The seed is larger than 32 bits can hold (4294967295 at
// most), so cutting it short on either path would show.
TEST (RenderCli, CommandLineRenderEqualsTheProcessorsRender)
{
    TempFolder tmp;
    const auto pad = writePad (tmp);
    const auto cliFile = tmp.file ("cli.wav");
    const auto run = runRenderer ({ "--slot", "1=" + pad.getFullPathName(), "--set", "texMode=Freeze", "--set",
                                    "texLength=1 bar", "--seed", "1234567890123", "--out", cliFile.getFullPathName() });
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("seed 1234567890123"));

    TessiloProcessor p;
    ASSERT_TRUE (p.loadIntoSlot (0, pad));
    // These are the indices of the texts given above: Freeze is choice 1 and 1 bar is choice 2.
    // The host interface takes values from 0 to 1, hence the conversion.
    for (auto [id, value] : { std::pair { "texMode", 1.0f }, { "texLength", 2.0f } })
    {
        auto* prm = p.parameters.getParameter (id);
        prm->setValueNotifyingHost (prm->convertTo0to1 (value));
    }
    // The request is made after the sample and parameters are in place, and the seed is then put
    // into it directly. The same request goes through the engine and finishRender before the file
    // is written.
    auto request = p.makeRenderRequest();
    request.seed = 1234567890123ull;
    auto result = dispatchEngine (request);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    finishRender (result, request);
    const auto ownFile = tmp.file ("own.wav");
    ASSERT_EQ (writeRenderWav (result, request.sampleRate, ownFile), "");

    // Both takes are read back from WAV files, so each has been through the conversion to the
    // file's sample format. The lengths are compared first because the loop uses one index for
    // both buffers, and the samples are compared without a tolerance.
    const auto a = testing_support::readAudio (cliFile);
    const auto b = testing_support::readAudio (ownFile);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    ASSERT_EQ (a.getNumChannels(), 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ":" << i;
}

// Status 2 stands for a command line that is refused, such as an unknown name or a value out of
// range. Status 1 stands for one that is understood but can't be rendered, such as a missing
// sample.
TEST (RenderCli, UsageErrorsAndRenderFailures)
{
    TempFolder tmp;
    const auto pad = writePad (tmp).getFullPathName();
    struct Case
    {
        juce::StringArray args;
        int status;
        const char* text;
    };
    // The slot numbers in arguments and messages count from 1, while an index after # counts from
    // 0, so engine=#4 is the fifth engine, Arp. slcSources is a set of bits: 5 is 1 + 4, the first
    // and third bits, and so the message asks for slots 1 and 3. Impact is named in its message by
    // its type, Downlifter.
    const Case cases[] = {
        { { "--frobnicate" }, 2, "Unknown argument: --frobnicate" },
        { { "--set", "nope=1" }, 2, "Unknown parameter: nope" },
        { { "--set", "texSpread=1.5" }, 2, "Value out of range for texSpread" },
        { { "--set", "texMode=Smear" }, 2, "Unknown value for texMode: Smear" },
        { { "--slot", "9=" + pad }, 2, "--slot needs N=PATH" },
        { { "--bpm", "10" }, 2, "--bpm needs" },
        { { "--seed", "-3" }, 2, "--seed needs" },
        { { "--lock", "nothing" }, 2, "Unknown parameter: nothing" },
        { { "--slot", "1=" + tmp.file ("missing.wav").getFullPathName() }, 1, "Couldn't read missing.wav" },
        { { "--set", "engine=Texture" }, 1, "Texture needs a sample in slot 1" },
        { { "--set", "engine=Morph" }, 1, "Morph needs samples in slots 1 and 2" },
        { { "--set", "engine=Impact" }, 1, "Downlifter needs a sample in slot 1" },
        { { "--set", "engine=Slicer", "--set", "slcSources=5" }, 1, "Slicer needs a sample in slots 1, 3" },
        { { "--set", "engine=Arp" }, 1, "Arp needs a sample in slot 1" },
        { { "--set", "key=D minor", "--set", "engine=#4" }, 1, "Arp needs a sample in slot 1" },
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the arguments in
    // the message tell which one it was.
    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.status, c.status) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.text)) << c.args.joinIntoString (" ") << "\n" << run.output;
    }
}

// The flags a new user finds through --help, and the refusals that keep a take from going astray.
TEST (RenderCli, HelpVersionChoicesOutAndProgress)
{
    TempFolder tmp;
    const auto pad = writePad (tmp).getFullPathName();
    // One beat keeps the takes of the successful cases short.
    const juce::StringArray quick { "--slot", "1=" + pad, "--set", "texLength=1 beat" };
    // The slash at the end marks a folder to put takes in. getFullPathName leaves it off, so it
    // has to be added here.
    const auto takes = tmp.file ("takes").getFullPathName() + "/";
    // Works on a copy of quick, so the arguments of one case don't pile up in the next.
    const auto with = [&quick] (juce::StringArray more)
    {
        auto args = quick;
        args.addArray (more);
        return args;
    };
    // Parsing starts at the first brace because the captured output also holds stderr and may have
    // other lines before the JSON.
    const auto json = [] (const CliRun& run) { return juce::JSON::parse (run.output.fromFirstOccurrenceOf ("{", true, false)); };
    const auto existing = tmp.file ("existing");
    ASSERT_TRUE (existing.createDirectory());

    // A case passes on its status, on a piece of text in the output and, where one is given, on a
    // check of its own. The checks capture locals of this test by reference, which works because
    // they are run before it returns.
    struct Case
    {
        juce::StringArray args;
        int status;
        juce::String text;
        std::function<void (const CliRun&)> check;
    };
    // A choice takes its text or # and an index: a bare 2 is refused, and #5 is out of range
    // because the five engines are #0 to #4. The help check looks for a line break, two spaces and
    // the flag, then a space or comma, so neither a mention in running text nor a longer flag with
    // the same beginning counts as the flag's own line.
    const Case cases[] = {
        { { "--version" }, 0, "vantorel-render 0.1.2", {} },
        { { "--help" }, 0, "Examples:", [] (const CliRun& run)
          {
              for (auto* flag : { "--slot", "--state", "--set", "--bpm", "--rate", "--seed", "--mutate", "--lock",
                                  "--unlock", "--out", "--force", "--json", "--progress", "--bench", "--recipe", "--count", "--jobs",
                                  "--help", "--version" })
                  EXPECT_TRUE (run.output.contains ("\n  " + juce::String (flag) + " ")
                               || run.output.contains ("\n  " + juce::String (flag) + ","))
                      << flag << " has no line of its own";
          } },
        { { "--set", "engine=2" }, 2, "engine is a choice: give its text or its index as #2 (one of: Texture, Morph", {} },
        { { "--set", "texMode=1.0" }, 2, "texMode is a choice: give its text or its index as #1.0", {} },
        { { "--set", "engine=#5" }, 2, "Value out of range for engine: #5", {} },
        { { "--set", "engine=#x" }, 2, "Unknown value for engine: #x", {} },
        { with ({ "--set", "texMode=#1", "--json", "--out", takes }), 0, "Texture Freeze", {} },
        { { "--out", "take.mp3" }, 2, "--out writes a WAV file, so its name must end in .wav", {} },
        { { "--out", existing.getFullPathName() }, 2, existing.getFullPathName() + " is a folder: name a .wav file, or end it in /", {} },
        { with ({ "--out", tmp.file ("new/deeper/").getFullPathName() + "/", "--json" }), 0, "", [&] (const CliRun& run)
          {
              const auto file = juce::File (json (run)["file"].toString());
              EXPECT_EQ (file.getParentDirectory(), tmp.file ("new/deeper")) << "the folder is made and the take named as usual";
              // The name is built from the engine and mode, the sample, the length and the tempo;
              // 138 bpm is the tempo used when no --bpm is given.
              EXPECT_EQ (file.getFileName(), "Texture Grains - pad - 1 beat - 138 bpm.wav");
              EXPECT_TRUE (file.existsAsFile());
          } },
        { with ({ "--out", tmp.file ("Upper.WAV").getFullPathName() }), 0, tmp.file ("Upper.WAV").getFullPathName(), {} },
        { with ({ "--bpm", "128.125", "--rate", "44100.5", "--json", "--out", takes }), 0, "", [&] (const CliRun& run)
          {
              // Searched in the raw text with the comma that follows, so a number that was rounded
              // or printed with extra digits would not match.
              EXPECT_TRUE (run.output.contains ("\"bpm\": 128.125,")) << run.output;
              EXPECT_TRUE (run.output.contains ("\"sampleRate\": 44100.5,")) << run.output;
          } },
        { with ({ "--progress", "--out", takes }), 0, "Rendering: 100 %\n", [] (const CliRun& run)
          {
              EXPECT_FALSE (run.output.containsChar ('\r')) << "no carriage returns where stderr is no terminal";
              EXPECT_TRUE (run.output.contains ("Rendering: 0 %\n"));
          } },
    };
    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        // Adds the arguments and output to any failure in this round of the loop, including those
        // raised inside the case's own check.
        SCOPED_TRACE (c.args.joinIntoString (" ") + "\n" + run.output);
        EXPECT_EQ (run.status, c.status);
        EXPECT_TRUE (run.output.contains (c.text));
        if (c.check)
            c.check (run);
    }
}

// Runs the same command twice on a file that already exists. The refused run must leave its
// content untouched, and adding --force must then replace it with a real take.
TEST (RenderCli, OutRefusesToOverwriteUnlessForced)
{
    TempFolder tmp;
    const auto pad = writePad (tmp).getFullPathName();
    const auto target = tmp.file ("take.wav");
    target.replaceWithText ("keep me");
    const juce::StringArray args { "--slot", "1=" + pad, "--set", "texLength=1 beat", "--set", "key=D minor",
                                   "--out", target.getFullPathName() };

    const auto refused = runRenderer (args);
    EXPECT_EQ (refused.status, 2);
    EXPECT_TRUE (refused.output.contains ("already exists"));
    EXPECT_EQ (target.loadFileAsString(), "keep me");

    auto forcedArgs = args;
    forcedArgs.add ("--force");
    forcedArgs.add ("--json");
    const auto forced = runRenderer (forcedArgs);
    ASSERT_EQ (forced.status, 0) << forced.output;
    // Debug builds of JUCE (the sanitizer runs) print a version line of their own before the JSON.
    const auto json = juce::JSON::parse (forced.output.fromFirstOccurrenceOf ("{", true, false));
    EXPECT_EQ (json["file"].toString(), target.getFullPathName());
    EXPECT_EQ ((int) json["channels"], 2);
    // One beat at 138 bpm and 48000 Hz is 60 / 138 * 48000 = 20869.57 samples, which rounds to
    // 20870.
    EXPECT_EQ ((int) json["frames"], juce::roundToInt (60.0 / 138.0 * 48000.0));
    EXPECT_EQ (json["engine"].toString(), "Texture");
    EXPECT_EQ (json["key"].toString(), "D minor");
    EXPECT_NEAR ((double) json["peak"], 0.891, 1e-6);
    int bits = 0;
    // Measures the file itself, so the JSON's frame count is held against what was really written.
    // The null skips the sample rate.
    EXPECT_EQ (testing_support::readAudio (target, nullptr, &bits).getNumSamples(), (int) json["frames"]);
    EXPECT_EQ (bits, 24);
}

// The command names no samples and no settings, only a folder, and must still give five audible
// takes of the default lengths.
TEST (RenderCli, DemoRendersOneTakeOfEveryEngine)
{
    TempFolder tmp;
    const auto run = runRenderer ({ "demo", "--out", tmp.folder.getFullPathName() });
    ASSERT_EQ (run.status, 0) << run.output;

    const auto files = tmp.folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (files.size(), 5) << run.output;
    // Kept unrounded, because only the whole length is rounded: 16 beats are 333913 samples and 8
    // beats are 166957. Rounding the beat to 20870 first would make 16 beats 333920.
    const double samplesPerBeat = 60.0 / 138.0 * 48000.0;
    // Default lengths: Texture 4 bars, Morph, Impact (named by its type) and Slicer 2 bars, Arp 4 bars.
    const std::pair<const char*, int> expected[] = {
        { "Texture", 16 }, { "Morph", 8 }, { "Downlifter", 8 }, { "Slicer", 8 }, { "Arp", 16 },
    };
    for (const auto& [engine, beats] : expected)
    {
        // If no name matches, this stays an empty File and the assertion below fails. There are
        // exactly five files and five different beginnings to find, so finding them all means one
        // take for each engine.
        juce::File found;
        for (const auto& f : files)
            if (f.getFileName().startsWithIgnoreCase (engine))
                found = f;
        ASSERT_TRUE (found.existsAsFile()) << engine << "\n" << run.output;
        double rate = 0;
        int bits = 0;
        const auto audio = testing_support::readAudio (found, &rate, &bits);
        EXPECT_EQ (bits, 24) << engine;
        EXPECT_EQ (rate, 48000.0) << engine;
        EXPECT_EQ (audio.getNumChannels(), 2) << engine;
        EXPECT_EQ (audio.getNumSamples(), (int) std::round (beats * samplesPerBeat)) << engine;
        // Catches a take that has the right length and format but is silent or nearly so.
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.5f) << engine;
    }
}
// Compares the listing with a processor made here, line i against parameter i, so a change of
// order fails just as a wrong name or range does.
TEST (RenderCli, ParamsListsEveryParameterInHostOrder)
{
    const auto run = runRenderer ({ "params", "--json" });
    ASSERT_EQ (run.status, 0) << run.output;
    // Trimming first keeps the line break at the end from adding an empty last line to the count.
    auto lines = juce::StringArray::fromLines (run.output.trim());
    // Debug builds of JUCE (the sanitizer runs) print a version line of their own first.
    if (! lines.isEmpty() && lines[0].startsWith ("JUCE v"))
        lines.remove (0);
    ASSERT_EQ (lines.size(), 108);

    TessiloProcessor p;
    const auto& parameters = p.getParameters();
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto row = juce::JSON::parse (lines[i]);
        auto& host = *dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        // An ASSERT, since once the order is off by one the later rows would all be compared with
        // the wrong parameter.
        ASSERT_EQ (row["id"].toString(), host.getParameterID()) << i;
        EXPECT_EQ (row["name"].toString(), host.getName (100));
        EXPECT_NEAR ((double) row["low"], host.getNormalisableRange().start, 1e-6);
        EXPECT_NEAR ((double) row["high"], host.getNormalisableRange().end, 1e-6);
        // The host keeps its default on the 0 to 1 scale, while the listing gives it in the
        // parameter's own units, so it is converted before comparing.
        EXPECT_NEAR ((double) row["default"], host.convertFrom0to1 (host.getDefaultValue()), 1e-6);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&host))
        {
            EXPECT_EQ (row["kind"].toString(), "choice");
            ASSERT_EQ (row["choices"].size(), choice->choices.size());
            for (int k = 0; k < choice->choices.size(); ++k)
                EXPECT_EQ (row["choices"][k].toString(), choice->choices[k]);
        }
    }
    // Looks at the raw text because parsing would hide the order of the keys and the spacing,
    // which scripts that read the listing by line may see.
    EXPECT_TRUE (lines[0].startsWith ("{\"id\": \"engine\"")) << lines[0];
    EXPECT_TRUE (lines[0].contains (R"("choices": ["Texture", "Morph", "Impact", "Slicer", "Arp"])")) << lines[0];
}
} // namespace

// The listing's units and kinds are the host's, its text form reads as a line per parameter, and
// anything but --json or --markdown is refused.
TEST (RenderCli, ParamsUnitsKindsTextAndRefusals)
{
    // Calls the command line code within this process, with a stream each for output and errors.
    // The listing therefore arrives apart from stderr, and no lines have to be removed before
    // counting.
    std::ostringstream json, text, err;
    ASSERT_EQ (tessilo::cli::run ({ "params", "--json" }, json, err), 0) << err.str();
    const auto lines = juce::StringArray::fromLines (juce::String (json.str()).trim());
    TessiloProcessor p;
    ASSERT_EQ (lines.size(), p.getParameters().size());
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto row = juce::JSON::parse (lines[i]);
        auto& host = *dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i]);
        EXPECT_EQ (row["unit"].toString(), host.getLabel()) << host.getParameterID();
        // The kind follows from the parameter's class: a choice parameter is a choice, an integer
        // one is a mask and the rest are float.
        EXPECT_EQ (row["kind"].toString(), dynamic_cast<juce::AudioParameterChoice*> (&host) != nullptr ? "choice"
                                           : dynamic_cast<juce::AudioParameterInt*> (&host) != nullptr   ? "mask"
                                                                                                          : "float");
    }

    ASSERT_EQ (tessilo::cli::run ({ "params" }, text, err), 0);
    // The text form must have as many lines as the JSON form, so each parameter has to fit on one
    // line, its choices included.
    const auto textLines = juce::StringArray::fromLines (juce::String (text.str()).trim());
    ASSERT_EQ (textLines.size(), lines.size());
    EXPECT_EQ (textLines[0], "engine  \"Engine\"  choice, #0 to #4, default Texture: #0 Texture, #1 Morph, #2 Impact, "
                             "#3 Slicer, #4 Arp");

    std::ostringstream ignored, refusal;
    // The usage line must be the whole of the error stream, so any further message there fails the
    // test. What goes to the output stream is collected but not checked.
    EXPECT_EQ (tessilo::cli::run ({ "params", "--yaml" }, ignored, refusal), 2);
    EXPECT_EQ (refusal.str(), "Usage: vantorel-render params [--json | --markdown]\n");
}
