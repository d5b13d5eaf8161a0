/*
 * Fills a configuration's function slots from default tables and lays stick modes over them.
 * ResetFunctions clears the slots and applies tables from general to specific, so a later row
 * replaces an earlier one for the same function. ApplyDefaultTable turns row names into function
 * indexes, and ResolveChannelNames then turns input names and relative button numbers into
 * channels of this device. SetStickMode works on finished slots, moving stick functions between
 * channels while a backup keeps the user's own assignment. The slots are indexed by function, so
 * function indexes must stay below kFunctions.
 */
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_defaults.h"
#include "input/qzfunctioninfo.h"

namespace
{
using AssignTable = qzcontroller_rc_defaults::table;

struct standardmode
{
    const char* name;
    int32_t digital_mode;
};

// In this order; every name is in the function table.
const standardmode kStandardDigitalModes[] = {
    {"Throttle", 4},
    {"Elevator", 5},
    {"Rudder", 5},
    {"Aileron", 5},
    {"Pitch", 4},
    {"Nick", 5},
    {"TailRotor", 5},
    {"Roll", 5},
    {"Heli-Engine", 4},
    {"Retractable-Gear", 0},
    {"Flaps", 1},
    {"Wheel-Brake", 5},
    {"Smoke", 0},
    {"Hook", 2},
    {"Retractable-Engine", 0},
    {"Release-Load", 0},
    {"Airbrake", 0},
    {"Cockpit", 0},
    {"Gyro-Sensitivity", 4},
    {"Flight-Mode", 0},
    {"Autorotation", 0},
};
} // namespace

void qzcontroller_rc::ResetFunctions()
{
    qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t i = 0; i < kFunctions; ++i)
    {
        // Starting from fresh kKeys slots keeps old assignments from surviving in functions that
        // no table below names.
        slots[i] = qzconfiginfo_rc(qzconfiginfo_rc::kKeys);
    }
    ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::keys));
    if (m_Device.kind == qzsysinputdevice_info::kUsbGameController)
    {
        // This device kind gets a single table with fixed channel numbers over the keys;
        // m_DeviceType is not looked at and there are no names to resolve.
        ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::usb_controller));
    }
    else
    {
        bool expo = false;
        switch (m_DeviceType)
        {
        case kLayoutJoystick:
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::joystick_buttons));
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::joystick_xy));
            // A slider is preferred to the Z axis; with neither present no throttle table is
            // applied.
            if (HasInputNamed(qzstring("Slider 0")))
            {
                ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::joystick_slider));
            }
            else if (HasInputNamed(qzstring("Z")))
            {
                ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::joystick_z));
            }
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(
                HasInputNamed(qzstring("Rz")) ? AssignTable::joystick_rz : AssignTable::joystick_no_rz));
            // Has to follow the last table and run once per reset: it adds the first button
            // channel to stored button numbers, so a second run would shift them again.
            ResolveChannelNames();
            expo = true;
            break;
        case kLayoutGamepad:
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::gamepad_buttons));
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::gamepad_sticks));
            ResolveChannelNames();
            expo = true;
            break;
        case kLayoutKeyboard:
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::keyboard_mouse));
            break;
        default:
            // Any layout without a case of its own is stored as kLayoutRc, so later checks such as
            // the one in SetStickMode see a known value.
            m_DeviceType = kLayoutRc;
            ApplyDefaultTable(qzcontroller_rc_defaults::Get(AssignTable::rc));
            break;
        }
        // Sticks and pads have short throws: a softer centre suits them.
        for (int32_t i = 0; expo && Function(i) != nullptr; ++i)
        {
            if (Function(i)->expo_rate)
            {
                CurrentExpo()[i] = 0.5f;
            }
        }
    }
    // Comes last because it overwrites digital_mode: the Heli-Engine row of the keys table carries
    // 0, but the slot ends with 4.
    SetStandardDigitalModes();
}

// A skipped row leaves its slot as an earlier table set it. On a device with two buttons the Flaps
// row, which asks for button 2 counted from 0, is passed over and Flaps stays on its keys.
void qzcontroller_rc::ApplyDefaultTable(const qzconfiginfo_rc* rows)
{
    if (rows == nullptr)
    {
        return;
    }
    const int32_t first = GetFirstButtonChannel();
    qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t r = 0; r < qzcontroller_rc_defaults::kRows; ++r)
    {
        const qzconfiginfo_rc& row = rows[r];
        if (row.output_channel_mode == qzconfiginfo_rc::kUnassigned)
        {
            continue;
        }
        // A button row needs its buttons on this device.
        if (row.output_channel_mode == qzconfiginfo_rc::kButtons &&
            ((row.button1 >= 0 && !IsButtonChannel(row.button1 + first)) ||
             (row.button2 >= 0 && !IsButtonChannel(row.button2 + first))))
        {
            continue;
        }
        const int32_t function = qzfunctioninfo_FindByName(row.standard_name);
        if (Function(function) == nullptr)
        {
            continue;
        }
        slots[function].Assign(row);
        // Linked functions take the same row, one level deep: the links of a link are not
        // followed. A later row that names the linked function itself still replaces this.
        for (int32_t link : Function(function)->links)
        {
            if (Function(link) != nullptr)
            {
                slots[link].Assign(row);
            }
        }
    }
}

void qzcontroller_rc::ResolveChannelNames()
{
    const int32_t first = GetFirstButtonChannel();
    const int32_t count = GetChannelCount();
    qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        qzconfiginfo_rc& slot = slots[i];
        if (!slot.channel_name.IsEmpty())
        {
            for (int32_t c = 0; c < count; ++c)
            {
                if (GetInputName(c) == slot.channel_name)
                {
                    // The first match wins. Without a match output_map keeps the -1 from its table
                    // row.
                    slot.output_map = c;
                    break;
                }
            }
            continue;
        }
        if (slot.button1 >= 0)
        {
            // Button numbers are relative until here, and a negative one means no button, so it
            // must not be shifted. With the first button on channel 8, number 2 becomes channel
            // 10.
            slot.button1 += first;
        }
        if (slot.button2 >= 0)
        {
            slot.button2 += first;
        }
    }
}

void qzcontroller_rc::SetStandardDigitalModes()
{
    qzconfiginfo_rc* slots = CurrentSlots();
    for (const standardmode& m : kStandardDigitalModes)
    {
        const int32_t function = qzfunctioninfo_FindByName(qzstring::ConstructFromChars(UINT64_MAX, m.name));
        if (Function(function) != nullptr)
        {
            slots[function].digital_mode = m.digital_mode;
        }
    }
}

void qzcontroller_rc::BackupStickAssignments(int32_t modelKind)
{
    const qzconfiginfo_rc* current = CurrentSlots();
    // Backups fill the second half of m_ConfigInfo, kFunctions entries per configuration; for
    // m_ActualSlot 2 they begin 2 * kFunctions past the middle.
    qzconfiginfo_rc* backup = &m_ConfigInfo[kSlots / 2 + kFunctions * m_ActualSlot];
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        if (Function(i)->stick != 0 && Function(i)->model_kind == modelKind)
        {
            backup[i].Assign(current[i]);
        }
    }
}

// Uses the same filter as BackupStickAssignments, so functions without a stick or of another model
// kind keep their current slots.
void qzcontroller_rc::RestoreStickAssignments(int32_t modelKind)
{
    qzconfiginfo_rc* current = CurrentSlots();
    const qzconfiginfo_rc* backup = &m_ConfigInfo[kSlots / 2 + kFunctions * m_ActualSlot];
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        if (Function(i)->stick != 0 && Function(i)->model_kind == modelKind)
        {
            current[i].Assign(backup[i]);
        }
    }
}

// Mode 0 stands for the user's own assignment, 1 to 8 for presets. Model kinds 1 and 2 each
// remember their mode; other kinds have no stored mode, so mode 0 does nothing for them, and kind
// 0 applies a preset to functions of all model kinds.
void qzcontroller_rc::SetStickMode(int32_t mode, int32_t modelKind)
{
    if ((m_DeviceType != kLayoutRc && m_DeviceType != kLayoutGamepad) || mode < 0 || mode > 8)
    {
        return;
    }
    if (modelKind == 1 || modelKind == 2)
    {
        // Two entries per configuration: configuration 3 with model kind 2 gives 2 * 3 + 2 - 1 =
        // 7.
        int32_t& stored = m_Mode[2 * m_ActualSlot + modelKind - 1];
        // Saving on a change from preset 3 to 4 as well would overwrite the user's assignment with
        // preset 3.
        if (stored == 0 && mode != 0)
        {
            // Leaving the user's own assignment: keep it for a later return to mode 0.
            BackupStickAssignments(modelKind);
        }
        stored = mode;
        if (mode == 0)
        {
            RestoreStickAssignments(modelKind);
            return;
        }
    }
    else if (mode == 0)
    {
        return;
    }
    for (int32_t stick = 1; stick <= 4; ++stick)
    {
        // The preset names an axis for the stick, and the ordering map gives the channel which
        // that axis has on this device.
        const int32_t channel = m_StickOrderingMap[stick_mode_axis[mode][stick - 1]];
        for (int32_t j = 0; Function(j) != nullptr; ++j)
        {
            const qzfunctioninfo& info = *Function(j);
            if (info.stick != stick || (modelKind != 0 && info.model_kind != modelKind))
            {
                continue;
            }
            if (info.function_type != 1)
            {
                // Glider engine and airbrake share the throttle stick only while they sit on a stick.
                const qzconfiginfo_rc& slot = CurrentSlots()[j];
                bool onStick = false;
                for (int32_t p = 0; p < 4; ++p)
                {
                    onStick = onStick || slot.output_map == m_StickOrderingMap[p];
                }
                if (slot.output_channel_mode != qzconfiginfo_rc::kChannel || !onStick)
                {
                    continue;
                }
            }
            else
            {
                // Functions of other types keep their sign, since the default glider rows use
                // opposite signs on one shared channel.
                SetFunctionSign(j, stick_mode_sign[mode][stick - 1]);
            }
            SetFunctionChannel(j, channel);
        }
    }
}
