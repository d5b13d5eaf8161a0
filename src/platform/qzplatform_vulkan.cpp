/*
 * Wraps SDL2's Vulkan helpers for the program's single window, which is fetched anew from
 * qzplatform_window on each call, so no state is kept here. The calls build on one another: the
 * library is chosen before a Vulkan window exists, that window then names the instance extensions,
 * and a surface needs an instance made with them. Failures come back as false, and outputs other
 * than the size are filled only on success.
 */
#include "platform/qzplatform_vulkan.h"

#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <cstdint>

bool qzplatform_vulkan::LoadLibrary(const char* path)
{
    if (SDL_Vulkan_LoadLibrary(path) != 0)
    {
        qzsysdebug::Debug(true, "qzplatform_vulkan", "(vulkan library '%s' not loaded for windows: %s)\n",
                          path != nullptr ? path : "", SDL_GetError());
        return false;
    }
    return true;
}

bool qzplatform_vulkan::GetInstanceExtensions(qzlist<qzstring_u8>& names)
{
    SDL_Window* window = static_cast<SDL_Window*>(qzplatform_window::GetHandle());
    // Without a Vulkan window SDL may hold no Vulkan functions at all and call through a null pointer.
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) == 0)
    {
        qzsysdebug::Debug(true, "qzplatform_vulkan", "(no vulkan window to ask for instance extensions)\n");
        return false;
    }
    // SDL is asked twice, first without an array to learn the count, then with a list of that
    // size. The names are appended, so entries already in the caller's list stay.
    unsigned int count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr))
    {
        return false;
    }
    qzlist<const char*> list;
    list.Resize(count, nullptr);
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, list.begin()))
    {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i)
    {
        names.PushBack(qzstring_u8::ConstructFromCString(list[i]));
    }
    return true;
}

bool qzplatform_vulkan::CreateSurface(void* instance, void** surface)
{
    SDL_Window* window = static_cast<SDL_Window*>(qzplatform_window::GetHandle());
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) == 0)
    {
        qzsysdebug::Debug(true, "qzplatform_vulkan", "(no vulkan window to make a surface of)\n");
        return false;
    }
    VkSurfaceKHR made = {};
    if (!SDL_Vulkan_CreateSurface(window, static_cast<VkInstance>(instance), &made))
    {
        qzsysdebug::Debug(true, "qzplatform_vulkan", "(surface not made: %s)\n", SDL_GetError());
        return false;
    }
    *surface = reinterpret_cast<void*>(made);
    return true;
}

bool qzplatform_vulkan::GetDrawableSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    SDL_Window* window = static_cast<SDL_Window*>(qzplatform_window::GetHandle());
    if (window == nullptr)
    {
        return false;
    }
    // SDL writes plain ints, so locals stand between it and the caller's int32_t references.
    int w = 0;
    int h = 0;
    SDL_Vulkan_GetDrawableSize(window, &w, &h);
    width = w;
    height = h;
    return true;
}
