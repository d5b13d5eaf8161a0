#pragma once
#include "core/memory/qzlist.h"
#include "platform/qzplatform_joystick_device.h"

#include <cstdint>

// The joysticks and game controllers of the machine, as the input-device search sees them. The program uses
// the SDL implementation; tests put a scripted one in place with SetCurrent. Start and Stop run on the main
// thread at start-up and shutdown; List and Open on the searching thread.
class qzplatform_joysticks
{
public:
    virtual ~qzplatform_joysticks() = default;

    virtual bool Start() = 0; // false when the subsystem cannot start; the search then finds nothing
    virtual void Stop() = 0;
    virtual void List(qzlist<qzplatform_joystick_info>& devices) = 0;
    // asController: read it in the standard controller layout. Null when it cannot be opened.
    virtual qzplatform_joystick_device* Open(const qzplatform_joystick_info& info, bool asController) = 0;
    // The platform's last error text, for the log.
    virtual qzstring_u8 GetError() = 0;

    // The SDL implementation unless a test put another in place; never null.
    static qzplatform_joysticks& GetCurrent();
    static void SetCurrent(qzplatform_joysticks* joysticks); // null restores the SDL implementation
};
