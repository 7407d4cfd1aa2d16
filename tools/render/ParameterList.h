#pragma once
// vantorel-render params: every parameter's ID, name, kind, range, default, unit and choices.
#include <juce_core/juce_core.h>
#include <iosfwd>

namespace tessilo::cli
{
/** Lists every parameter as text, as JSON (--json) or as a Markdown table (--markdown); 2 for other arguments. */
int paramsCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace tessilo::cli
