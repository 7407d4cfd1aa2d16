// TEMPORARY STUB: replaced by the Texture engine.
#include "engines/Engines.h"
namespace tessilo
{
RenderResult renderTexture (const RenderRequest&)
{
    RenderResult r;
    r.error = "Texture is not built yet";
    return r;
}
} // namespace tessilo
