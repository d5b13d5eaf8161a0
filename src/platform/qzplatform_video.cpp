/*
 * Wraps SDL's video and event system in the program's own terms. Start brings SDL up and registers
 * two event types of its own, wake and device change; from then on events from SDL, from the
 * device watch and from the Post methods meet in SDL's one queue, and the WaitEvent forms take
 * them out and translate them. The started flag gates the waits, the posts and the display
 * queries, which fail or come back empty before Start and after Stop. The message boxes do not
 * look at that flag, only at whether the process is headless.
 */
#include "platform/qzplatform_video.h"

#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_devicewatch.h"
#include "platform/qzplatform_keymap.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
// SDL_RegisterEvents returns this same value when it has no types left, so it stands both for not
// yet registered and for refused.
constexpr uint32_t kNoType = static_cast<uint32_t>(-1);

// Atomic because posting threads read the flag and the two types while the main thread sets them.
std::atomic<bool> started = false;
std::atomic<uint32_t> wakeType = kNoType;
std::atomic<uint32_t> deviceType = kNoType;
qzplatform_devicewatch deviceWatch;

bool Push(SDL_Event& event)
{
    // SDL_PushEvent returns 0 when an event filter dropped the event and a negative value on failure.
    return started.load() && SDL_PushEvent(&event) > 0;
}

// Queues an event that carries nothing but its type. Without a registered type there is nothing to
// send, and the caller gets false.
bool PushUser(uint32_t type)
{
    if (type == kNoType)
    {
        return false;
    }
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    return Push(event);
}

// The callback handed to the device watch. It only queues an event, so the change is dealt with by
// whoever waits on the queue.
void PostDeviceChange()
{
    PushUser(deviceType.load());
}

void TranslateWindowEvent(const SDL_WindowEvent& window, qzplatform_event& result)
{
    using kind = qzplatform_event::kind;
    result.window_id = window.windowID;
    switch (window.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        result.type = kind::close;
        break;
    // SDL sends this for a size change of any origin, and sends SDL_WINDOWEVENT_RESIZED as well
    // for one from outside. The latter falls to the default, so one resize is not reported twice
    // as size_changed.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        result.type = kind::size_changed;
        result.width = window.data1;
        result.height = window.data2;
        break;
    case SDL_WINDOWEVENT_MOVED:
        result.type = kind::moved;
        result.x = window.data1;
        result.y = window.data2;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        result.type = kind::minimized;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        result.type = kind::restored;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        result.type = kind::focus_gained;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        result.type = kind::focus_lost;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        result.type = kind::pointer_left;
        break;
    // The type stays kind::other, as Translate set it before the call; the window id is filled in
    // all the same.
    default:
        break;
    }
}

// The text a key types arrives as the event right behind its key-down, from the same pump.
int32_t PeekCharacter()
{
    // Peeking copies the event and leaves it queued, so the text event still comes out of a later
    // wait, as kind::other. A key that types nothing has some other event or none behind it and
    // gives 0.
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || next.type != SDL_TEXTINPUT)
    {
        return 0;
    }
    return qzplatform_keymap::DecodeOneCharacter(next.text.text);
}

// The UTF-8 form of one code point into text (at least 5 bytes), zero-terminated.
void EncodeCharacter(int32_t c, char* text)
{
    // The ranges follow the payload of each UTF-8 length: 7, 11, 16 and 21 bits. The euro sign,
    // 0x20AC, takes the third branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
    auto* out = reinterpret_cast<unsigned char*>(text);
    if (c < 0x80)
    {
        *out++ = static_cast<unsigned char>(c);
    }
    else if (c < 0x800)
    {
        *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    else
    {
        *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    *out = 0;
}

// Maps one SDL event to the program's kinds. The result starts as kind::other, so an event without
// a mapping is still handed back, and a caller can tell it from kind::none, where nothing arrived.
qzplatform_event Translate(const SDL_Event& event)
{
    using kind = qzplatform_event::kind;
    qzplatform_event result;
    result.type = kind::other;
    switch (event.type)
    {
    case SDL_QUIT:
        result.type = kind::quit;
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window, result);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        result.type = event.type == SDL_KEYDOWN ? kind::key_down : kind::key_up;
        result.window_id = event.key.windowID;
        result.key = qzplatform_keymap::ToKeyCode(event.key.keysym.sym, event.key.keysym.scancode);
        // KMOD_ALT covers both the left and the right Alt key.
        result.alt_held = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (event.type == SDL_KEYDOWN)
        {
            result.character = PeekCharacter();
        }
        break;
    case SDL_MOUSEMOTION:
        result.type = kind::pointer_move;
        result.window_id = event.motion.windowID;
        result.x = event.motion.x;
        result.y = event.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        result.type = kind::pointer_button;
        result.window_id = event.button.windowID;
        result.down = event.type == SDL_MOUSEBUTTONDOWN;
        result.button = event.button.button;
        result.clicks = event.button.clicks;
        result.x = event.button.x;
        result.y = event.button.y;
        break;
    case SDL_MOUSEWHEEL:
        result.type = kind::pointer_wheel;
        result.window_id = event.wheel.windowID;
        // With a flipped (natural) wheel SDL reports the opposite sign; negating it keeps positive
        // as away from the user. One step away is y = 1, or y = -1 when flipped, and gives 120 in
        // both cases.
        result.value = (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y) * 120;
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
        result.type = kind::device_change;
        break;
    default:
        // The registered types are numbers known only at run time, so they cannot be case labels.
        if (event.type == wakeType.load())
        {
            result.type = kind::wake;
        }
        else if (event.type == deviceType.load())
        {
            result.type = kind::device_change;
        }
        break;
    }
    return result;
}

// An error box with the buttons; the id of the button taken. Headless, or when the box cannot be shown, the
// box is logged and button 0 taken: a box nobody sees cannot be answered otherwise.
int32_t ShowBox(const char* captionUtf8, const char* textUtf8, const SDL_MessageBoxButtonData* buttons, int count)
{
    // A null caption or text becomes an empty one, so the log and the box both get a valid string.
    const char* caption = captionUtf8 != nullptr ? captionUtf8 : "";
    const char* text = textUtf8 != nullptr ? textUtf8 : "";
    if (qzplatform_video::IsHeadless())
    {
        qzsysdebug::Debug(false, "qzplatform_video", "message box '%s': '%s' (OK taken)\n", caption, text);
        return 0;
    }
    SDL_MessageBoxData box;
    std::memset(&box, 0, sizeof(box));
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
    {
        qzsysdebug::Debug(true, "qzplatform_video", "(message box failed: %s) '%s': '%s'\n", SDL_GetError(), caption,
                          text);
        return 0;
    }
    // SDL gives -1 when the box was closed without a button being taken; that counts as button 0.
    return pressed < 0 ? 0 : pressed;
}
} // namespace

bool qzplatform_video::Start()
{
    // SDL counts the starts of a subsystem. Returning early here keeps that count at one, so a
    // single Stop undoes any number of Starts.
    if (started.load())
    {
        return true;
    }
    // Joysticks are started with the window so that their arrival and removal reach the window's events. A busy X
    // server can refuse the connection of a start that follows a stop at once (a restart within the process): a
    // few tries a tenth of a second apart ride that out.
    constexpr int32_t kStartTries = 5;
    // With a display named, a refused connection must fail the start rather than let SDL fall back to its
    // off-screen driver, on which no window can show.
    const char* display = std::getenv("DISPLAY");
    // A driver chosen through the environment is left alone, and without DISPLAY (a pure Wayland
    // session, for example) SDL picks for itself.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && display != nullptr && display[0] != 0)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    }
    for (int32_t attempt = 1;; ++attempt)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) == 0)
        {
            break;
        }
        // The fifth failure ends the start before another pause, so the pauses add up to at most
        // 400 ms.
        if (attempt == kStartTries)
        {
            qzsysdebug::Debug(true, "qzplatform_video", "(video system failed to start: %s)\n", SDL_GetError());
            return false;
        }
        // Not an error yet: the next try usually gets through.
        qzsysdebug::Debug(false, "qzplatform_video", "video system did not start (try %d of %d: %s), trying again\n",
                          attempt, kStartTries, SDL_GetError());
        SDL_Delay(100);
    }
    // A restart reuses the types registered by the first start: SDL never hands registered types back.
    if (wakeType.load() == kNoType)
    {
        // The two types are consecutive: the first is the wake, the next the device change. If SDL
        // has none left the start still succeeds, but PostWake and device change posts return
        // false.
        const uint32_t first = SDL_RegisterEvents(2);
        if (first != kNoType)
        {
            wakeType.store(first);
            deviceType.store(first + 1);
        }
    }
    // Set before the watch starts, because Push drops whatever comes while the flag is false and
    // an early device change would be lost.
    started.store(true);
    deviceWatch.Start(&PostDeviceChange);
    return true;
}

void qzplatform_video::Stop()
{
    // The exchange makes a repeated Stop do nothing, and posts that begin after it are refused
    // while SDL is being taken down.
    if (!started.exchange(false))
    {
        return;
    }
    // The watch posts into SDL's queue, so it is stopped before that queue goes away.
    deviceWatch.Stop();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    // SDL's own state (hints, the D-Bus connection) goes only with the last subsystem; sound may still run.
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
    // Only the exact text 1 forces headless; with any other value the display variables decide. A
    // display variable that is set but empty counts as not set.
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
    // A wait without a time limit returns 0 only on failure, hence kind::error here.
    if (SDL_WaitEvent(&event) == 0)
    {
        result.type = qzplatform_event::kind::error;
        return result;
    }
    return Translate(event);
}

qzplatform_event qzplatform_video::WaitEvent(int32_t milliseconds)
{
    SDL_Event event;
    // SDL returns 0 both when the time ran out and when the wait failed, so this form answers
    // kind::none for either.
    if (!started.load() || SDL_WaitEventTimeout(&event, milliseconds) == 0)
    {
        return qzplatform_event();
    }
    return Translate(event);
}

bool qzplatform_video::PostWake()
{
    return PushUser(wakeType.load());
}

// The reverse of Translate: it fills the SDL fields that Translate reads, so a posted event comes
// out of WaitEvent much as it went in. The event is zeroed first, since each case sets only the
// fields it needs.
bool qzplatform_video::PostEvent(const qzplatform_event& posted)
{
    using kind = qzplatform_event::kind;
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    // Builds a window event from its subtype and two numbers; data1 and data2 are width and height
    // for a size change, x and y for a move.
    auto window = [&](uint8_t windowEvent, int32_t data1, int32_t data2)
    {
        event.type = SDL_WINDOWEVENT;
        event.window.event = windowEvent;
        event.window.windowID = posted.window_id;
        event.window.data1 = data1;
        event.window.data2 = data2;
    };
    switch (posted.type)
    {
    case kind::quit:
        event.type = SDL_QUIT;
        break;
    case kind::close:
        window(SDL_WINDOWEVENT_CLOSE, 0, 0);
        break;
    case kind::size_changed:
        window(SDL_WINDOWEVENT_SIZE_CHANGED, posted.width, posted.height);
        break;
    case kind::moved:
        window(SDL_WINDOWEVENT_MOVED, posted.x, posted.y);
        break;
    case kind::minimized:
        window(SDL_WINDOWEVENT_MINIMIZED, 0, 0);
        break;
    case kind::restored:
        window(SDL_WINDOWEVENT_RESTORED, 0, 0);
        break;
    case kind::focus_gained:
        window(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0);
        break;
    case kind::focus_lost:
        window(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0);
        break;
    case kind::pointer_left:
        window(SDL_WINDOWEVENT_LEAVE, 0, 0);
        break;
    case kind::key_down:
    case kind::key_up:
        event.type = posted.type == kind::key_down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = posted.window_id;
        event.key.state = posted.type == kind::key_down ? SDL_PRESSED : SDL_RELEASED;
        {
            int32_t keycode = SDLK_UNKNOWN;
            int32_t scancode = SDL_SCANCODE_UNKNOWN;
            qzplatform_keymap::FromKeyCode(posted.key, keycode, scancode);
            event.key.keysym.sym = keycode;
            event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
            event.key.keysym.mod = posted.alt_held ? KMOD_LALT : KMOD_NONE;
            // A key up, or a key down without a valid code point, is posted alone: the break
            // leaves the switch for the common Push at the end. The upper limit is the last
            // Unicode code point, which also keeps the encoded text within four bytes.
            if (posted.type != kind::key_down || posted.character <= 0 || posted.character > 0x10FFFF)
            {
                break;
            }
            SDL_Event text;
            std::memset(&text, 0, sizeof(text));
            text.type = SDL_TEXTINPUT;
            text.text.windowID = posted.window_id;
            EncodeCharacter(posted.character, text.text.text);
            // The key must go first, because PeekCharacter looks for the text directly behind the
            // key-down. If the key is refused, the text is not sent either.
            return Push(event) && Push(text);
        }
    case kind::pointer_move:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = posted.window_id;
        event.motion.x = posted.x;
        event.motion.y = posted.y;
        break;
    case kind::pointer_button:
        event.type = posted.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = posted.window_id;
        event.button.button = uint8_t(posted.button);
        event.button.state = posted.down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = uint8_t(posted.clicks);
        event.button.x = posted.x;
        event.button.y = posted.y;
        break;
    case kind::pointer_wheel:
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = posted.window_id;
        // Back from units of 120 to whole wheel steps: 240 gives 2. The direction stays 0 from the
        // clearing, which is SDL_MOUSEWHEEL_NORMAL, so Translate keeps the sign.
        event.wheel.y = posted.value / 120;
        break;
    case kind::wake:
        return PostWake();
    case kind::device_change:
        return PushUser(deviceType.load());
    // The kinds none, error and other have no SDL event to stand for them and cannot be posted.
    default:
        return false;
    }
    return Push(event);
}

bool qzplatform_video::GetDesktopSize(int32_t& width, int32_t& height)
{
    qzplatform_displaymode mode;
    // On failure GetDesktopMode leaves a default mode behind, so width and height become 0 rather
    // than keeping the caller's old values.
    const bool known = GetDesktopMode(mode);
    width = mode.width;
    height = mode.height;
    return known;
}

bool qzplatform_video::GetDesktopMode(qzplatform_displaymode& mode)
{
    // Reset first, so a failure leaves no stale mode. The index stays -1 on success too, as the
    // desktop mode is not looked up in the list.
    mode = qzplatform_displaymode();
    SDL_DisplayMode desktop;
    if (!started.load() || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
    {
        return false;
    }
    mode.width = desktop.w;
    mode.height = desktop.h;
    mode.bits_per_pixel = int32_t(SDL_BITSPERPIXEL(desktop.format));
    mode.frequency = desktop.refresh_rate;
    return true;
}

bool qzplatform_video::GetWorkArea(int32_t (&area)[4])
{
    area[0] = area[1] = area[2] = area[3] = 0;
    SDL_Rect bounds;
    // An empty rectangle counts as unknown, so true promises an area with a positive width and
    // height.
    if (!started.load() || SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    {
        return false;
    }
    area[0] = bounds.x;
    area[1] = bounds.y;
    area[2] = bounds.w;
    area[3] = bounds.h;
    return true;
}

int32_t qzplatform_video::GetDisplayModeCount()
{
    if (!started.load())
    {
        return 0;
    }
    const int count = SDL_GetNumDisplayModes(0);
    // SDL reports an error as a negative count; callers get 0 and can loop up to the result
    // unchecked.
    return count > 0 ? count : 0;
}

bool qzplatform_video::GetDisplayMode(int32_t index, qzplatform_displaymode& mode)
{
    mode = qzplatform_displaymode();
    SDL_DisplayMode listed;
    if (!started.load() || SDL_GetDisplayMode(0, index, &listed) != 0)
    {
        return false;
    }
    mode.width = listed.w;
    mode.height = listed.h;
    mode.bits_per_pixel = int32_t(SDL_BITSPERPIXEL(listed.format));
    mode.frequency = listed.refresh_rate;
    mode.index = index;
    return true;
}

// Asks SDL for the closest mode and accepts it only if it matches. If 1000 x 700 is asked for and
// the closest is 1024 x 768, the answer is false. A frequency of 0 accepts any rate, and the
// zeroed format leaves the pixel format to SDL.
bool qzplatform_video::TestDisplayMode(const qzplatform_displaymode& mode)
{
    if (!started.load() || mode.width <= 0 || mode.height <= 0)
    {
        return false;
    }
    SDL_DisplayMode wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.frequency;
    SDL_DisplayMode closest;
    // The closest mode may be larger; only the very size is what was asked for.
    return SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr && closest.w == mode.width &&
           closest.h == mode.height && (mode.frequency == 0 || closest.refresh_rate == mode.frequency);
}

void qzplatform_video::DisableScreenSaver()
{
    SDL_DisableScreenSaver();
}

void qzplatform_video::ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int32_t qzplatform_video::ShowErrorBox(const char* captionUtf8, const char* textUtf8)
{
    // The one button is the default for both Return and Escape, so either key answers the box with
    // 0.
    const SDL_MessageBoxButtonData ok = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    return ShowBox(captionUtf8, textUtf8, &ok, 1);
}

bool qzplatform_video::AskErrorBox(const char* captionUtf8, const char* textUtf8)
{
    // Return takes OK and Escape takes Cancel. The ids matter: 0 is also what ShowBox gives when
    // no box can be shown, so that case reads as OK.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Cancel"},
    };
    return ShowBox(captionUtf8, textUtf8, buttons, 2) == 0;
}
