#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "input/qzconfiginfo_rc.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "system/qzsysinputdevice_info.h"

#include <cstdint>

class qzcontroller_rc_config;
class qzfunctioninfo;
class qzrandomgenerator;
class qzsysinputdevice_mouse;

// One input device turned into the values of the 128 control functions: the device's axes and then its
// buttons are numbered channels, calibrated to about -1..1 (full scale at 92 % of the calibrated travel),
// and each function's slot of the selected configuration says which channel, buttons or keys drive it and
// how (output, analog and digital modes, expo and rate). Every table is held inside the object, so a
// controller is one allocation (qzmemory_Create). Made, updated and edited on the render thread; receivers
// read the function values on the compute thread, which never runs during Update. The descriptor refresh
// takes the device registry's mutex, nothing else is locked.
class qzcontroller_rc : public qzcontrollerinterface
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
    ~qzcontroller_rc() override;

    // The keyboard/mouse controller (kind 4, id 1, "Mouse"), standard-calibrated; caller owns it. Null when
    // out of memory.
    static qzcontroller_rc* ConstructDefault();
    // A new controller equal to source in every member (set-up snapshots); caller owns it. Null when out of
    // memory.
    static qzcontroller_rc* ConstructCopy(const qzcontroller_rc& source);
    // Makes this controller equal to source in every member (restoring a snapshot).
    void Assign(const qzcontroller_rc& source);

    // What the receivers and the per-frame step use.
    void ListFunctions(qzlist<uint64_t>& hashes) const override; // named functions in table order
    float GetFunctionValue(uint64_t functionHash) const override;
    void SetFunctionValueByHash(uint64_t functionHash, float value) override;
    // Polls the channels and recomputes every function of the selected configuration. Times unused.
    void Update(double frameTime = 0.0, double simulationTime = 0.0) override;
    virtual int32_t FindFunction(const qzstring& name) const; // table index or -1
    // Forces a function (and its sub-functions) to value, clamped to -1.5..1.5, until the next Update;
    // nothing for an unknown function or one set to "Automatic".
    virtual void SetFunctionValue(uint32_t function, float value);
    // The per-frame step of keys, buttons and incremental channels; before Update. dt in s.
    void StepDigital(double dt);
    // A key (button -2) or a switch channel (key -2) pressed or released; the number of functions it moved.
    // Keys with modifier bits do nothing; a release frees only the direction its key pressed.
    int32_t OnKeyDown(int32_t key, int32_t modifiers, int32_t button);
    int32_t OnKeyUp(int32_t key, int32_t modifiers, int32_t button);
    // True when a press of key without modifiers would move a function of the current configuration.
    bool BindsKey(int32_t key) const;
    // The file name without folder and extension: a prefix by device kind ("rc", "ugp", "joy", "gamepad"),
    // "0_" and the device id in at least 8 lower-case hex digits; empty for the keyboard/mouse controller.
    qzstring GetFileStem() const;
    // Reads folder + stem + extension (folder ends in "/", extension starts with "."). Values a controller
    // cannot use are replaced with a warning; a file that cannot be read leaves the controller as it was
    // and is copied to its name plus ".bad". Then the stored slot is selected and the switches reset.
    // False without a file (the keyboard/mouse controller: nothing else happens), or when it is missing,
    // empty or unreadable.
    virtual bool Load(const qzstring& folder, const qzstring& extension);
    // Writes the controller there through a temporary file, after copying the user's own stick assignment
    // into the backups where a configuration's stick mode is 0. False without a file or when writing failed.
    virtual bool Save(const qzstring& folder, const qzstring& extension);
    // Back to rest for a model start: switches that must restart held at their rest value until their input
    // moves; inFlight flips the gear down and sets key throttles to half, otherwise key and incremental throttles
    // and collectives start at the bottom (idle), whatever the last model left.
    void ResetSwitchStates(bool inFlight);
    // Channels used as switches: a channel whose last value turned positive presses its button (OnKeyDown with
    // key -2), one that turned negative or NaN releases it; exactly 0 changes nothing. Before StepDigital.
    void StepSwitchEdges();

    // The simulated radio link, after Update: below a LinkQuality of 0.999 the link now and then fails, first
    // scrambling the function values (a glitch of up to 0.5 s), then freezing them (up to 1 s). True when
    // a failure starts and its message is due (at most one a minute). dt in s; random is the shared generator
    // outside tests.
    bool StepFailure(double dt, qzrandomgenerator& random);
    // 1 + (2 u1 - 1)(2 u2 - 1) from two outputs: 0..2 with mean 1.
    static double FailureRandom(qzrandomgenerator& random);
    // True for the keyboard/mouse controller and when "Rudder" is not on a channel: ground steering then
    // helps with the aileron.
    bool LacksAnalogRudder() const;

    void ResetAll();
    void BeginCalibration();
    void SetStandardCalibration();
    void ResetStickOrdering();
    // Swaps position p's channel with the position that held ch, so the map stays a permutation.
    void SetStickOrdering(int32_t position, int32_t channel);
    void ResetAllSlots();
    void SelectSlot(int32_t slot); // outside 0..3: nothing

    // Default assignment for the device: every current slot blank, then the default tables of its layout
    // (chosen by the device's input names for joysticks), then the standard digital modes. Values stay.
    void ResetFunctions();
    // Copies each usable row (128) into the current slot of its function and of the function's links.
    void ApplyDefaultTable(const qzconfiginfo_rc* rows);
    // Channel names of the current slots become channel numbers; relative buttons become button channels.
    void ResolveChannelNames();
    void SetStandardDigitalModes(); // on the functions themselves, not their sub-functions
    // Places the stick functions of modelKind (1 airplane, 2 helicopter, 0 any) on the transmitter's sticks
    // for mode 1..8; mode 0 brings back the user's own assignment kept in the backup slots. RC and gamepad
    // layouts only; modes outside 0..8 do nothing.
    void SetStickMode(int32_t mode, int32_t modelKind);
    void BackupStickAssignments(int32_t modelKind);  // current -> backup slots of the stick functions
    void RestoreStickAssignments(int32_t modelKind); // backup -> current

    // Slot editors of the set-up windows. Each acts on function i's current slot and then on its
    // sub-functions; an index outside the table does nothing. Virtual so that tests can watch what the
    // set-up windows write.
    virtual void SetFunctionChannel(int32_t function, int32_t channel); // also sets the input type
    virtual void SetFunctionSign(int32_t function, float sign);
    virtual void SetFunctionInputType(int32_t function, int32_t outputChannelMode);
    virtual void SetFunctionDigitalMode(int32_t function, int32_t digitalMode);
    virtual void SetFunctionAnalogMode(int32_t function, int32_t analogMode); // with the mode's bounds
    virtual void SetFunctionKey1(int32_t function, int32_t key);
    virtual void SetFunctionKey2(int32_t function, int32_t key);
    virtual void SetFunctionButton1(int32_t function, int32_t button);
    virtual void SetFunctionButton2(int32_t function, int32_t button);
    int32_t GetKeyCount(int32_t function) const; // keys or buttons the digital mode uses: 0, 1 or 2
    // What drives function i, as the set-up shows it ("Key Q/E", "Button 1/2", "Channel 3", "unassigned").
    qzstring GetAssignmentText(int32_t function, bool forceChannelNumber) const;
    static int32_t FoldKey(int32_t key); // keypad digits count as the digit keys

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

    int32_t GetDualRateActive() const { return m_DualRateActive; }

    qzstring GetConfigurationName(int32_t slot) const; // empty outside 0..3
    int32_t GetMode(int32_t entry) const;              // entry 2s airplane, 2s+1 helicopter of configuration s

    // The stick mode of the current configuration for modelKind 2 (helicopter), else for airplanes.
    int32_t GetStickMode(int32_t modelKind) const { return GetMode(2 * m_ActualSlot + (modelKind == 2 ? 1 : 0)); }

    void SetMode(int32_t entry, int32_t mode);
    // Slot index 0..1023 (128 s + i current, 512 + 128 s + i backup); outside: the blank slot / nothing.
    const qzconfiginfo_rc& GetSlot(int32_t index) const;
    void SetSlot(int32_t index, const qzconfiginfo_rc& slot);
    const qzconfiginfo_rc& GetCurrentSlot(int32_t function) const; // of the selected configuration
    qzconfiginfo_rc* GetCurrentSlotForEdit(int32_t function);      // null outside 0..127
    // Expo and rate by index 256 s + 128 r + i (0..1023), or of the selected configuration by 128 r + i.
    float GetExpo(int32_t index) const;
    float GetRate(int32_t index) const;
    void SetExpo(int32_t index, float expo);
    void SetRate(int32_t index, float rate);
    virtual void SetCurrentExpo(int32_t rateSet, int32_t function, float expo);
    virtual void SetCurrentRate(int32_t rateSet, int32_t function, float rate);
    void SetConfigurationName(int32_t slot, const qzstring& name);

    // Per-function run-time values; 0 outside 0..127.
    float GetFunctionValueAt(int32_t function) const;
    float GetLastFunctionValue(int32_t function) const;
    float GetDigitalValue(int32_t function) const;
    float GetKeyInput(int32_t function) const;
    int32_t GetResetHold(int32_t function) const;
    float GetResetHoldInput(int32_t function) const;
    float GetFailureValue(int32_t function) const;
    uint8_t GetSwitchState(int32_t channel) const;
    float GetChannelGain(int32_t channel) const;
    float GetChannelOffset(int32_t channel) const;
    float GetChannelOverride(int32_t channel) const;

    double GetLinkQuality() const { return m_LinkQuality; }

    void SetLinkQuality(double quality) { m_LinkQuality = quality; }

    double GetFailureTimer() const { return m_FailureTimer; }

    int32_t GetFailureState() const { return m_FailureState; }

    double GetFailureInterval() const { return m_FailureInterval; }

    double GetFailureMessageTimer() const { return m_FailureMessageTimer; }

private:
    qzcontroller_rc(const qzcontroller_rc& other) = default;
    qzcontroller_rc& operator=(const qzcontroller_rc& other) = default;

    static bool IsChannel(int32_t channel) { return channel >= 0 && channel < kChannels; }

    // The record of function i, or null outside the table.
    static const qzfunctioninfo* Function(int32_t function);

    qzconfiginfo_rc* CurrentSlots() { return &m_ConfigInfo[kFunctions * m_ActualSlot]; }

    const qzconfiginfo_rc* CurrentSlots() const { return &m_ConfigInfo[kFunctions * m_ActualSlot]; }

    float* CurrentExpo() { return &m_Expo[2 * kFunctions * m_ActualSlot]; }

    float* CurrentRate() { return &m_Rate[2 * kFunctions * m_ActualSlot]; }

    void ResetValues(int32_t function); // function and digital value to rest, no key input
    void ToConfig(qzcontroller_rc_config& config) const;
    void FromConfig(const qzcontroller_rc_config& config);
    // Sets a key or button field of function i and its sub-functions; the other direction's field becomes
    // none when it held the same value. Nothing when the field already holds it.
    void SetFunctionBinding(int32_t function, int32_t qzconfiginfo_rc::*field, int32_t qzconfiginfo_rc::*other,
                            int32_t value, int32_t none);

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

// Key codes the set-up offers for assignment, in offer order; the controller registry fills it.
extern qzlist<int32_t> qzcontroller_rc_allowed_keys;
// The standard offer: F, G, 6, 7, 8, 9, 0.
void qzcontroller_rc_SetStandardAllowedKeys();
// The allowed keys' names joined by ", ".
qzstring qzcontroller_rc_GetAllowedKeysText();
