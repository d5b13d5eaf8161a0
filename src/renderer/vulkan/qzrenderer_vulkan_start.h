#pragma once
#include "core/strings/qzstring.h"

#include <atomic>

class qzrenderer;

// The program's Vulkan start: a started renderer (not yet current), or null with the failure message, the renderer
// deleted and the window set back to the OpenGL kind, so that the OpenGL start's own window request makes a window
// it can draw on. Render thread.
qzrenderer* qzrenderer_vulkan_Start(bool vrSession, bool verticalSync, const qzstring& pipelineCachePath,
                                    qzstring& failure, const std::atomic<bool>* stop);

// The folder of the SPIR-V modules that later starts hand to the renderer, with its final "/"; "shader_vulkan/"
// until set. The program sets the one its build made. Before the first start.
void qzrenderer_vulkan_SetShaderFolder(const qzstring& folder);
