#pragma once
// `vantorel-render params`: every parameter as the host sees it, from the model's listing.
#include <juce_core/juce_core.h>
#include <iosfwd>

namespace tessilo::cli
{
/** Lists every parameter in host order: as text, as one JSON object per line (--json) or as a
    Markdown table (--markdown); 2 for any other argument. */
int paramsCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace tessilo::cli
