#pragma once

class iorvinel_vrholder;

namespace qzsim
{
// Draws the flight module's frame (see qzsim_framerender) and returns how long that took, in seconds. Render
// thread, right after the frame step, while the compute step runs.
double RenderFrame(double time, double frameTime, iorvinel_vrholder* vr);
} // namespace qzsim
