// TEMPORARY STUB: replaced by the Impact engine.
#include "engines/Engines.h"
namespace tessilo
{
RenderResult renderImpact (const RenderRequest&)
{
    RenderResult r;
    r.error = "Impact is not built yet";
    return r;
}
} // namespace tessilo
