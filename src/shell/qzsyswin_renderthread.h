#pragma once
#include "core/strings/qzstring.h"

#include <atomic>
#include <cstdint>

class qzrenderer;
class qzsyswin_framepacer;
struct qzsysthread;

namespace qzsyswin
{
// The render thread: starts a renderer (StartRenderer), starts the user interface under the frame mutex, then runs
// frames until the exit request is set, and ends by shutting the front end down, deleting the renderer, setting
// the hand-over state 0, waking the window thread and logging "render thread exited". Returns 1, or -1 (with
// the quit request set) when no renderer started. Render thread.
int32_t RenderThread(qzsysthread& holder);

// Makes a renderer current: Vulkan when the start option "-vulkan" or the setting graphics_use_vulkan asks for it
// and it starts, else OpenGL; when OpenGL was asked for and fails, Vulkan, so that a setting (or a switch in the
// running program) naming an API this machine cannot start leaves the other running, with a log line. Only the
// final outcome reaches the window thread: 3 from the renderer that started, or 5 with OpenGL's failure message
// (false). stop ends the wait for the window.
bool StartRenderer(const std::atomic<bool>* stop);

// One frame of the loop, under the frame mutex: events, frame time, the front end's frame and the rate limit.
// False, doing nothing, while the render-pause flag is set.
bool RunFrame(qzsyswin_framepacer& pacer);

// The Vulkan back end: a started renderer, or null with the failure message. None is installed while the
// program has no Vulkan back end, and the attempt then fails at once. stop ends its wait for a window.
using vulkan_start = qzrenderer* (*)(bool vrSession, bool verticalSync, const qzstring& pipelineCachePath,
                                     qzstring& failure, const std::atomic<bool>* stop);
void SetVulkanStart(vulkan_start start);
// The OpenGL back end's start: makes a renderer current and initialises it, leaving the hand-over state 3, or
// false with its message in failure. Tests install stand-ins; null puts the real back end back.
using opengl_start = bool (*)(bool verticalSync, const std::atomic<bool>* stop, qzstring& failure);
void SetOpenGLStart(opengl_start start);
} // namespace qzsyswin
