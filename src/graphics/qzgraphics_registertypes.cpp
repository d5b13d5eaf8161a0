#include "graphics/qzgraphics_registertypes.h"

#include "core/qztype.h"
#include "graphics/customgraphics.h"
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
    // The procedural node types, in this order as each lands: rope, smoke, drogue, ribbon and cloth graphics.
    qztype::Get<customgraphics>();
}

namespace
{
[[maybe_unused]] const bool kRegistered = (qzgraphics_RegisterTypes(), true);
} // namespace
