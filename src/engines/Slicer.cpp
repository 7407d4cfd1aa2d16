// TEMPORARY STUB: replaced by the Slicer engine.
#include "engines/Engines.h"
namespace tessilo
{
RenderResult renderSlicer (const RenderRequest&)
{
    RenderResult r;
    r.error = "Slicer is not built yet";
    return r;
}
} // namespace tessilo
