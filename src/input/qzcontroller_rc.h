#pragma once
#include "core/qzstring.h"
#include "input/qzconfiginfo_rc.h"
#include "system/qzsysinputdevice_info.h"

#include <cstdint>

class qzsysinputdevice_mouse;

// One input device turned into the values of the 128 control functions: the device's axes and then its
// buttons are numbered channels, calibrated to about -1..1 (full scale at 92 % of the calibrated travel).
// Every per-channel and per-function table is held inside the object, so a controller is one allocation
// (qzmemory_Create). Made and used on the render thread; the descriptor refresh takes the device registry's
// mutex, nothing else is locked.
class qzcontroller_rc
{
public:
    static constexpr int32_t kChannels = 128;
    static constexpr int32_t kFunctions = 128;
    static constexpr int32_t kConfigurations = 4;
    static constexpr int32_t kSlots = 2 * kConfigurations * kFunctions; // current, then backup slots
    static constexpr int32_t kRateValues = kConfigurations * 2 * kFunctions;
    static constexpr float kFullScale = 1.0869565f;    // the float nearest 1 / 0.92
    static constexpr float kNoOverride = -10000.0f;    // ChannelOverride: none
    static constexpr int32_t kDeviceKeyboardMouse = 4; // device kind of the keyboard/mouse controller

    // Layouts (DeviceType).
    static constexpr int32_t kLayoutRc = 0;
    static constexpr int32_t kLayoutJoystick = 1;
    static constexpr int32_t kLayoutGamepad = 2;
    static constexpr int32_t kLayoutKeyboard = 3;

    struct calibration
    {
        int32_t raw_min = 0;
        int32_t raw_max = 0;
        int32_t raw_center = 0;
        int32_t uncalibrated = 0; // 1 while calibration saw no movement
    };

    // Refreshes device from the registry first, so the channels and their names are those of the device.
    explicit qzcontroller_rc(const qzsysinputdevice_info& device);
    qzcontroller_rc(const qzcontroller_rc&) = delete;
    qzcontroller_rc& operator=(const qzcontroller_rc&) = delete;
    virtual ~qzcontroller_rc();

    // The keyboard/mouse controller (kind 4, id 1, "Mouse"), standard-calibrated; caller owns it. Null when
    // out of memory.
    static qzcontroller_rc* ConstructDefault();

    void ResetAll();
    void BeginCalibration();
    void SetStandardCalibration();
    void ResetStickOrdering();
    // Swaps position p's channel with the position that held ch, so the map stays a permutation.
    void SetStickOrdering(int32_t position, int32_t channel);
    void ResetAllSlots();
    void SelectSlot(int32_t slot); // outside 0..3: nothing
    // Filled by the default-assignment code; until then the slots stay as ResetAllSlots left them.
    void ResetFunctions();

    // The device's current readings into the descriptor; false (descriptor kept) when the device is gone.
    bool RefreshDevice();
    // Refreshes the descriptor and recomputes RawValue and ChannelValue of every channel.
    void Poll();

    int32_t GetAxisCount() const;
    int32_t GetChannelCount() const; // axes + buttons, at most 128
    // The first button channel of the descriptor as last refreshed: the axis count, or 0 without buttons.
    int32_t GetFirstButtonChannel() const;
    bool IsButtonChannel(int32_t channel) const;
    qzstring GetInputName(int32_t channel) const; // the device's own name; empty beyond the channels
    bool HasInputNamed(const qzstring& text) const;
    qzstring GetChannelName(int32_t channel) const; // the name the set-up shows

    // Raw reading of one axis or button as Poll computes it: value × 65536 toward zero (clamped to ±2
    // first, NaN as 0); buttons 65535 pressed, -65536 released.
    static int32_t RawAxisValue(double value);

    static int32_t RawButtonValue(bool pressed) { return pressed ? 65535 : -65536; }

    // Calibrated value of raw against a calibration, single precision in a fixed order.
    static float CalibratedValue(int32_t raw, const calibration& c);

    const qzsysinputdevice_info& GetDevice() const { return m_Device; }

    qzsysinputdevice_mouse* GetMouseDevice() const { return m_MouseDevice; }

    int32_t GetDeviceType() const { return m_DeviceType; }

    void SetDeviceType(int32_t layout) { m_DeviceType = layout; }

    int32_t GetIsCalibrated() const { return m_IsCalibrated; }

    void SetIsCalibrated(int32_t calibrated) { m_IsCalibrated = calibrated; }

    float GetSensitivity() const { return m_Sensitivity; }

    void SetSensitivity(float sensitivity) { m_Sensitivity = sensitivity; }

    calibration GetCalibration(int32_t channel) const;          // zeros outside 0..127
    void SetCalibration(int32_t channel, const calibration& c); // outside 0..127: nothing

    int32_t GetStickOrderingMap(int32_t position) const; // -1 outside 0..127
    float GetStickOrderingSign(int32_t position) const;  // 1 outside 0..127
    void SetStickOrderingSign(int32_t position, float sign);

    // Per channel; reads give 0 and writes nothing outside 0..127.
    int32_t GetRawValue(int32_t channel) const;
    float GetChannelValue(int32_t channel) const;
    void SetChannelGain(int32_t channel, float gain);
    void SetChannelOffset(int32_t channel, float offset);
    void SetChannelOverride(int32_t channel, float value); // above -9999 forces the value

    int32_t GetActualSlot() const { return m_ActualSlot; }

    qzstring GetConfigurationName(int32_t slot) const; // empty outside 0..3
    int32_t GetMode(int32_t entry) const;              // entry 2s airplane, 2s+1 helicopter of configuration s

    const qzconfiginfo_rc& GetSlot(int32_t index) const { return m_ConfigInfo[index]; }

    float GetFunctionValueAt(int32_t function) const; // 0 outside 0..127

protected:
    qzconfiginfo_rc* CurrentSlots() { return &m_ConfigInfo[kFunctions * m_ActualSlot]; }

private:
    static bool IsChannel(int32_t channel) { return channel >= 0 && channel < kChannels; }

    qzsysinputdevice_info m_Device;                  // refreshed from the device on every poll
    qzsysinputdevice_mouse* m_MouseDevice = nullptr; // keyboard/mouse controller only; not owned
    int32_t m_IsCalibrated = 0;
    int32_t m_RawMin[kChannels] = {};
    int32_t m_RawMax[kChannels] = {};
    int32_t m_RawCenter[kChannels] = {};
    int32_t m_Uncalibrated[kChannels] = {};
    int32_t m_StickOrderingMap[kChannels] = {}; // position -> channel; 0..3 are the four stick axes
    float m_StickOrderingSign[kChannels] = {};
    qzstring m_ConfigurationName[kConfigurations];
    int32_t m_Mode[2 * kConfigurations] = {}; // stick modes: 2s airplane, 2s+1 helicopter
    qzconfiginfo_rc m_ConfigInfo[kSlots];     // 128 s + i current, 512 + 128 s + i backup
    float m_Expo[kRateValues] = {};           // 256 s + 128 r + i, r = 1 the dual-rate set
    float m_Rate[kRateValues] = {};
    int32_t m_DeviceType = kLayoutRc;
    float m_Sensitivity = 1.0f;
    uint8_t m_SwitchState[kChannels] = {}; // 1 while the channel's value is positive
    int32_t m_DualRateActive = 0;
    float m_FunctionValue[kFunctions] = {}; // what the receivers read
    int32_t m_RawValue[kChannels] = {};
    float m_ChannelGain[kChannels] = {};
    float m_ChannelOffset[kChannels] = {};
    float m_ChannelOverride[kChannels] = {};
    float m_ChannelValue[kChannels] = {};
    float m_LastFunctionValue[kFunctions] = {};
    int32_t m_ResetHold[kFunctions] = {};
    float m_ResetHoldInput[kFunctions] = {};
    float m_DigitalValue[kFunctions] = {};
    float m_KeyInput[kFunctions] = {};
    double m_LinkQuality = 1.0;  // 1 a perfect radio link
    double m_FailureTimer = 0.0; // s
    float m_FailureValue[kFunctions] = {};
    int32_t m_FailureState = 0; // 0 normal, 1 glitch, 2 hold
    double m_FailureInterval = 1.0;
    double m_FailureMessageTimer = 60.0; // s
    int32_t m_ActualSlot = 0;            // selected configuration 0..3; the current tables derive from it
};
