// vantorel-render with recipes: a take made again from its own file, overrides, and Mutate
// variations rendered side by side on several threads.
#include "ProcessorDrivingForTools.h"
#include "render/RenderFiles.h"
#include "render/TakeChunks.h"
#include "support/AudioMeasures.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>

namespace
{
using namespace tessilo;
using testing_support::TempFolder;

// The status stays -1 when the shell can't be started, so a check against 0 or 1 fails then
// instead of reading an exit code that was never set.
struct Run
{
    int status = -1;
    juce::String output, errors;
};

// Runs the command line through /bin/sh and waits for it to end. Stderr goes to stderr.txt in the
// given folder, which each call overwrites, and is read back only once the process has finished.
Run runRenderer (const juce::StringArray& args, const juce::File& folder)
{
    // The environment variable names the program to test; without it the bare name is left for the
    // shell to find on its PATH.
    juce::StringArray command { juce::SystemStats::getEnvironmentVariable ("VANTOREL_RENDER", "vantorel-render") };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    const auto errorFile = folder.getChildFile ("stderr.txt");
    // Only stdout is read here: the JSON lines stay whole; stderr goes to a file through the shell.
    juce::StringArray quoted;
    // Each word is put in single quotes so that a path with spaces reaches the renderer as one
    // argument.
    for (const auto& a : command)
        quoted.add (a.quoted ('\''));
    if (! process.start (juce::StringArray { "/bin/sh", "-c", quoted.joinIntoString (" ") + " 2>" + errorFile.getFullPathName().quoted ('\'') },
                         juce::ChildProcess::wantStdOut))
        return run;
    // Reading comes before waiting: it empties the pipe until the process closes it. Waiting first
    // could hang, with the renderer blocked on a full pipe.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.status = (int) process.getExitCode();
    run.errors = errorFile.loadFileAsString();
    return run;
}

// True only for audio that is really there: without the length check, two unreadable files would
// both come back empty and could pass as equal.
bool sameAudio (const juce::File& a, const juce::File& b)
{
    const auto x = testing_support::readAudio (a);
    return x.getNumSamples() > 0 && testing_support::identical (x, testing_support::readAudio (b));
}

/** A take made by the plug-in's own processor: Arp over two tones, one bar. */
juce::File pluginTake (const TempFolder& tmp)
{
    // The override sends the take into the test's own folder and is lifted again once the render
    // has finished writing.
    setRendersFolderOverride (tmp.file ("renders"));
    TessiloProcessor p;
    tools_driving::prepareArp (p, tmp.folder);
    p.startRender();
    EXPECT_TRUE (p.waitForAllRenders (60000));
    setRendersFolderOverride ({});
    // This function returns a value, so it can't use ASSERT. After a failure it returns an empty
    // File, which callers catch with existsAsFile.
    EXPECT_EQ (p.getHistory().size(), 1u) << p.getStatusMessage();
    return p.getHistory().empty() ? juce::File() : p.getHistory()[0].file;
}

TEST (RenderRecipe, ATakeRendersAgainBitForBitFromItsOwnFileAndOverridesChangeIt)
{
    TempFolder tmp;
    const auto take = pluginTake (tmp);
    ASSERT_TRUE (take.existsAsFile());
    const auto recipe = readTakeRecipe (take);
    ASSERT_TRUE (recipe.has_value());

    const auto again = tmp.file ("again.wav");
    auto run = runRenderer ({ "--recipe", take.getFullPathName(), "--out", again.getFullPathName() }, tmp.folder);
    ASSERT_EQ (run.status, 0) << run.output << run.errors;
    // The plain output prints the seed that was used, which has to be the one stored in the take.
    EXPECT_TRUE (run.output.contains ("seed " + juce::String (recipe->seed)));
    EXPECT_TRUE (sameAudio (again, take));

    const auto slower = tmp.file ("slower.wav");
    run = runRenderer ({ "--recipe", take.getFullPathName(), "--bpm", "100", "--out", slower.getFullPathName() }, tmp.folder);
    ASSERT_EQ (run.status, 0) << run.errors;
    // One bar is four beats, so at 100 BPM and 48 kHz it is 4 * 60 * 48000 / 100 = 115200 samples.
    EXPECT_EQ (testing_support::readAudio (slower).getNumSamples(), 4 * 60 * 48000 / 100);

    const auto brighter = tmp.file ("brighter.wav");
    run = runRenderer ({ "--recipe", take.getFullPathName(), "--set", "arpTone=0.6", "--out", brighter.getFullPathName() }, tmp.folder);
    ASSERT_EQ (run.status, 0) << run.errors;
    // Tone changes the sound and not the length, so an equal length together with different audio
    // shows that only the parameter was overridden.
    EXPECT_EQ (testing_support::readAudio (brighter).getNumSamples(), testing_support::readAudio (take).getNumSamples());
    EXPECT_FALSE (sameAudio (brighter, take));

    const auto other = tmp.file ("other.wav");
    // A half-second tone replaces the first source; --slot counts from 1.
    ASSERT_TRUE (testing_support::writeWav (other, testing_support::sine (523.0, 48000.0, 24000), 48000.0));
    const auto swapped = tmp.file ("swapped.wav");
    run = runRenderer ({ "--recipe", take.getFullPathName(), "--slot", "1=" + other.getFullPathName(), "--out", swapped.getFullPathName() }, tmp.folder);
    ASSERT_EQ (run.status, 0) << run.errors;
    EXPECT_FALSE (sameAudio (swapped, take));

    // A source that has gone must be given again; a file without a recipe is refused.
    ASSERT_TRUE (tmp.file ("low.wav").deleteFile());
    // This comes after the other renders because they all need low.wav, which the recipe finds by
    // its path.
    run = runRenderer ({ "--recipe", take.getFullPathName(), "--out", tmp.file ("never.wav").getFullPathName() }, tmp.folder);
    EXPECT_EQ (run.status, 1);
    EXPECT_TRUE (run.errors.contains ("Couldn't find low (slot 1) at ")) << run.errors;
    EXPECT_TRUE (run.errors.contains ("give it with --slot 1=PATH")) << run.errors;
    run = runRenderer ({ "--recipe", other.getFullPathName() }, tmp.folder);
    EXPECT_EQ (run.status, 1);
    EXPECT_TRUE (run.errors.contains ("other.wav carries no recipe")) << run.errors;
}

TEST (RenderRecipe, EightVariationsOnFourThreadsAreDistinctAndReproducible)
{
    TempFolder tmp;
    const auto take = pluginTake (tmp);
    ASSERT_TRUE (take.existsAsFile());

    // Renders eight variations into a folder of their own and returns one parsed object per stdout
    // line that starts with a brace. Separate folders keep the second run from overwriting the
    // files of the first.
    const auto variations = [&] (const juce::String& jobs, const juce::String& folder)
    {
        const auto run = runRenderer ({ "--recipe", take.getFullPathName(), "--count", "8", "--jobs", jobs, "--seed", "99",
                                        "--json", "--out", tmp.file (folder).getFullPathName() + "/" }, tmp.folder);
        EXPECT_EQ (run.status, 0) << run.errors;
        std::vector<juce::var> takes;
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith ("{"))
                takes.push_back (juce::JSON::parse (line));
        return takes;
    };
    // Both runs start from seed 99 and differ only in thread count, so any difference between them
    // comes from scheduling.
    const auto onFour = variations ("4", "four");
    const auto onOne = variations ("1", "one");
    // The sizes are asserted first because the loop below indexes both lists up to 7.
    ASSERT_EQ (onFour.size(), 8u);
    ASSERT_EQ (onOne.size(), 8u);

    // Sets drop duplicates, so eight entries at the end mean that all eight were different.
    std::set<juce::String> seeds, sounds;
    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE ((int) i);
        const auto seed = onFour[i]["seedText"].toString();
        // The seed is compared as text, so no number conversion can round it.
        EXPECT_TRUE (seed.isNotEmpty() && seed.containsOnly ("0123456789"));
        EXPECT_EQ (seed, onOne[i]["seedText"].toString());
        seeds.insert (seed);
        const juce::File a (onFour[i]["file"].toString()), b (onOne[i]["file"].toString());
        EXPECT_TRUE (sameAudio (a, b));
        juce::MemoryBlock bytes;
        a.loadFileAsData (bytes);
        // The file's bytes go in as base64 because a set needs an ordering, which a String has and
        // a MemoryBlock lacks.
        sounds.insert (bytes.toBase64Encoding());
        const auto recipe = readTakeRecipe (a);
        ASSERT_TRUE (recipe.has_value());
        EXPECT_EQ (juce::String (recipe->seed), seed);
    }
    EXPECT_EQ (seeds.size(), 8u);
    EXPECT_EQ (sounds.size(), 8u);

    // Each variation is the Mutate of its printed seed.
    const auto third = tmp.file ("third.wav");
    // Index 2 is the third variation. Its printed seed with --mutate and no --count has to give
    // the same audio on its own.
    const auto run = runRenderer ({ "--recipe", take.getFullPathName(), "--seed", onFour[2]["seedText"].toString(), "--mutate",
                                    "--out", third.getFullPathName() }, tmp.folder);
    ASSERT_EQ (run.status, 0) << run.errors;
    EXPECT_TRUE (sameAudio (third, juce::File (onFour[2]["file"].toString())));
}
} // namespace
