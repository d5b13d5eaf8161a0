#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

// The window system's side of Vulkan: which instance extensions its surfaces need, and the surface of the program's
// window. Handles are passed as opaque pointers so that no Vulkan declaration crosses this interface.
class qzplatform_vulkan
{
public:
    // Makes the window system use the same loader as the renderer; before the first Vulkan window is made.
    static bool LoadLibrary(const char* path);
    // The instance extensions a surface of this window system needs ("VK_KHR_surface" and the system's own).
    static bool GetInstanceExtensions(qzlist<qzstring_u8>& names);
    // A surface of the program's window for the instance; false (logged by the caller) without a Vulkan window.
    static bool CreateSurface(void* instance, void** surface);
    // The window's drawable size in pixels; false and 0 × 0 without a window.
    static bool GetDrawableSize(int32_t& width, int32_t& height);
};
