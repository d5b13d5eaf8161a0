/*
 * Passes the frame's values unchanged to the shared frame renderer and returns its result.
 */
#include "sim/qzsim_renderframe.h"

#include "sim/qzsim_framerender.h"

namespace qzsim
{
double RenderFrame(double time, double frameTime, rcsim_vrholder* vr)
{
    return qzsim_framerender::Get().Render(time, frameTime, vr);
}
} // namespace qzsim
