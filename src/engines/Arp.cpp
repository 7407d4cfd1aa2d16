// TEMPORARY STUB: replaced by the Arp engine.
#include "engines/Engines.h"
namespace tessilo
{
RenderResult renderArp (const RenderRequest&)
{
    RenderResult r;
    r.error = "Arp is not built yet";
    return r;
}
} // namespace tessilo
