#pragma once
#include "core/memory/qzlist.h"
#include "system/qzsysinputdevice_info.h"

#include <cstdint>

// An input device that can steer a model, kept in the one program-wide registry that each search rebuilds.
// The registry owns its devices; the controllers reach them only by id through UpdateDevice, which runs the
// device's Update under the registry mutex, so polls from the compute and render threads never overlap.
class qzsysinputdevice
{
public:
    // The settings of the USB interface: pulse min, max, multiplier, length; pad-link min, max, multiplier.
    struct usb_settings
    {
        int32_t pulse_min = 4000;
        int32_t pulse_max = 12000;
        int32_t pulse_mul = 8;
        int32_t pulse_len = 55;
        int32_t padlink_min = 0;
        int32_t padlink_max = 32760;
        int32_t padlink_mul = 2;
    };

    qzsysinputdevice(int32_t kind, uint64_t id, const qzstring_u8& name);
    qzsysinputdevice(const qzsysinputdevice&) = delete;
    qzsysinputdevice& operator=(const qzsysinputdevice&) = delete;
    virtual ~qzsysinputdevice(); // leaves the registry (the others keep their order)

    // Refreshes the readings and, when the device class says so, copies its lists into info; the caller's
    // kind, id and name stay. The result's meaning belongs to the device class.
    virtual int32_t Update(qzsysinputdevice_info& info) = 0;

    // Replaces the registry by the devices attached now: old devices are deleted first.
    static void SearchDevices(const usb_settings& settings);
    // Update of the first registered device with info's id, under the registry mutex; false (info untouched)
    // when none has it.
    static bool UpdateDevice(qzsysinputdevice_info& info);
    // Descriptors of every registered device in registry order, filled through UpdateDevice.
    static void ListDevices(qzsysinputdevice_infolist& list);
    // Empties the registry and deletes its devices (shutdown, before the platform's devices go).
    static void DeleteDevices();
    // Appends a device that the registry then owns, behind those found by the last search (test devices,
    // devices found outside the search). Null does nothing.
    static void RegisterDevice(qzsysinputdevice* device);

    const qzsysinputdevice_info& GetInfo() const { return m_Info; }

protected:
    qzsysinputdevice_info m_Info; // kind, id, name; device classes may keep their readings in its lists
};
