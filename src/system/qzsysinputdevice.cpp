/*
 * Keeps the program-wide list of input devices and lets callers poll them by id. SearchDevices
 * empties the registry, collects USB interfaces and joysticks in a local list, logs them and swaps
 * that list in. ListDevices turns the registry into descriptors, and UpdateDevice refreshes one
 * descriptor from the device with the same id. A single non-recursive mutex guards the registry,
 * so no path may delete a device or call UpdateDevice while holding it.
 */
#include "system/qzsysinputdevice.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "system/qzsysinputdevicejoystick.h"
#include "system/win32usbinput.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr qzstring_view kInputDeviceModule = "qzsysinputdevice";

std::mutex g_RegistryMutex;
qzlist<qzsysinputdevice*, 8> g_Registry; // owned devices
} // namespace

qzsysinputdevice::qzsysinputdevice(int32_t kind, uint64_t id, const qzstring_u8& name)
{
    m_Info.kind = kind;
    m_Info.id = id;
    m_Info.name = name;
}

qzsysinputdevice::~qzsysinputdevice()
{
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    // Finding no match is normal: DeleteDevices has already taken its devices out, and some
    // devices are never registered.
    for (uint64_t i = 0; i < g_Registry.GetCount(); ++i)
    {
        if (g_Registry[i] == this)
        {
            g_Registry.RemoveAt(i);
            break;
        }
    }
}

void qzsysinputdevice::DeleteDevices()
{
    // Nothing can reach the old devices once they are out of the registry, so they die outside the lock
    // (their destructors take it).
    qzlist<qzsysinputdevice*, 8> old;
    {
        std::lock_guard<std::mutex> lock(g_RegistryMutex);
        old.Swap(g_Registry);
    }
    for (qzsysinputdevice* device : old)
    {
        qzmemory_Destroy(device);
    }
}

void qzsysinputdevice::RegisterDevice(qzsysinputdevice* device)
{
    if (device == nullptr)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    g_Registry.PushBack(device);
}

void qzsysinputdevice::SearchDevices(const usb_settings& settings)
{
    // The previous devices go first because each joystick holds an open platform stick until its
    // destructor runs. Until the final swap the registry stays empty, so UpdateDevice returns
    // false for the ids found here.
    DeleteDevices();

    qzsysdebug::Debug(false, kInputDeviceModule, "searching for input devices...\n");
    qzlist<qzsysinputdevice*, 8> found;
    // The normal and the dummy interface, radio and game-controller variant, two of each; the easy
    // interface reaches the program as a joystick.
    for (int32_t interfaceKind = 0; interfaceKind < 2; ++interfaceKind)
    {
        for (int32_t variant = 0; variant < 2; ++variant)
        {
            for (int32_t instance = 0; instance < 2; ++instance)
            {
                if (qzsysinputdevice* device = win32usbinput::Create(interfaceKind, variant == 1, instance, settings))
                {
                    found.PushBack(device);
                }
            }
        }
    }
    qzlist<qzsysinputdevice*> joysticks = qzsysinputdevicejoystick::SearchJoysticks();
    for (qzsysinputdevice* device : joysticks)
    {
        found.PushBack(device);
    }

    if (!found.IsEmpty())
    {
        qzsysdebug::Debug(false, kInputDeviceModule, "%u devices found=", found.GetCount());
        for (const qzsysinputdevice* device : found)
        {
            // Sixteen hex digits for a 64-bit id, plus the terminator.
            char id[17] = {};
            std::snprintf(id, sizeof(id), "%016llx", static_cast<unsigned long long>(device->m_Info.id));
            qzsysdebug::Debug(false, kInputDeviceModule, " (%s) (%s)", id, device->m_Info.name);
        }
        qzsysdebug::Debug(false, kInputDeviceModule, "\n");
    }
    else
    {
        qzsysdebug::Debug(false, kInputDeviceModule, "no input devices found\n");
    }

    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    g_Registry.Swap(found);
}

bool qzsysinputdevice::UpdateDevice(qzsysinputdevice_info& info)
{
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    for (qzsysinputdevice* device : g_Registry)
    {
        // The id alone decides; kind and name are not compared.
        if (device->m_Info.id == info.id)
        {
            device->Update(info);
            return true;
        }
    }
    return false;
}

void qzsysinputdevice::ListDevices(qzsysinputdevice_infolist& list)
{
    // Entries already in the caller's list are kept and not refreshed. With 2 entries and 3
    // devices, only indices 2 to 4 are updated below.
    const uint64_t first = list.GetCount();
    {
        std::lock_guard<std::mutex> lock(g_RegistryMutex);
        for (const qzsysinputdevice* device : g_Registry)
        {
            qzsysinputdevice_AppendInfo(list, device->m_Info.kind, device->m_Info.id, device->m_Info.name);
        }
    }
    // Runs after the lock's scope has closed, since UpdateDevice locks the same mutex. A device
    // that disappears in between leaves its descriptor with empty lists.
    for (uint64_t i = first; i < list.GetCount(); ++i)
    {
        UpdateDevice(list[i]);
    }
}
