#include "graphics/qzgraphics_registertypes.h"

#include "core/qztype.h"
#include "physics/qzgraphics.h"

void qzgraphics_RegisterTypes()
{
    qztype::Get<qzgraphics>();
}

namespace
{
[[maybe_unused]] const bool kRegistered = (qzgraphics_RegisterTypes(), true);
} // namespace
