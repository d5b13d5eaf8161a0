/*
 * Lists, opens and reads the machine's joysticks and game controllers through SDL. List gives one
 * entry per SDL device, Open turns an entry into a device object that owns the SDL handle, and
 * that object's Read pulls fresh state into the caller's reading until the device goes away. List
 * finds nothing until Start has brought the SDL subsystem up. Listing, opening, reading and
 * closing each hold the SDL joystick lock. GetCurrent hands out the SDL implementation unless
 * SetCurrent has put another in the shared atomic pointer.
 */
#include "platform/qzplatform_joysticks.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

namespace
{
// Every SDL joystick call of one read runs inside the SDL joystick lock, so the platform's own event
// thread cannot change the device lists under us.
class joystick_lock
{
public:
    joystick_lock() { SDL_LockJoysticks(); }

    ~joystick_lock() { SDL_UnlockJoysticks(); }

    // A copy would unlock a second time for a single lock, so copying is ruled out.
    joystick_lock(const joystick_lock&) = delete;
    joystick_lock& operator=(const joystick_lock&) = delete;
};

class sdl_device final : public qzplatform_joystick_device
{
public:
    sdl_device(SDL_Joystick* joystick, SDL_GameController* controller)
        : m_Joystick(joystick)
        , m_Controller(controller)
    {
        // The counts are taken once, while Open still holds the lock. SDL gives a negative count
        // on failure; the getters turn that into 0 and the loops in Read then do not run.
        m_Axes = SDL_JoystickNumAxes(joystick);
        m_Hats = SDL_JoystickNumHats(joystick);
        m_Buttons = SDL_JoystickNumButtons(joystick);
    }

    ~sdl_device() override
    {
        // Closing the controller also lets go of the joystick it opened, so just one of the two
        // handles is closed; closing both would release the stick twice.
        joystick_lock lock;
        if (m_Controller != nullptr)
        {
            SDL_GameControllerClose(m_Controller);
        }
        else
        {
            SDL_JoystickClose(m_Joystick);
        }
    }

    int32_t GetAxisCount() const override { return m_Axes > 0 ? m_Axes : 0; }

    int32_t GetHatCount() const override { return m_Hats > 0 ? m_Hats : 0; }

    int32_t GetButtonCount() const override { return m_Buttons > 0 ? m_Buttons : 0; }

    bool Read(qzplatform_joystick_reading& reading) override
    {
        joystick_lock lock;
        // Asks SDL for the present state, so a reading does not depend on when the event loop last
        // ran. It comes before the attached test because the update is what notices a removal.
        SDL_JoystickUpdate();
        if (SDL_JoystickGetAttached(m_Joystick) != SDL_TRUE)
        {
            return false;
        }
        using R = qzplatform_joystick_reading;
        // Both limits count: a stick with 2 axes writes axes[0] and axes[1] and leaves the rest as
        // the caller had them, while axes from kMaxAxes up are dropped. Hats and buttons follow
        // the same rule.
        for (int32_t i = 0; i < R::kMaxAxes && i < m_Axes; ++i)
        {
            reading.axes[i] = SDL_JoystickGetAxis(m_Joystick, i);
        }
        for (int32_t i = 0; i < R::kMaxHats && i < m_Hats; ++i)
        {
            reading.hats[i] = SDL_JoystickGetHat(m_Joystick, i);
        }
        for (int32_t i = 0; i < R::kMaxButtons && i < m_Buttons; ++i)
        {
            reading.buttons[i] = SDL_JoystickGetButton(m_Joystick, i) != 0 ? 1 : 0;
        }
        // For a plain stick the controller fields are left untouched.
        if (m_Controller != nullptr)
        {
            for (int32_t i = 0; i < R::kControllerAxes; ++i)
            {
                reading.controller_axes[i] = SDL_GameControllerGetAxis(m_Controller, SDL_GameControllerAxis(i));
            }
            for (int32_t i = 0; i < R::kControllerButtons; ++i)
            {
                reading.controller_buttons[i] =
                    SDL_GameControllerGetButton(m_Controller, SDL_GameControllerButton(i)) != 0 ? 1 : 0;
            }
        }
        return true;
    }

private:
    SDL_Joystick* m_Joystick = nullptr;         // owned through m_Controller when that is set
    SDL_GameController* m_Controller = nullptr; // owned; null for a plain stick
    int32_t m_Axes = 0;
    int32_t m_Hats = 0;
    int32_t m_Buttons = 0;
};

// Read files each button under SDL's own number, so the program's enumeration must count the same
// way. An entry added or lost before pad_right shifts it and stops the build.
static_assert(int(qzplatform_controller_button::pad_right) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
// Hat values are stored as SDL's bits without translation; up with right arrives as both bits set.
static_assert(kHatUp == SDL_HAT_UP && kHatRight == SDL_HAT_RIGHT && kHatDown == SDL_HAT_DOWN &&
              kHatLeft == SDL_HAT_LEFT);

class sdl_joysticks final : public qzplatform_joysticks
{
public:
    // SDL counts the starts of a subsystem, so each successful Start needs one Stop.
    bool Start() override { return SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0; }

    void Stop() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER); }

    void List(qzlist<qzplatform_joystick_info>& devices) override
    {
        devices.Clear();
        if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
        {
            return;
        }
        // Held over the count and the whole loop, so that index i means the same device in each
        // query below.
        joystick_lock lock;
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
        {
            qzplatform_joystick_info* info = devices.EmplaceBack();
            info->index = i;
            info->name = qzstring_u8::ConstructFromCString(SDL_JoystickNameForIndex(i));
            info->path = qzstring_u8::ConstructFromCString(SDL_JoystickPathForIndex(i));
            const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
            static_assert(sizeof(guid.data) == sizeof(info->guid));
            std::memcpy(info->guid, guid.data, sizeof(info->guid));
            info->vendor = SDL_JoystickGetDeviceVendor(i);
            info->product = SDL_JoystickGetDeviceProduct(i);
            // The two flags can differ: the first says SDL has a controller mapping for the
            // device, the second what type SDL assigns to it.
            info->game_controller = SDL_IsGameController(i) == SDL_TRUE;
            info->gamepad_type = SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        }
    }

    qzplatform_joystick_device* Open(const qzplatform_joystick_info& info, bool asController) override
    {
        joystick_lock lock;
        if (asController)
        {
            SDL_GameController* controller = SDL_GameControllerOpen(info.index);
            if (controller == nullptr)
            {
                return nullptr;
            }
            return new sdl_device(SDL_GameControllerGetJoystick(controller), controller);
        }
        SDL_Joystick* joystick = SDL_JoystickOpen(info.index);
        if (joystick == nullptr)
        {
            return nullptr;
        }
        return new sdl_device(joystick, nullptr);
    }

    // SDL keeps its error text per thread, so ask on the thread whose call failed and before
    // further SDL calls replace it.
    qzstring_u8 GetError() override { return qzstring_u8::ConstructFromCString(SDL_GetError()); }
};

sdl_joysticks g_Sdl;
std::atomic<qzplatform_joysticks*> g_Current{nullptr};
} // namespace

qzplatform_joysticks& qzplatform_joysticks::GetCurrent()
{
    // Pairs with the release in SetCurrent: a thread that sees the new pointer also sees the
    // object behind it fully built.
    qzplatform_joysticks* current = g_Current.load(std::memory_order_acquire);
    return current != nullptr ? *current : g_Sdl;
}

void qzplatform_joysticks::SetCurrent(qzplatform_joysticks* joysticks)
{
    g_Current.store(joysticks, std::memory_order_release);
}
