#pragma once
#include "core/memory/qzmemory.h"
#include "system/qzsysinputdevice.h"

#include <cstdint>
#include <string>

// A scripted registry device: named axes and buttons whose values the test sets directly. Register hands it
// to the registry, which owns it from then on (qzsysinputdevice::DeleteDevices frees it); the pointer stays
// valid for the test until then. Tests only, on the test's thread.
class qztest_inputdevice : public qzsysinputdevice
{
public:
    qztest_inputdevice(int32_t kind, uint64_t id, const char* name = "Fake")
        : qzsysinputdevice(kind, id, qzstring_u8::ConstructFromCString(name))
    {
    }

    static qztest_inputdevice* Register(int32_t kind, uint64_t id, const char* name = "Fake")
    {
        qztest_inputdevice* device = qzmemory_Create<qztest_inputdevice>(kind, id, name);
        qzsysinputdevice::RegisterDevice(device);
        return device;
    }

    qztest_inputdevice& AddAxis(const std::string& name, double value = 0.0)
    {
        m_Info.axes.PushBack(qzsysinputdevice_MakeAxis(name.c_str(), name.c_str(), 0))->value = value;
        return *this;
    }

    qztest_inputdevice& AddButton(const std::string& name, bool pressed = false)
    {
        m_Info.buttons.PushBack(qzsysinputdevice_MakeButton(name.c_str(), name.c_str(), 0, 0))->pressed =
            pressed ? 1 : 0;
        return *this;
    }

    void SetAxis(uint64_t index, double value) { m_Info.axes[index].value = value; }

    void SetButton(uint64_t index, bool pressed) { m_Info.buttons[index].pressed = pressed ? 1 : 0; }

    // The device reports no channels, as a receiver does while its transmitter is off.
    void RemoveChannels()
    {
        m_Info.axes.Clear();
        m_Info.buttons.Clear();
    }

    // The descriptor a registry search would hand a controller: kind, id and name, no readings.
    qzsysinputdevice_info GetBareInfo() const
    {
        qzsysinputdevice_info info;
        info.kind = m_Info.kind;
        info.id = m_Info.id;
        info.name = m_Info.name;
        return info;
    }

    int32_t Update(qzsysinputdevice_info& info) override
    {
        info.axes = m_Info.axes;
        info.buttons = m_Info.buttons;
        return 1;
    }
};
