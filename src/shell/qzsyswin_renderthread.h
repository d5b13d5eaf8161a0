#pragma once
#include <cstdint>

struct qzsysthread;

namespace qzsyswin
{
// The render thread as far as it exists: starts the OpenGL renderer, clears the window to one colour and
// presents it 60 times a second until the exit request is set, then deletes the renderer, sets the
// hand-over state 0, wakes the window thread and logs "render thread exited". Render thread.
int32_t RenderThread(qzsysthread& holder);
} // namespace qzsyswin
