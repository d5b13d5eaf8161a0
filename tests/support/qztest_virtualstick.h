#pragma once
#include "platform/qzplatform_joystick_virtual.h"
#include "platform/qzplatform_joysticks.h"
#include "system/qzsysinputdevice.h"

#include <cstdlib>
#include <memory>

// The machine's joystick layer with one virtual stick attached and the device registry searched, as a
// controller test needs it; IsReady is false where the layer or virtual sticks are unavailable (skip then).
// Undone on destruction. Tests only.
class qztest_virtualstick
{
public:
    explicit qztest_virtualstick(const qzplatform_joystick_virtual::desc& description)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_Started = qzplatform_joysticks::GetCurrent().Start();
        if (!m_Started)
        {
            return;
        }
        m_Stick = std::make_unique<qzplatform_joystick_virtual>(description);
        if (!m_Stick->IsAttached())
        {
            return;
        }
        qzsysinputdevice::SearchDevices({});
        qzsysinputdevice_infolist list;
        qzsysinputdevice::ListDevices(list);
        if (list.GetCount() == 1)
        {
            m_Bare.kind = list[0].kind;
            m_Bare.id = list[0].id;
            m_Bare.name = list[0].name;
            m_Ready = true;
        }
    }

    ~qztest_virtualstick()
    {
        qzsysinputdevice::DeleteDevices();
        m_Stick.reset();
        if (m_Started)
        {
            qzplatform_joysticks::GetCurrent().Stop();
        }
    }

    // A plain stick with a fixed vendor and product, so its id does not change between runs.
    static qzplatform_joystick_virtual::desc Describe(const char* name, int32_t axes, int32_t buttons, int32_t hats)
    {
        qzplatform_joystick_virtual::desc d;
        d.name = name;
        d.axes = axes;
        d.buttons = buttons;
        d.hats = hats;
        d.vendor = 0x1234;
        d.product = 0x5678;
        return d;
    }

    qztest_virtualstick(const qztest_virtualstick&) = delete;
    qztest_virtualstick& operator=(const qztest_virtualstick&) = delete;

    bool IsReady() const { return m_Ready; }

    // The descriptor a registry search hands a controller: kind, id and name, no readings.
    const qzsysinputdevice_info& GetBareInfo() const { return m_Bare; }

    qzplatform_joystick_virtual& GetStick() { return *m_Stick; }

private:
    bool m_Started = false;
    bool m_Ready = false;
    std::unique_ptr<qzplatform_joystick_virtual> m_Stick;
    qzsysinputdevice_info m_Bare;
};
