#pragma once
// Runs the renderer in a child process of its own, under limits, so that a crash, a hang or a
// runaway allocation in it fails one test instead of taking the test run down.
#include <juce_core/juce_core.h>
#include <sys/types.h>
#include <string>
#include <vector>

namespace isolated
{
struct Outcome
{
    bool exited = false;  // ended by exit(), not by a signal or the watchdog
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it, if any
    bool timedOut = false;
    double seconds = 0.0;
    double peakMegabytes = 0.0;
    juce::String output;  // stdout and stderr together
};

/** Starts the renderer with args (and NAME=VALUE environment additions); its output goes to outputFile. */
pid_t start (const juce::StringArray& args, const juce::File& outputFile, const juce::StringArray& environment = {});

/** Waits for a started child, killing it after timeoutSeconds. */
Outcome finish (pid_t child, const juce::File& outputFile, double timeoutSeconds);

/** start and finish in one. */
Outcome run (const juce::StringArray& args, const juce::File& scratch, double timeoutSeconds = 20.0,
             const juce::StringArray& environment = {});

/** A readable account of an outcome for failure messages. */
juce::String describe (const Outcome& outcome);
} // namespace isolated
