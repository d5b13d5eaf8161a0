#include "platform/qzplatform_window.h"

#include "core/qzsysdebug.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

namespace
{
std::atomic<SDL_Window*> window = nullptr;
constexpr size_t kTitleBytes = 127;
} // namespace

bool qzplatform_window::Create(const char* titleUtf8, int32_t x, int32_t y, int32_t width, int32_t height,
                               bool resizable)
{
    Destroy();
    char title[kTitleBytes + 1] = {};
    if (titleUtf8 != nullptr)
    {
        std::strncpy(title, titleUtf8, kTitleBytes);
    }
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (resizable)
    {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_Window* created = SDL_CreateWindow(title, x, y, width, height, flags);
    if (created == nullptr)
    {
        qzsysdebug::Debug(true, "qzplatform_window", "(window %dx%d not created: %s)\n", width, height, SDL_GetError());
        return false;
    }
    window.store(created);
    return true;
}

void qzplatform_window::Destroy()
{
    SDL_Window* old = window.exchange(nullptr);
    if (old != nullptr)
    {
        SDL_DestroyWindow(old);
    }
}

bool qzplatform_window::Exists()
{
    return window.load() != nullptr;
}

uint32_t qzplatform_window::GetId()
{
    SDL_Window* current = window.load();
    return current != nullptr ? SDL_GetWindowID(current) : 0;
}

bool qzplatform_window::GetClientSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    SDL_Window* current = window.load();
    if (current == nullptr)
    {
        return false;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(current, &w, &h);
    width = w;
    height = h;
    return true;
}

void* qzplatform_window::GetHandle()
{
    return window.load();
}
