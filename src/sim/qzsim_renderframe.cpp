#include "sim/qzsim_renderframe.h"

// TODO: the frame's passes are not drawn yet; the composition target stays as it was, which the flight module
// puts on the window unchanged.
double qzsim::RenderFrame(double, double, iorvinel_vrholder*)
{
    return 0.0;
}
