#pragma once
// The command-line renderer: parses arguments and runs the plug-in's own render path.
#include <juce_core/juce_core.h>
#include <iosfwd>

namespace tessilo::cli
{
/** Exit statuses of the renderer. */
enum ExitStatus
{
    success = 0,
    renderFailed = 1,
    usageError = 2
};

/** Runs the renderer with the arguments after the program name; writes to out and err. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** The usage text. */
juce::String usage();
} // namespace tessilo::cli
