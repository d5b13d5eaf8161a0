/*
 * Attaches an SDL virtual joystick, opens it and feeds it the values its caller sets. If attaching
 * or opening fails in the constructor, m_Joystick stays null, and the setters and Detach do
 * nothing. The stick is remembered by its open handle and its instance id, because a device index
 * can change when other sticks come or go.
 */
#include "platform/qzplatform_joystick_virtual.h"

#include <SDL2/SDL.h>

namespace
{
SDL_Joystick* Stick(void* joystick)
{
    return static_cast<SDL_Joystick*>(joystick);
}
} // namespace

qzplatform_joystick_virtual::qzplatform_joystick_virtual(const desc& description)
{
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = description.game_controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    // A controller takes SDL's own axis and button counts and ignores those in the description;
    // the hat count comes from the description either way.
    d.naxes = Uint16(description.game_controller ? SDL_CONTROLLER_AXIS_MAX : description.axes);
    d.nbuttons = Uint16(description.game_controller ? SDL_CONTROLLER_BUTTON_MAX : description.buttons);
    d.nhats = Uint16(description.hats);
    d.vendor_id = description.vendor;
    d.product_id = description.product;
    d.name = description.name;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0)
    {
        return;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
    {
        // Removes the stick here, since Detach would find m_Joystick null and leave it attached.
        SDL_JoystickDetachVirtual(index);
        return;
    }
    m_Joystick = joystick;
    m_InstanceId = SDL_JoystickInstanceID(joystick);
}

qzplatform_joystick_virtual::~qzplatform_joystick_virtual()
{
    Detach();
}

void qzplatform_joystick_virtual::SetAxis(int32_t axis, int16_t value)
{
    if (m_Joystick != nullptr)
    {
        SDL_JoystickSetVirtualAxis(Stick(m_Joystick), axis, value);
    }
}

void qzplatform_joystick_virtual::SetHat(int32_t hat, uint8_t bits)
{
    if (m_Joystick != nullptr)
    {
        // The bits combine: 1 is up and 2 is right, so 3 is the upper right diagonal.
        SDL_JoystickSetVirtualHat(Stick(m_Joystick), hat, bits);
    }
}

void qzplatform_joystick_virtual::SetButton(int32_t button, bool pressed)
{
    if (m_Joystick != nullptr)
    {
        SDL_JoystickSetVirtualButton(Stick(m_Joystick), button, pressed ? 1 : 0);
    }
}

void qzplatform_joystick_virtual::Detach()
{
    if (m_Joystick == nullptr)
    {
        return;
    }
    // The lock keeps the indices from shifting between the search and the detach.
    SDL_LockJoysticks();
    // Device indices move as sticks come and go: find ours by its instance.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (SDL_JoystickGetDeviceInstanceID(i) == m_InstanceId)
        {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_UnlockJoysticks();
    SDL_JoystickClose(Stick(m_Joystick));
    // Makes a later call, such as the destructor's, return at once.
    m_Joystick = nullptr;
}
