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

/** Runs the renderer with the arguments after the program name; a terminal on err gets a redrawn progress bar. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

/** The short usage text printed after a usage error. */
juce::String usage();

/** The --help text: every flag on a line of its own, and examples. */
juce::String helpText();

/** The --version text. */
juce::String versionText();
} // namespace tessilo::cli
