#pragma once

class rcsim_vrholder;

// The flight module's drawing of one frame, right after the frame step while the compute step runs: it records
// the frame into the main object's command buffers and leaves the composed picture in its 2D composition target.
// Render thread.
namespace qzsim
{
// time and frameTime: the frame's two values, as the frame step got them; vr: the front end's holder, null without
// a headset. Returns the render duration in s.
double RenderFrame(double time, double frameTime, rcsim_vrholder* vr);
} // namespace qzsim
