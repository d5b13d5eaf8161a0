// The USB RC interface's input reports: a stream of raw reports, each led by its length, read by the device's
// reader from a simulated interface on a fake clock and decoded by Update, for both variants.
#include "core/memory/qzmemory.h"
#include "qzfuzz_input.h"
#include "support/qztest_usbinterface.h"
#include "system/qzsysinputdevice.h"
#include "system/win32usbinput.h"
#include "system/win32usbinput_simulated.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    win32usbinput_simulated::desc description;
    description.game_controller = (data[0] & 1) != 0;
    win32usbinput_simulated side(description);
    qztest_usbenvironment environment(side);
    win32usbinput* device = win32usbinput::Create(0, description.game_controller, 0, {}, &environment);
    if (device == nullptr)
    {
        return 0;
    }
    size_t at = 1;
    while (at < size)
    {
        // A report of 0 to 16 bytes as the interface sends it, then an Update now and then.
        const size_t length = data[at] % 17;
        ++at;
        const size_t count = length < size - at ? length : size - at;
        side.PushRaw(data + at, count);
        at += count;
        qztest_usbinterface_Drain(*device, side);
        if (at % 3 == 0)
        {
            qzsysinputdevice_info info;
            device->Update(info);
        }
    }
    qzsysinputdevice_info info;
    device->Update(info);
    qzmemory_Destroy(device);
    return 0;
}
