#pragma once
// `vantorel-render params`: every parameter as the host sees it, from the model's listing.
#include <juce_core/juce_core.h>
#include <iosfwd>

namespace tessilo::cli
{
/** Lists every parameter in host order as text, JSON lines (--json) or a Markdown table (--markdown). */
int paramsCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace tessilo::cli
