#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "renderer/vulkan/qzvk_api.h"

#include <cstdint>

// Names of Vulkan results and the fatal check around calls whose failure the back end cannot survive. Any thread.

// The result's name without the "VK_" prefix; "UNKNOWN_ERROR" for results the back end does not know (0 included).
qzstring_view qzrenderer_vulkan_ResultName(VkResult result);

// Nothing for VK_SUCCESS. Otherwise asks the program to quit (once) and logs "Fatal : VkResult is '%s' at line %u";
// line names the call site. The caller carries on; the program ends through its normal quit path.
void qzrenderer_vulkan_CheckResult(VkResult result, uint32_t line);

// The report written when a queue submission fails: the message with the memory and pipeline figures.
void qzrenderer_vulkan_CrashReport(const qzstring& message);

// How the fatal check reaches the application's exit request (the shell sits above the back end); the program
// installs it at start. Without one the check only logs.
using qzrenderer_vulkan_quit_request = void (*)();
void qzrenderer_vulkan_SetQuitRequest(qzrenderer_vulkan_quit_request request);
