/*
 * Holds the default assignments for the device layouts and hands them out as ready slot tables.
 * Short lists spell out what differs between rows; Build expands them once, during static
 * initialisation, into full tables, and Get returns a pointer to one of these. The controller's
 * ApplyDefaultTable reads such a table and matches its rows to functions by name. The lists must
 * stand in the order of the table enum, and none may be longer than kRows.
 */
#include "input/qzcontroller_rc_defaults.h"

#include <array>

namespace
{
using DefaultsTable = qzcontroller_rc_defaults::table;

// Bounds are chosen apart from the analog mode, because the two can differ: the gamepad throttle
// has analog mode 3 with full bounds. Build passes full, upper and lower to SetAnalogBounds as 0,
// 1 and 2.
enum class range : int32_t
{
    full,
    upper,
    lower,
};

// One listed row; unlisted fields are those every listed row shares.
struct row
{
    // The lists fill these fields by position, so inserting one in the middle would shift the
    // values of the longer rows.
    const char* name;
    int32_t mode;
    int32_t analog = 0;
    int32_t map = -1;
    range bounds = range::full;
    int32_t digital = 0;
    int32_t key1 = -1;
    int32_t key2 = -1;
    // The lists use this button alone; Build sets button1 to -1 in each row.
    int32_t button2 = -1;
    float speed = 2.0f;
    float sign = 1.0f;
    const char* channel = "";
};

// clang-format off
const row kKeys[] = {
    {"Retractable-Gear",   4, 0, -1, range::full, 0, 0, 'G', -1, 2.0f},
    {"Flaps",              4, 0, -1, range::full, 1, 0, 'F', -1, 2.0f},
    {"Wheel-Brake",        4, 0, -1, range::full, 5, 0, '6', -1, 4.0f},
    {"Smoke",              4, 0, -1, range::full, 0, 0, '7', -1, 2.0f},
    {"Hook",               4, 0, -1, range::full, 2, 0, '8', -1, 2.0f},
    {"Retractable-Engine", 4, 0, -1, range::full, 0, 0, '9', -1, 2.0f},
    {"Release-Load",       4, 0, -1, range::full, 0, 0, '0', -1, 2.0f},
    {"Airbrake",           4, 0, -1, range::full, 0, 0, '7', -1, 2.0f},
    {"Cockpit",            4, 0, -1, range::full, 0, 0, '8', -1, 2.0f},
    {"Gyro-Sensitivity",   4, 0, -1, range::full, 4, '7', '8', -1, 2.0f},
    {"Flight-Mode",        4, 0, -1, range::full, 0, 0, '9', -1, 2.0f},
    {"Autorotation",       4, 0, -1, range::full, 0, 0, '0', -1, 2.0f},
    {"Glider-Engine",      4, 0, -1, range::full, 5, 0, '9', -1, 1.0f},
    {"Glider-Airbrake",    4, 0, -1, range::full, 5, 0, '0', -1, 1.0f},
    {"Heli-Engine",        5, 0, -1, range::full, 0, -1, -1, -1, 2.0f},
};

// The transmitter's sticks; the gamepad's are the same with throttle and collective incremental (analog 3).
template <int32_t ThrottleAnalog> constexpr std::array<row, 10> StickRows()
{
    // Throttle, Pitch and both glider rows share channel 0. The glider engine takes the upper
    // bounds with sign 1 and the airbrake the lower bounds with sign -1, so the two divide one
    // stick between them.
    return {{
        {"Throttle",        1, ThrottleAnalog, 0},
        {"Elevator",        1, 0, 1},
        {"Rudder",          1, 0, 2},
        {"Aileron",         1, 0, 3},
        {"Pitch",           1, ThrottleAnalog, 0},
        {"Nick",            1, 0, 1},
        {"TailRotor",       1, 0, 2},
        {"Roll",            1, 0, 3},
        {"Glider-Engine",   1, 1, 0, range::upper},
        {"Glider-Airbrake", 1, 2, 0, range::lower, 0, -1, -1, -1, 2.0f, -1.0f},
    }};
}

constexpr std::array<row, 10> kRc = StickRows<0>();
// Analog mode 3 reaches Throttle and Pitch; the other eight rows equal those of kRc.
constexpr std::array<row, 10> kGamepadSticks = StickRows<3>();

// Buttons count from the device's first button.
const row kButtons[] = {
    {"Retractable-Gear", 2, 0, -1, range::full, 0, -1, -1, 0, 2.0f},
    {"Flaps",            2, 0, -1, range::full, 1, -1, -1, 2, 2.0f},
    {"Wheel-Brake",      2, 0, -1, range::full, 5, -1, -1, 1, 4.0f},
    {"Airbrake",         2, 0, -1, range::full, 0, -1, -1, 1, 2.0f},
    {"Flight-Mode",      2, 0, -1, range::full, 0, -1, -1, 2, 2.0f},
    {"Autorotation",     2, 0, -1, range::full, 0, -1, -1, 3, 2.0f},
};

// Several functions share a channel: Flaps and Flight-Mode use 5 with opposite signs,
// Retractable-Gear and Autorotation use 6 in the same way, and Wheel-Brake and Gyro-Sensitivity
// use 4 with different bounds. Moving a channel therefore concerns two rows.
const row kUsbController[] = {
    {"Flaps",              1, 0, 5, range::full,  0, -1, -1, -1, 2.0f, -1.0f},
    {"Retractable-Gear",   1, 0, 6, range::full,  0, -1, -1, -1, 2.0f,  1.0f},
    {"Wheel-Brake",        1, 1, 4, range::upper, 0, -1, -1, -1, 2.0f,  1.0f},
    {"Smoke",              4, 0, -1, range::full, 0, 0, '4', -1, 2.0f,  1.0f},
    {"Hook",               4, 0, -1, range::full, 2, 0, '5', -1, 2.0f,  1.0f},
    {"Retractable-Engine", 4, 0, -1, range::full, 0, 0, '6', -1, 2.0f,  1.0f},
    {"Release-Load",       4, 0, -1, range::full, 0, 0, '6', -1, 2.0f,  1.0f},
    {"Airbrake",           4, 0, -1, range::full, 0, 0, '7', -1, 2.0f,  1.0f},
    {"Cockpit",            4, 0, -1, range::full, 0, 0, '8', -1, 2.0f,  1.0f},
    {"Gyro-Sensitivity",   1, 0, 4, range::full,  0, -1, -1, -1, 2.0f,  1.0f},
    {"Flight-Mode",        1, 0, 5, range::full,  0, -1, -1, -1, 2.0f,  1.0f},
    {"Autorotation",       1, 0, 6, range::full,  0, -1, -1, -1, 2.0f, -1.0f},
};

// Joystick rows bind to channels by name; output_map stays -1 until the name is found on the device.
const row kJoystickXy[] = {
    {"Elevator", 1, 0, -1, range::full, 0, -1, -1, -1, 2.0f, -1.0f, "Y"},
    {"Aileron",  1, 0, -1, range::full, 0, -1, -1, -1, 2.0f,  1.0f, "X"},
    {"Nick",     1, 0, -1, range::full, 0, -1, -1, -1, 2.0f, -1.0f, "Y"},
    {"Roll",     1, 0, -1, range::full, 0, -1, -1, -1, 2.0f,  1.0f, "X"},
};

// The axis runs against the throttle of StickRows: its sign is -1, so the glider rows are mirrored
// too, with the engine on the lower bounds and the airbrake on the upper ones. A change to the
// throttle sign has to be carried into both glider rows.
template <const char* Axis> constexpr std::array<row, 4> ThrottleAxisRows()
{
    return {{
        {"Throttle",        1, 0, -1, range::full,  0, -1, -1, -1, 2.0f, -1.0f, Axis},
        {"Pitch",           1, 0, -1, range::full,  0, -1, -1, -1, 2.0f, -1.0f, Axis},
        {"Glider-Engine",   1, 2, -1, range::lower, 0, -1, -1, -1, 2.0f, -1.0f, Axis},
        {"Glider-Airbrake", 1, 1, -1, range::upper, 0, -1, -1, -1, 2.0f,  1.0f, Axis},
    }};
}

// A string literal cannot be a template argument, so the axis names are constants with static
// storage. ResolveChannelNames compares them with the device's input names, and ResetFunctions
// asks for the same texts before it picks a table, so the spellings must agree.
constexpr char kSlider[] = "Slider 0";
constexpr char kZ[] = "Z";
constexpr std::array<row, 4> kJoystickSlider = ThrottleAxisRows<kSlider>();
constexpr std::array<row, 4> kJoystickZ = ThrottleAxisRows<kZ>();

const row kJoystickRz[] = {
    {"Rudder",    1, 0, -1, range::full, 0, -1, -1, -1, 2.0f, 1.0f, "Rz"},
    {"TailRotor", 1, 0, -1, range::full, 0, -1, -1, -1, 2.0f, 1.0f, "Rz"},
};

// Takes the place of kJoystickRz when the device has no Rz input, so both functions remain usable
// from the keyboard.
const row kJoystickNoRz[] = {
    {"Rudder",    4, 0, -1, range::full, 5, 'Q', 'E', -1, 2.0f},
    {"TailRotor", 4, 0, -1, range::full, 5, 'Q', 'E', -1, 2.0f},
};

// key1 drives towards -1, key2 towards +1: W raises the throttle, Q moves the rudder left.
const row kKeyboardMouse[] = {
    {"Throttle",  4, 0, -1, range::full, 4, 'S', 'W', -1, 2.0f},
    {"Elevator",  1, 0,  1, range::full, 0, -1,  -1,  -1, 2.0f},
    {"Rudder",    4, 0, -1, range::full, 5, 'Q', 'E', -1, 2.0f},
    {"Aileron",   1, 0,  0, range::full, 0, -1,  -1,  -1, 2.0f},
    {"Pitch",     4, 0, -1, range::full, 4, 'S', 'W', -1, 1.0f},
    {"Nick",      1, 0,  1, range::full, 0, -1,  -1,  -1, 2.0f},
    {"TailRotor", 4, 0, -1, range::full, 5, 'Q', 'E', -1, 1.0f},
    {"Roll",      1, 0,  0, range::full, 0, -1,  -1,  -1, 2.0f},
};

// clang-format on

struct rowlist
{
    // Points into the static lists above and owns nothing.
    const row* rows;
    int32_t count;
};

// Brings plain arrays and std::array of different lengths into one form that Build can loop over.
template <typename List> rowlist Rows(const List& list)
{
    return {std::data(list), int32_t(std::size(list))};
}

using built = std::array<std::array<qzconfiginfo_rc, qzcontroller_rc_defaults::kRows>, size_t(DefaultsTable::count)>;

// Rows past the end of a list stay default-constructed, and ApplyDefaultTable passes over rows
// marked kUnassigned.
void Build(built& tables)
{
    // The position in this array is the enum value of the table. kButtons stands here twice
    // because gamepad and joystick each have a table with the same content.
    const rowlist lists[] = {
        Rows(kKeys),          Rows(kRc),
        Rows(kGamepadSticks), Rows(kButtons),
        Rows(kButtons),       Rows(kUsbController),
        Rows(kJoystickXy),    Rows(kJoystickSlider),
        Rows(kJoystickZ),     Rows(kJoystickRz),
        Rows(kJoystickNoRz),  Rows(kKeyboardMouse),
    };
    // Catches a forgotten or surplus list, but not two swapped ones, which would hand out the
    // wrong table.
    static_assert(std::size(lists) == size_t(DefaultsTable::count));
    for (size_t t = 0; t < tables.size(); ++t)
    {
        for (int32_t i = 0; i < lists[t].count; ++i)
        {
            const row& r = lists[t].rows[i];
            // The index is not checked against kRows, which must be at least 15, the length of the
            // longest list, kKeys.
            qzconfiginfo_rc& slot = tables[t][size_t(i)];
            slot.standard_name.AssignChars(UINT64_MAX, r.name);
            slot.output_channel_mode = r.mode;
            slot.analog_mode = r.analog;
            slot.output_map = r.map;
            slot.SetAnalogBounds(r.bounds == range::upper ? 1 : (r.bounds == range::lower ? 2 : 0));
            slot.digital_mode = r.digital;
            slot.key1 = r.key1;
            slot.key2 = r.key2;
            slot.button1 = -1;
            slot.button2 = r.button2;
            slot.speed = r.speed;
            slot.output_sign = r.sign;
            slot.channel_name.AssignChars(UINT64_MAX, r.channel);
        }
    }
}

// Filled in place (the tables are too large for a stack) with the other static data before main, so
// readers on any thread find them complete.
built s_Tables;
// Exists for its initialiser, which runs Build. It has to stay below s_Tables, because objects in
// one file are initialised in order of definition and Build needs constructed slots. Static
// initialisers of other files have no fixed order relative to this one and must not rely on Get.
const bool s_Built = (Build(s_Tables), true);
} // namespace

const qzconfiginfo_rc* qzcontroller_rc_defaults::Get(table which)
{
    const int32_t index = int32_t(which);
    // A value outside the enum, count included, gives null, which ApplyDefaultTable takes as
    // nothing to apply. Otherwise the pointer leads to kRows rows that remain owned here and last
    // until the program ends.
    return index >= 0 && index < int32_t(table::count) ? s_Tables[size_t(index)].data() : nullptr;
}
