#include "graphics/qzgraphics_registertypes.h"

#include "core/qztype.h"
#include "graphics/graphics_body.h"
#include "graphics/graphics_flasher.h"
#include "graphics/graphics_lighted.h"
#include "graphics/graphics_pointlight.h"
#include "graphics/hingedbodygraphics.h"
#include "graphics/movinggraphics.h"
#include "graphics/rigidbodygraphics.h"
#include "graphics/rotatingbodygraphics.h"
#include "physics/visual/qzgraphics.h"

void qzgraphics_RegisterTypes()
{
    qztype::Get<qzgraphics>();
    qztype::Get<graphics_body>();
    qztype::Get<graphics_lighted>();
    qztype::Get<rigidbodygraphics>();
    qztype::Get<hingedbodygraphics>();
    qztype::Get<movinggraphics>();
    qztype::Get<rotatingbodygraphics>();
    qztype::Get<graphics_pointlight>();
    qztype::Get<graphics_flasher>();
}

namespace
{
[[maybe_unused]] const bool kRegistered = (qzgraphics_RegisterTypes(), true);
} // namespace
