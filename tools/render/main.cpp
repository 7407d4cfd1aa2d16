// vantorel-render: renders takes without a DAW, through the same code the plug-in runs.
#include "RenderCli.h"
#include <juce_events/juce_events.h>
#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return tessilo::cli::run (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
