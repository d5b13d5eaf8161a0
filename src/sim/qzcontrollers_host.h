#pragma once
#include "core/strings/qzstring.h"
#include "system/qzsysinputdevice.h"

#include <cstdint>

class qzcontrollers_pilot;

// What the controller registry needs of the simulator above it: the pilots, settings, the console, the load
// screen, the menus and a clock. The front end implements it and hands it to qzcontrollers_SetHost; tests use
// a fake. Render thread.
class qzcontrollers_host
{
public:
    struct colour
    {
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
        float a = 1.0f;
    };

    qzcontrollers_host() = default;
    qzcontrollers_host(const qzcontrollers_host&) = delete;
    qzcontrollers_host& operator=(const qzcontrollers_host&) = delete;
    virtual ~qzcontrollers_host() = default;

    virtual qzcontrollers_pilot* GetPilot(int32_t slot) = 0; // null when the slot holds no player
    virtual double GetTransmitterReliability() = 0;          // 0..1, read under the settings mutex
    virtual bool IsMouseInteractionIdle() = 0;
    virtual void ShowConsoleMessage(const qzstring& text, const colour& c, double seconds, int32_t player) = 0;
    virtual void ClearPressedKeys() = 0; // the flight module's pressed-key flags
    virtual const qzsysinputdevice::usb_settings& GetSearchSettings() = 0;

    // The load screen, nested: Begin shows text, End hides it when the outermost caller ends.
    virtual void BeginLoadScreen(const qzstring& text) = 0;
    virtual void DrawLoadScreen() = 0;
    virtual void EndLoadScreen() = 0;

    virtual void OpenControllerSetupForPlayer(int32_t player) = 0;
    virtual void RefreshMenuState() = 0;

    virtual double GetSeconds() = 0; // a steady clock
    virtual void Sleep(double seconds) = 0;
};
