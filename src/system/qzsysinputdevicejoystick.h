#pragma once
#include "core/memory/qzlist.h"
#include "platform/qzplatform_joystick_device.h"
#include "system/qzsysinputdevice.h"

#include <cstdint>

// How one stick is read: a controller slot (0…3) in the standard layout, or a plain stick with its sliders
// and hats as counted while its objects were listed.
struct qzsysinputdevicejoystick_reader
{
    int32_t xinput_index = -1;                    // controller slot, −1 for a plain stick
    qzplatform_joystick_device* device = nullptr; // owned
    int32_t slider_count = 0;
    int32_t hat_count = 0;
    uint32_t device_type = 0; // 0x15 gamepad, 0x14 other sticks, 0 controllers (the log's type)
    double dead_zone = 0.1;   // of the controller thumb sticks
};

// The joysticks, gamepads and game controllers of the machine as registry devices: up to four game
// controllers in the standard layout (kind 3, ids 1…4) and every other stick with named axes, hats and
// buttons (kind 2, or 3 for gamepads). Made by the search; Update runs under the registry mutex.
class qzsysinputdevicejoystick : public qzsysinputdevice
{
public:
    // Hat directions in the order of their buttons.
    enum class direction : int32_t
    {
        up = 0,
        left = 1,
        down = 2,
        right = 3,
    };

    static constexpr double kCentred = -10000.0; // hat angle of a centred hat

    qzsysinputdevicejoystick(int32_t kind, uint64_t id, const qzstring_u8& name,
                             const qzsysinputdevicejoystick_reader& reader);
    ~qzsysinputdevicejoystick() override;

    // 1 after a reading (controllers also when they did not answer), −1 without a device, −2 when the stick
    // is gone; only after a reading do info's lists take the device's.
    int32_t Update(qzsysinputdevice_info& info) override;

    // New devices for everything attached now, in the order found; the caller registers them.
    static qzlist<qzsysinputdevice*> SearchJoysticks();

    // Degrees clockwise from up, or kCentred.
    static double HatAngle(uint8_t bits);
    // Within 50 degrees of the direction, strictly, so a diagonal presses two directions.
    static bool IsHatPressed(double angle, direction d);
    // Id of a stick from its GUID and its device path (or another text that tells equal sticks apart).
    static uint64_t ComputeId(const uint8_t (&guid)[16], const qzstring_u8& place);
    // Controller thumb value (Y already pointing up) with the dead zone, −1…1.
    static double ThumbValue(int32_t value, double deadZone);
    // Controller trigger 0…32767 as −1…0.9921875.
    static double TriggerValue(int32_t value);
    // Plain stick axis −32768…32767 as −1…1.
    static double AxisValue(int32_t value);

    const qzsysinputdevicejoystick_reader& GetReader() const { return m_Reader; }

private:
    void ReadController(const qzplatform_joystick_reading& reading);
    void ReadStick(const qzplatform_joystick_reading& reading);

    qzsysinputdevicejoystick_reader m_Reader;
    qzplatform_joystick_reading m_Reading; // the last readings
};
