#pragma once
// `vantorel-render params`: every parameter as the host sees it, for scripts that drive --set.
#include <iosfwd>

namespace tessilo::cli
{
/** Writes one JSON object per parameter, in host order: ID, name, kind, range, step, default, unit, choices. */
int paramsCommand (std::ostream& out);
} // namespace tessilo::cli
