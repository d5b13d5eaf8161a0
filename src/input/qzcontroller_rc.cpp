/*
 * Sets up a controller from a device descriptor, keeps its tables and turns device readings into
 * channel values. Poll refreshes the descriptor, numbers the axes first and the buttons after
 * them, calibrates each raw reading, then applies sign, gain and offset or an override. The
 * descriptor must be refreshed before calibration begins, because the axis count decides which
 * channels are buttons. The layout must be set before the default functions are assigned.
 * Accessors check their index, so a bad one reads a fallback value and writes nothing.
 */
#include "input/qzcontroller_rc.h"

#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "system/qzsysinputdevice.h"
#include "system/qzsysinputdevice_mouse.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr int32_t kCalibrationOpen = 1073741824; // 2^30: any first reading widens both ends
constexpr int32_t kButtonRawMax = 65536;
} // namespace

qzcontroller_rc::qzcontroller_rc(const qzsysinputdevice_info& device)
    : m_Device(device)
{
    // Comes before ResetAll, whose BeginCalibration asks the descriptor which channels are
    // buttons.
    RefreshDevice();
    ResetAll();
    switch (m_Device.kind)
    {
    case qzsysinputdevice_info::kUsbRadio:
    case qzsysinputdevice_info::kUsbGameController:
        m_DeviceType = kLayoutRc;
        break;
    case qzsysinputdevice_info::kJoystick:
        m_DeviceType = kLayoutJoystick;
        break;
    case qzsysinputdevice_info::kGamepad:
        m_DeviceType = kLayoutGamepad;
        break;
    default:
        m_DeviceType = kLayoutRc;
        // Other kinds leave here with all slots unassigned; ConstructDefault sets its own layout
        // and assigns the functions afterwards.
        return;
    }
    ResetFunctions();
}

qzcontroller_rc::~qzcontroller_rc() = default;

qzcontroller_rc* qzcontroller_rc::ConstructDefault()
{
    qzsysinputdevice_info info;
    info.kind = kDeviceKeyboardMouse;
    info.id = qzsysinputdevice_mouse::kId;
    info.name = "Mouse";
    qzcontroller_rc* controller = qzmemory_Create<qzcontroller_rc>(info);
    if (controller == nullptr)
    {
        return nullptr;
    }
    // The mouse comes first so that the descriptor names its two axes from the start.
    controller->m_MouseDevice = &qzsysinputdevice_mouse::Get();
    controller->RefreshDevice();
    // The constructor's reset ran before the mouse was attached, so it is repeated with the
    // refreshed descriptor.
    controller->ResetAll();
    controller->m_DeviceType = kLayoutKeyboard;
    controller->ResetFunctions();
    // ResetAll ran before the keyboard layout was set, so its BeginCalibration left the axes open;
    // this closes them.
    controller->SetStandardCalibration();
    return controller;
}

// Returns settings and tables to their defaults but leaves the device, the layout, the channel
// values, the last function values, the failure values and the switch states as they are.
void qzcontroller_rc::ResetAll()
{
    m_Sensitivity = 1.0f;
    m_DualRateActive = 0;
    m_LinkQuality = 1.0;
    m_FailureTimer = 0.0;
    m_FailureInterval = 1.0;
    m_FailureMessageTimer = 60.0;
    m_FailureState = 0;
    SelectSlot(0);
    for (int32_t c = 0; c < kChannels; ++c)
    {
        m_RawValue[c] = 0;
        m_ChannelGain[c] = 1.0f;
        m_ChannelOffset[c] = 0.0f;
        m_ChannelOverride[c] = kNoOverride;
    }
    std::fill(std::begin(m_Mode), std::end(m_Mode), 2);
    BeginCalibration();
    ResetStickOrdering();
    ResetAllSlots();
    // The table ends at its first null entry, so functions beyond it keep their present values.
    for (int32_t i = 0; i < kFunctions && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        m_FunctionValue[i] = qzfunctioninfo_table[i]->default_value;
        m_DigitalValue[i] = qzfunctioninfo_table[i]->default_value;
        m_KeyInput[i] = 0.0f;
        m_ResetHold[i] = 0;
        m_ResetHoldInput[i] = 0.0f;
    }
    m_ConfigurationName[0] = qzcontroller_rc_texts::Standard();
    for (int32_t s = 1; s < kConfigurations; ++s)
    {
        m_ConfigurationName[s].Clear();
    }
}

void qzcontroller_rc::BeginCalibration()
{
    m_IsCalibrated = 0;
    for (int32_t c = 0; c < kChannels; ++c)
    {
        if (IsButtonChannel(c))
        {
            m_RawMin[c] = 0;
            m_RawMax[c] = kButtonRawMax;
            m_RawCenter[c] = 32768;
        }
        else
        {
            // Minimum starts above maximum. RawAxisValue stays within 131072 either way, so any
            // reading lies below this minimum and above this maximum. Until the ends are set an
            // axis reads almost 0: raw 65536 gives about -0.00007.
            m_RawMin[c] = kCalibrationOpen;
            m_RawMax[c] = -kCalibrationOpen;
            m_RawCenter[c] = 0;
        }
        m_Uncalibrated[c] = 1;
    }
    // The keyboard layout needs no measuring, so its open ends are replaced at once and the
    // controller counts as calibrated.
    if (m_DeviceType == kLayoutKeyboard)
    {
        SetStandardCalibration();
    }
}

void qzcontroller_rc::SetStandardCalibration()
{
    for (int32_t c = 0; c < kChannels; ++c)
    {
        m_RawMin[c] = 0;
        m_RawMax[c] = 65535;
        m_RawCenter[c] = 32768;
        m_Uncalibrated[c] = 0;
    }
    m_IsCalibrated = 1;
}

void qzcontroller_rc::ResetStickOrdering()
{
    for (int32_t i = 0; i < kChannels; ++i)
    {
        m_StickOrderingMap[i] = i;
        m_StickOrderingSign[i] = 1.0f;
    }
}

void qzcontroller_rc::SetStickOrdering(int32_t position, int32_t channel)
{
    if (!IsChannel(position) || !IsChannel(channel))
    {
        return;
    }
    // Read before the map changes, as the position that held the channel receives it. From the
    // identity map, placing channel 2 at position 0 gives position 2 channel 0. Signs stay with
    // their positions.
    const int32_t previous = m_StickOrderingMap[position];
    for (int32_t j = 0; j < kChannels; ++j)
    {
        if (j != position && m_StickOrderingMap[j] == channel)
        {
            m_StickOrderingMap[j] = previous;
        }
    }
    m_StickOrderingMap[position] = channel;
}

void qzcontroller_rc::ResetAllSlots()
{
    for (qzconfiginfo_rc& slot : m_ConfigInfo)
    {
        // A default-constructed slot would be in key mode, so the unassigned mode is passed
        // explicitly. The loop covers current and backup slots of all configurations.
        slot = qzconfiginfo_rc(qzconfiginfo_rc::kUnassigned);
    }
    std::fill(std::begin(m_Expo), std::end(m_Expo), 0.0f);
    std::fill(std::begin(m_Rate), std::end(m_Rate), 1.0f);
}

void qzcontroller_rc::SelectSlot(int32_t slot)
{
    // m_ActualSlot is multiplied into table offsets without a further check, so it must stay
    // within 0..3.
    if (slot < 0 || slot >= kConfigurations)
    {
        return;
    }
    m_ActualSlot = slot;
}

// Updates only the descriptor; raw and channel values stay as they were until Poll. The mouse is
// tried first because the keyboard/mouse kind is refused below.
bool qzcontroller_rc::RefreshDevice()
{
    if (m_MouseDevice != nullptr)
    {
        m_MouseDevice->Update(m_Device);
        return true;
    }
    // The keyboard/mouse controller is not in the registry, whose game controllers also use small ids.
    if (m_Device.kind == kDeviceKeyboardMouse)
    {
        return false;
    }
    return qzsysinputdevice::UpdateDevice(m_Device);
}

void qzcontroller_rc::Poll()
{
    RefreshDevice();
    if (m_MouseDevice != nullptr)
    {
        m_MouseDevice->SetSensitivity(m_Sensitivity);
    }
    const int32_t axes = GetAxisCount();
    const int32_t count = GetChannelCount();
    for (int32_t c = 0; c < count; ++c)
    {
        int32_t raw = 0;
        if (c < axes)
        {
            raw = RawAxisValue(m_Device.axes[uint64_t(c)].value);
        }
        else
        {
            // Buttons span the whole raw range whatever the calibration said.
            m_RawMin[c] = -kButtonRawMax;
            m_RawMax[c] = kButtonRawMax;
            raw = RawButtonValue(m_Device.buttons[uint64_t(c - axes)].pressed != 0);
        }
        m_RawValue[c] = raw;
        // The centre still comes from the calibration. With centre 32768 a pressed button gives
        // 32767 / 32768 of full scale, about 1.087, and a released one -98304 / 98304 of it, about
        // -1.087.
        m_ChannelValue[c] = CalibratedValue(raw, GetCalibration(c));
    }
    for (int32_t c = 0; c < count; ++c)
    {
        // kNoOverride is -10000 and fails this test. An override takes the sign but skips gain and
        // offset.
        if (m_ChannelOverride[c] > -9999.0f)
        {
            m_ChannelValue[c] = m_ChannelOverride[c] * m_StickOrderingSign[c];
        }
        else
        {
            // The offset is added last, so neither sign nor gain changes it: 0.5 with sign -1,
            // gain 2 and offset 0.1 gives -0.9.
            m_ChannelValue[c] = m_StickOrderingSign[c] * m_ChannelValue[c] * m_ChannelGain[c] + m_ChannelOffset[c];
        }
    }
}

int32_t qzcontroller_rc::RawAxisValue(double value)
{
    // Devices may report anything; only a bounded, finite value may reach the conversion.
    if (std::isnan(value))
    {
        value = 0.0;
    }
    // Infinities end at 2 or -2, which keeps the product within 131072 either way; 0.5 gives
    // 32768.
    value = std::clamp(value, -2.0, 2.0);
    return int32_t(value * 65536.0);
}

// Each side of the centre has its own scale, so an off-centre stick still reaches both ends. With
// minimum 0, centre 1000 and maximum 11000, raw 10200 gives 9200 / 10000 * 1.087 = 1, and raw 500
// gives about -0.54. The result is not clamped: raw 11000 gives about 1.087.
float qzcontroller_rc::CalibratedValue(int32_t raw, const calibration& c)
{
    // 64-bit differences: a stored calibration may hold any int32.
    const int64_t offset = int64_t(raw) - int64_t(c.raw_center);
    if (offset > 0)
    {
        const int64_t span = int64_t(c.raw_max) - int64_t(c.raw_center);
        // A side without travel would divide by zero, so it reads as centred.
        if (span == 0)
        {
            return 0.0f;
        }
        // The scale is divided out first; another order could round the last bit differently.
        return float(offset) * (kFullScale / float(span));
    }
    if (offset < 0)
    {
        const int64_t span = int64_t(c.raw_center) - int64_t(c.raw_min);
        if (span == 0)
        {
            return -0.0f;
        }
        return (kFullScale / float(span)) * float(offset);
    }
    return 0.0f;
}

int32_t qzcontroller_rc::GetAxisCount() const
{
    return int32_t(std::min<uint64_t>(m_Device.axes.GetCount(), kChannels));
}

int32_t qzcontroller_rc::GetChannelCount() const
{
    // The cap cuts buttons first: 126 axes and 10 buttons leave two button channels.
    return int32_t(std::min<uint64_t>(m_Device.axes.GetCount() + m_Device.buttons.GetCount(), kChannels));
}

int32_t qzcontroller_rc::GetFirstButtonChannel() const
{
    const uint64_t axes = m_Device.axes.GetCount();
    // A result of 0 is ambiguous, since a device with buttons and no axes also starts at 0;
    // IsButtonChannel tells the cases apart.
    return !m_Device.buttons.IsEmpty() && axes < uint64_t(kChannels) ? int32_t(axes) : 0;
}

bool qzcontroller_rc::IsButtonChannel(int32_t channel) const
{
    // The sign test is needed because a negative channel cast to uint64_t would pass as a huge
    // index.
    return channel >= 0 && uint64_t(channel) >= m_Device.axes.GetCount() && channel < GetChannelCount();
}

qzstring qzcontroller_rc::GetInputName(int32_t channel) const
{
    if (channel < 0 || channel >= GetChannelCount())
    {
        return qzstring();
    }
    const uint64_t axes = m_Device.axes.GetCount();
    if (uint64_t(channel) < axes)
    {
        return qzstring::ConstructFromBytes(m_Device.axes[uint64_t(channel)].name);
    }
    return qzstring::ConstructFromBytes(m_Device.buttons[uint64_t(channel) - axes].name);
}

bool qzcontroller_rc::HasInputNamed(const qzstring& text) const
{
    // Inputs beyond the channel cap are not searched.
    const int32_t count = GetChannelCount();
    for (int32_t c = 0; c < count; ++c)
    {
        if (GetInputName(c) == text)
        {
            return true;
        }
    }
    return false;
}

qzstring qzcontroller_rc::GetChannelName(int32_t channel) const
{
    if (IsButtonChannel(channel))
    {
        // Buttons are numbered from 1: with 4 axes, channel 6 is button 6 - 4 + 1 = 3.
        return qzcontroller_rc_texts::Numbered(qzcontroller_rc_texts::Button(),
                                               int64_t(channel) - GetFirstButtonChannel() + 1);
    }
    if (m_Device.kind > qzsysinputdevice_info::kUsbGameController)
    {
        const qzstring name = GetInputName(channel);
        const qzstring* shown = qzcontroller_rc_texts::AxisName(name);
        // Axes without a display text keep the device's own name.
        return shown != nullptr ? *shown : name;
    }
    // The channel is not checked against the device, so a number beyond its inputs still gets a
    // text.
    return qzcontroller_rc_texts::Numbered(qzcontroller_rc_texts::Channel(), int64_t(channel) + 1);
}

qzcontroller_rc::calibration qzcontroller_rc::GetCalibration(int32_t channel) const
{
    if (!IsChannel(channel))
    {
        return {};
    }
    return {m_RawMin[channel], m_RawMax[channel], m_RawCenter[channel], m_Uncalibrated[channel]};
}

// Leaves m_IsCalibrated alone. For button channels Poll overwrites the minimum and maximum but
// keeps the centre.
void qzcontroller_rc::SetCalibration(int32_t channel, const calibration& c)
{
    if (!IsChannel(channel))
    {
        return;
    }
    m_RawMin[channel] = c.raw_min;
    m_RawMax[channel] = c.raw_max;
    m_RawCenter[channel] = c.raw_center;
    m_Uncalibrated[channel] = c.uncalibrated;
}

int32_t qzcontroller_rc::GetStickOrderingMap(int32_t position) const
{
    return IsChannel(position) ? m_StickOrderingMap[position] : -1;
}

float qzcontroller_rc::GetStickOrderingSign(int32_t position) const
{
    return IsChannel(position) ? m_StickOrderingSign[position] : 1.0f;
}

void qzcontroller_rc::SetStickOrderingSign(int32_t position, float sign)
{
    if (IsChannel(position))
    {
        m_StickOrderingSign[position] = sign;
    }
}

int32_t qzcontroller_rc::GetRawValue(int32_t channel) const
{
    return IsChannel(channel) ? m_RawValue[channel] : 0;
}

float qzcontroller_rc::GetChannelValue(int32_t channel) const
{
    return IsChannel(channel) ? m_ChannelValue[channel] : 0.0f;
}

void qzcontroller_rc::SetChannelGain(int32_t channel, float gain)
{
    if (IsChannel(channel))
    {
        m_ChannelGain[channel] = gain;
    }
}

void qzcontroller_rc::SetChannelOffset(int32_t channel, float offset)
{
    if (IsChannel(channel))
    {
        m_ChannelOffset[channel] = offset;
    }
}

// Takes effect at the next Poll and stays until kNoOverride is set or ResetAll runs.
void qzcontroller_rc::SetChannelOverride(int32_t channel, float value)
{
    if (IsChannel(channel))
    {
        m_ChannelOverride[channel] = value;
    }
}

qzstring qzcontroller_rc::GetConfigurationName(int32_t slot) const
{
    return slot >= 0 && slot < kConfigurations ? m_ConfigurationName[slot] : qzstring();
}

int32_t qzcontroller_rc::GetMode(int32_t entry) const
{
    return entry >= 0 && entry < 2 * kConfigurations ? m_Mode[entry] : 0;
}

// Stores the number only; no slot is rearranged here.
void qzcontroller_rc::SetMode(int32_t entry, int32_t mode)
{
    if (entry >= 0 && entry < 2 * kConfigurations)
    {
        m_Mode[entry] = mode;
    }
}

const qzconfiginfo_rc& qzcontroller_rc::GetSlot(int32_t index) const
{
    // Built by the default constructor, so its mode is kKeys with no keys bound, unlike the
    // kUnassigned slots that ResetAllSlots writes.
    static const qzconfiginfo_rc kBlank;
    return index >= 0 && index < kSlots ? m_ConfigInfo[index] : kBlank;
}

void qzcontroller_rc::SetSlot(int32_t index, const qzconfiginfo_rc& slot)
{
    if (index >= 0 && index < kSlots)
    {
        m_ConfigInfo[index].Assign(slot);
    }
}

const qzconfiginfo_rc& qzcontroller_rc::GetCurrentSlot(int32_t function) const
{
    // The function is checked before the offset is added: function 128 of configuration 0 would
    // otherwise read function 0 of configuration 1. Passing -1 selects the blank slot.
    return GetSlot(function >= 0 && function < kFunctions ? kFunctions * m_ActualSlot + function : -1);
}

// The pointer refers to the configuration selected at the time of the call; a later SelectSlot
// does not redirect it.
qzconfiginfo_rc* qzcontroller_rc::GetCurrentSlotForEdit(int32_t function)
{
    return function >= 0 && function < kFunctions ? &CurrentSlots()[function] : nullptr;
}

float qzcontroller_rc::GetExpo(int32_t index) const
{
    return index >= 0 && index < kRateValues ? m_Expo[index] : 0.0f;
}

float qzcontroller_rc::GetRate(int32_t index) const
{
    // The fallback is 0, not the neutral rate of 1.
    return index >= 0 && index < kRateValues ? m_Rate[index] : 0.0f;
}

void qzcontroller_rc::SetExpo(int32_t index, float expo)
{
    if (index >= 0 && index < kRateValues)
    {
        m_Expo[index] = expo;
    }
}

void qzcontroller_rc::SetRate(int32_t index, float rate)
{
    if (index >= 0 && index < kRateValues)
    {
        m_Rate[index] = rate;
    }
}

void qzcontroller_rc::SetCurrentExpo(int32_t rateSet, int32_t function, float expo)
{
    // A larger rate set would run into the next configuration. For configuration 2, set 1 and
    // function 5 the entry is 512 + 128 + 5 = 645.
    if ((rateSet == 0 || rateSet == 1) && function >= 0 && function < kFunctions)
    {
        CurrentExpo()[kFunctions * rateSet + function] = expo;
    }
}

void qzcontroller_rc::SetCurrentRate(int32_t rateSet, int32_t function, float rate)
{
    if ((rateSet == 0 || rateSet == 1) && function >= 0 && function < kFunctions)
    {
        CurrentRate()[kFunctions * rateSet + function] = rate;
    }
}

void qzcontroller_rc::SetConfigurationName(int32_t slot, const qzstring& name)
{
    if (slot >= 0 && slot < kConfigurations)
    {
        m_ConfigurationName[slot] = name;
    }
}

float qzcontroller_rc::GetFunctionValueAt(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_FunctionValue[function] : 0.0f;
}

float qzcontroller_rc::GetLastFunctionValue(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_LastFunctionValue[function] : 0.0f;
}

float qzcontroller_rc::GetDigitalValue(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_DigitalValue[function] : 0.0f;
}

float qzcontroller_rc::GetKeyInput(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_KeyInput[function] : 0.0f;
}

int32_t qzcontroller_rc::GetResetHold(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_ResetHold[function] : 0;
}

float qzcontroller_rc::GetResetHoldInput(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_ResetHoldInput[function] : 0.0f;
}

float qzcontroller_rc::GetFailureValue(int32_t function) const
{
    return function >= 0 && function < kFunctions ? m_FailureValue[function] : 0.0f;
}

uint8_t qzcontroller_rc::GetSwitchState(int32_t channel) const
{
    return IsChannel(channel) ? m_SwitchState[channel] : 0;
}

float qzcontroller_rc::GetChannelGain(int32_t channel) const
{
    // Outside the range this gives 0, although an untouched channel has gain 1.
    return IsChannel(channel) ? m_ChannelGain[channel] : 0.0f;
}

float qzcontroller_rc::GetChannelOffset(int32_t channel) const
{
    return IsChannel(channel) ? m_ChannelOffset[channel] : 0.0f;
}

float qzcontroller_rc::GetChannelOverride(int32_t channel) const
{
    // The fallback 0 differs from kNoOverride and lies above -9999, so check the channel before
    // reading it as an override.
    return IsChannel(channel) ? m_ChannelOverride[channel] : 0.0f;
}
