// TEMPORARY STUB: replaced by the Morph engine.
#include "engines/Engines.h"
namespace tessilo
{
RenderResult renderMorph (const RenderRequest&)
{
    RenderResult r;
    r.error = "Morph is not built yet";
    return r;
}
} // namespace tessilo
