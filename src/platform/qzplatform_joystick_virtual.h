#pragma once
#include <cstdint>

// Test-only: an SDL virtual stick that the SDL joystick implementation lists like hardware. Attached on
// construction (the joystick subsystem must be started), detached on destruction. Values set here reach the
// stick at its next read.
class qzplatform_joystick_virtual
{
public:
    struct desc
    {
        const char* name = "Virtual";
        bool game_controller = false; // the standard controller layout (6 axes, 15 buttons)
        int32_t axes = 0;
        int32_t buttons = 0;
        int32_t hats = 0;
        uint16_t vendor = 0;
        uint16_t product = 0;
    };

    explicit qzplatform_joystick_virtual(const desc& description);
    qzplatform_joystick_virtual(const qzplatform_joystick_virtual&) = delete;
    qzplatform_joystick_virtual& operator=(const qzplatform_joystick_virtual&) = delete;
    ~qzplatform_joystick_virtual();

    bool IsAttached() const { return m_Joystick != nullptr; }

    void SetAxis(int32_t axis, int16_t value);
    void SetHat(int32_t hat, uint8_t bits);
    void SetButton(int32_t button, bool pressed);
    void Detach();

private:
    void* m_Joystick = nullptr; // the platform's stick, opened by us for setting values
    int32_t m_InstanceId = -1;
};
