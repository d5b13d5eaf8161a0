#include "platform/qzplatform_video.h"

#include "core/qzsysdebug.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<bool> started = false;
std::atomic<uint32_t> wakeType = static_cast<uint32_t>(-1);

bool Post(SDL_Event& event)
{
    // SDL_PushEvent returns 0 when an event filter dropped the event and a negative value on failure.
    return started.load() && SDL_PushEvent(&event) > 0;
}
} // namespace

bool qzplatform_video::Start()
{
    if (started.load())
    {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        qzsysdebug::Debug(true, "qzplatform_video", "(video system failed to start: %s)\n", SDL_GetError());
        return false;
    }
    // A restart reuses the type registered by the first start: SDL never hands registered types back.
    if (wakeType.load() == static_cast<uint32_t>(-1))
    {
        wakeType.store(SDL_RegisterEvents(1));
    }
    started.store(true);
    return true;
}

void qzplatform_video::Stop()
{
    if (!started.exchange(false))
    {
        return;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // SDL's own state (hints, the D-Bus connection) goes only with the last subsystem; sound and joysticks may
    // still be running.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
    {
        SDL_Quit();
    }
}

bool qzplatform_video::IsStarted()
{
    return started.load();
}

bool qzplatform_video::IsHeadless()
{
    const char* headless = std::getenv("RCSIM_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0)
    {
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 == nullptr || x11[0] == 0) && (wayland == nullptr || wayland[0] == 0);
}

qzplatform_event qzplatform_video::WaitEvent()
{
    qzplatform_event result;
    if (!started.load())
    {
        return result;
    }
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0)
    {
        result.type = qzplatform_event::kind::error;
        return result;
    }
    result.type = qzplatform_event::kind::other;
    switch (event.type)
    {
    case SDL_QUIT:
        result.type = qzplatform_event::kind::quit;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
        {
            result.type = qzplatform_event::kind::close;
            result.window_id = event.window.windowID;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        result.type = event.type == SDL_KEYDOWN ? qzplatform_event::kind::key_down : qzplatform_event::kind::key_up;
        result.window_id = event.key.windowID;
        result.key = event.key.keysym.sym == SDLK_ESCAPE ? kKeyEscape : 0;
        break;
    default:
        if (event.type == wakeType.load())
        {
            result.type = qzplatform_event::kind::wake;
        }
        break;
    }
    return result;
}

bool qzplatform_video::PostWake()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = wakeType.load();
    return event.type != static_cast<uint32_t>(-1) && Post(event);
}

bool qzplatform_video::PostClose(uint32_t windowId)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = windowId;
    return Post(event);
}

bool qzplatform_video::PostKey(int32_t key, bool down)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key == kKeyEscape ? SDLK_ESCAPE : SDLK_UNKNOWN;
    event.key.keysym.scancode = key == kKeyEscape ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_UNKNOWN;
    return Post(event);
}

bool qzplatform_video::GetDesktopSize(int32_t& width, int32_t& height)
{
    SDL_DisplayMode mode;
    if (!started.load() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        width = 0;
        height = 0;
        return false;
    }
    width = mode.w;
    height = mode.h;
    return true;
}

int32_t qzplatform_video::ShowErrorBox(const char* captionUtf8, const char* textUtf8)
{
    const char* caption = captionUtf8 != nullptr ? captionUtf8 : "";
    const char* text = textUtf8 != nullptr ? textUtf8 : "";
    if (IsHeadless())
    {
        qzsysdebug::Debug(false, "qzplatform_video", "message box '%s': '%s' (OK taken)\n", caption, text);
        return 0;
    }
    const SDL_MessageBoxButtonData button = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    SDL_MessageBoxData box;
    std::memset(&box, 0, sizeof(box));
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = caption;
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &button;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
    {
        qzsysdebug::Debug(true, "qzplatform_video", "(message box failed: %s) '%s': '%s'\n", SDL_GetError(), caption,
                          text);
        return 0;
    }
    return pressed < 0 ? 0 : pressed;
}
