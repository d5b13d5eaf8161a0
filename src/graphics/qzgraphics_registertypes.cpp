#include "graphics/qzgraphics_registertypes.h"

#include "core/qztype.h"
#include "graphics/graphics_body.h"
#include "graphics/graphics_lighted.h"
#include "physics/qzgraphics.h"

void qzgraphics_RegisterTypes()
{
    qztype::Get<qzgraphics>();
    qztype::Get<graphics_body>();
    qztype::Get<graphics_lighted>();
}

namespace
{
[[maybe_unused]] const bool kRegistered = (qzgraphics_RegisterTypes(), true);
} // namespace
