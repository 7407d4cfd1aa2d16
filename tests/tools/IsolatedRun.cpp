/*
 * Forks a child that execs the renderer with its output sent to a file, then polls it until it
 * ends or overruns its time. Control passes from start to finish through the process id alone,
 * while the output file carries the text, so both calls must be given the same file. finish also
 * reaps the child and turns its wait status and resource usage into an Outcome, which describe
 * puts into words.
 */
#include "IsolatedRun.h"
#include "support/TestHelpers.h"
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace isolated
{
namespace
{
// The address space a child may take: the renderer and its threads need about 300 MB of it.
constexpr rlim_t addressSpaceLimit = (rlim_t) 1536 * 1024 * 1024;
} // namespace

pid_t start (const juce::StringArray& args, const juce::File& outputFile, const juce::StringArray& environment)
{
    const auto program = juce::SystemStats::getEnvironmentVariable ("VANTOREL_RENDER", "vantorel-render").toStdString();
    std::vector<std::string> words { program };
    for (const auto& a : args)
        words.push_back (a.toStdString());
    // The parent's environment with the additions in place of any same-named entries.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        bool replaced = false;
        // Compares names up to and including the equals sign, so an addition of A=1 drops an
        // inherited A=2 but leaves AB=2 alone.
        for (const auto& added : environment)
            replaced = replaced || entry.upToFirstOccurrenceOf ("=", true, false) == added.upToFirstOccurrenceOf ("=", true, false);
        if (! replaced)
            env.push_back (*e);
    }
    for (const auto& e : environment)
        env.push_back (e.toStdString());
    const auto outPath = outputFile.getFullPathName().toStdString();

    // These pointers lead into the strings of words and env, so neither vector may change from
    // here on. Both are built before the fork because allocating in the child could wait on a lock
    // that another thread held at the fork.
    std::vector<char*> argv, envp;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    const pid_t child = fork();
    if (child != 0)
        return child;

    // In the child: only async-signal-safe calls until exec.
    const int fd = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
    {
        ::dup2 (fd, 1);
        ::dup2 (fd, 2);
    }
    // AddressSanitizer reserves far more address space than the limit allows, so a sanitizer build
    // runs without one. The limit survives the exec.
    if (! testing_support::sanitizerBuild())
    {
        rlimit limit { addressSpaceLimit, addressSpaceLimit };
        ::setrlimit (RLIMIT_AS, &limit);
    }
    ::execve (program.c_str(), argv.data(), envp.data());
    ::_exit (127);
}

Outcome finish (pid_t child, const juce::File& outputFile, double timeoutSeconds)
{
    Outcome outcome;
    const auto begin = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage {};
    for (;;)
    {
        const auto done = ::wait4 (child, &status, WNOHANG, &usage);
        outcome.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
        if (done == child)
            break;
        if (done < 0)
            return outcome;
        // Tested only after the poll, so a child that has already ended is not counted as hung.
        if (outcome.seconds > timeoutSeconds)
        {
            outcome.timedOut = true;
            ::kill (child, SIGKILL);
            ::wait4 (child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    // Linux gives ru_maxrss in kilobytes.
    outcome.peakMegabytes = usage.ru_maxrss / 1024.0;
    // A child may exit by itself just before the kill reaches it; timedOut still wins, and exited
    // stays false.
    if (! outcome.timedOut && WIFEXITED (status))
    {
        outcome.exited = true;
        outcome.status = WEXITSTATUS (status);
    }
    else if (WIFSIGNALED (status))
    {
        outcome.signal = WTERMSIG (status);
    }
    outcome.output = outputFile.loadFileAsString();
    return outcome;
}

Outcome run (const juce::StringArray& args, const juce::File& scratch, double timeoutSeconds,
             const juce::StringArray& environment)
{
    return finish (start (args, scratch, environment), scratch, timeoutSeconds);
}

juce::String describe (const Outcome& o)
{
    // A killed child usually carries SIGKILL as its signal too, so the timeout is looked at first.
    juce::String s;
    if (o.timedOut)
        s << "killed after " << juce::String (o.seconds, 1) << " s (a hang)";
    else if (o.signal != 0)
        s << "died of signal " << o.signal;
    else
        s << "exit " << o.status;
    s << ", " << juce::String (o.seconds, 2) << " s, peak " << juce::String (o.peakMegabytes, 0) << " MB\n" << o.output;
    return s;
}
} // namespace isolated
