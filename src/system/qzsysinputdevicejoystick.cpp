/*
 * Finds the attached sticks and controllers, wraps each in a device object and converts raw
 * platform readings into axis values and button states. SearchJoysticks opens controllers first
 * and plain sticks second. The constructor then lays out the axis and button lists once, and each
 * Update only rewrites the values in them. Controllers use a fixed layout addressed by list index,
 * whereas sticks are described from their own counts and addressed by source id. The module starts
 * the platform subsystem and, at shutdown, deletes the devices before stopping it.
 */
#include "system/qzsysinputdevicejoystick.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "platform/qzplatform_joysticks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr qzstring_view kJoystickModule = "qzsysinputdevicejoystick";
constexpr int32_t kMaxControllers = 4;
constexpr int32_t kMaxSliders = 4;
constexpr int32_t kMaxHats = 4;
// Four hats with four directions each take source ids 10 to 25, which is why buttons begin at 26.
// Raising this limit means moving kFirstButtonSource too.
constexpr int32_t kFirstHatSource = 10;
constexpr int32_t kFirstButtonSource = 26; // button n has source id 25 + n
constexpr uint32_t kTypeJoystick = 0x14;
constexpr uint32_t kTypeGamepad = 0x15;

// Starts and stops the platform's joystick and controller subsystems with the program.
class joystick_module final : public qzmodule
{
public:
    int32_t Init() override
    {
        if (!qzplatform_joysticks::GetCurrent().Start())
        {
            qzsysdebug::Debug(true, kJoystickModule, "directinputcreate failed\n");
            return -1;
        }
        return 1;
    }

    int32_t Shutdown() override
    {
        // The devices hold platform sticks, which must close before the subsystem stops.
        qzsysinputdevice::DeleteDevices();
        qzplatform_joysticks::GetCurrent().Stop();
        return 1;
    }

    const char* GetName() const override { return "qzsysinputdevicejoystick"; }

    int32_t GetOrder() const override { return 10; }
};

joystick_module g_Module;

// clang-format off
// The plain stick's first six axes in the platform's order X, Y, Z, Rx, Ry, Rz, then the sliders.
const struct
{
    const char* name;
    const char* short_name;
    // Sorting by this id gives X, Y, Rx, Ry, Z, Rz. kSourceToAxis is the inverse and must change
    // with it: Z is platform axis 2 with id 4, and kSourceToAxis[4] is 2.
    int32_t source_id;
} kStickAxes[6] = {{"X", "X", 0}, {"Y", "Y", 1}, {"Z", "Z", 4}, {"Rx", "Rx", 2}, {"Ry", "Ry", 3}, {"Rz", "Rz", 5}};

// The platform's axis index of each source id.
constexpr int32_t kSourceToAxis[10] = {0, 1, 3, 4, 2, 5, 6, 7, 8, 9};

// The constructor appends the axes in this order and ReadController writes them by index, so rows
// cannot be moved on their own.
const struct
{
    const char* name;
    const char* short_name;
} kControllerAxes[8] = {{"Left Thumb X", "ThLx"},  {"Left Thumb Y", "ThLy"}, {"Right Thumb X", "ThRx"},
                        {"Right Thumb Y", "ThRy"}, {"Left Trigger", "TrL"},  {"Right Trigger", "TrR"},
                        {"Diff Trigger", "TrD"},   {"Min Trigger", "TrM"}};

using B = qzplatform_controller_button;
// Row i describes button i of the device's list, and its source tells ReadController which
// platform button to read for it.
const struct
{
    const char* name;
    const char* short_name;
    int32_t direction_marker;
    B source;
} kControllerButtons[14] = {
    {"DPad Up", "DpU", 1, B::pad_up},          {"DPad Left", "DpL", 1, B::pad_left},
    {"DPad Down", "DpD", 1, B::pad_down},      {"DPad Right", "DpR", 1, B::pad_right},
    {"Button A", "A", 0, B::a},                {"Button B", "B", 0, B::b},
    {"Button X", "X", 0, B::x},                {"Button Y", "Y", 0, B::y},
    {"Button Left Thumb", "LT", 0, B::left_stick}, {"Button Right Thumb", "RT", 0, B::right_stick},
    {"Button Left Shoulder", "LS", 0, B::left_shoulder}, {"Button Right Shoulder", "RS", 0, B::right_shoulder},
    {"Button View", "VIEW", 0, B::back},       {"Button Menu", "MENU", 0, B::start}};

// This order is shared with kHatShort and with the source ids, and ReadStick casts the same 0 to 3
// to direction, so the enumerators must follow it.
const char* const kHatNames[4] = {"Up", "Left", "Down", "Right"};
const char kHatShort[4] = {'u', 'l', 'd', 'r'};

// clang-format on

uint64_t Fnv1a(const uint8_t* bytes, uint64_t count)
{
    // The 64-bit FNV-1a hash: xor the byte in, then multiply. An empty input returns the starting
    // value.
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint64_t i = 0; i < count; ++i)
    {
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    return h;
}

void Mix(uint64_t& h, uint64_t fieldHash)
{
    // The result depends on the order of the calls, so the same fields mixed in another order give
    // another id.
    h ^= fieldHash + 0x9e3779b9ull + (h << 6) + (h >> 2);
}

// ASCII letters compared case-blind; other bytes exactly.
bool ContainsNoCase(const qzstring_u8& text, const char* needle)
{
    const uint64_t n = std::strlen(needle);
    // Adding n to i, rather than subtracting it from the unsigned length, keeps a text shorter
    // than the needle from wrapping around. Only the text is folded, so the needle must be given
    // in lower case.
    for (uint64_t i = 0; i + n <= text.GetLength(); ++i)
    {
        uint64_t k = 0;
        while (k < n)
        {
            char c = text[i + k];
            if (c >= 'A' && c <= 'Z')
            {
                c = char(c - 'A' + 'a');
            }
            if (c != needle[k])
            {
                break;
            }
            ++k;
        }
        if (k == n)
        {
            return true;
        }
    }
    return false;
}

qzstring_u8 Decimal(int64_t value)
{
    char text[24] = {};
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return qzstring_u8::ConstructFromCString(text);
}

bool IsListed(const qzlist<qzsysinputdevice*>& list, uint64_t id)
{
    for (const qzsysinputdevice* device : list)
    {
        if (device->GetInfo().id == id)
        {
            return true;
        }
    }
    return false;
}

// Opens one entry in the controller layout. Setting xinput_index to the slot is what selects that
// layout in the constructor and in Update. The id and the number in the name are slot + 1, so slot
// 0 becomes id 1; they follow the order of the search, not the hardware. The new joystick owns the
// platform device, and if it cannot be created the device is destroyed here.
qzsysinputdevicejoystick* MakeController(qzplatform_joysticks& platform, const qzplatform_joystick_info& info,
                                         int32_t slot)
{
    qzplatform_joystick_device* device = platform.Open(info, true);
    if (device == nullptr)
    {
        const qzstring_u8 error = platform.GetError();
        qzsysdebug::Debug(true, kJoystickModule, "(cannot open controller '%s': %s) ", info.name, error);
        return nullptr;
    }
    qzsysinputdevicejoystick_reader reader;
    reader.xinput_index = slot;
    reader.device = device;
    qzstring_u8 name = "XBox 360 Controller ";
    name.Append(Decimal(slot + 1));
    qzsysinputdevicejoystick* joystick =
        qzmemory_Create<qzsysinputdevicejoystick>(qzsysinputdevice_info::kGamepad, uint64_t(slot + 1), name, reader);
    if (joystick == nullptr)
    {
        qzmemory_Destroy(device);
    }
    return joystick;
}

// The stick's axes, hats and numbered buttons as the object listing finds them.
void DescribeStick(qzsysinputdevice_info& info, qzsysinputdevicejoystick_reader& reader)
{
    const int32_t axes = reader.device->GetAxisCount();
    // At most ten axes are described: six named ones, then sliders with ids 6 to 9. A stick with
    // eight axes gets "Slider 0" with id 6 and "Slider 1" with id 7.
    for (int32_t k = 0; k < axes && k < 6 + kMaxSliders; ++k)
    {
        if (k < 6)
        {
            info.axes.PushBack(
                qzsysinputdevice_MakeAxis(kStickAxes[k].name, kStickAxes[k].short_name, kStickAxes[k].source_id));
        }
        else if (reader.slider_count < kMaxSliders)
        {
            // Room for any int, so the text can never be cut.
            char name[24] = {};
            char shortName[16] = {};
            std::snprintf(name, sizeof(name), "Slider %d", reader.slider_count);
            std::snprintf(shortName, sizeof(shortName), "S%d", reader.slider_count);
            info.axes.PushBack(qzsysinputdevice_MakeAxis(name, shortName, 6 + reader.slider_count));
            ++reader.slider_count;
        }
    }
    const int32_t hats = reader.device->GetHatCount();
    for (int32_t h = 0; h < hats; ++h)
    {
        if (h < kMaxHats)
        {
            for (int32_t d = 0; d < 4; ++d)
            {
                char name[32] = {};
                char shortName[16] = {};
                std::snprintf(name, sizeof(name), "Pov %d %s", h, kHatNames[d]);
                std::snprintf(shortName, sizeof(shortName), "P%d%c", h, kHatShort[d]);
                // Hat 1 "Down" has h = 1 and d = 2, so its id is 10 + 4 + 2 = 16. ReadStick takes
                // the id apart again the same way.
                info.buttons.PushBack(qzsysinputdevice_MakeButton(name, shortName, kFirstHatSource + 4 * h + d, 1));
            }
        }
        // Counts every hat, including those past the fourth that get no buttons, so readers of
        // hat_count need their own limit.
        ++reader.hat_count;
    }
    const int32_t buttons = reader.device->GetButtonCount();
    for (int32_t k = 1; k <= buttons; ++k)
    {
        char name[24] = {};
        char shortName[16] = {};
        std::snprintf(name, sizeof(name), "Button %d", k);
        std::snprintf(shortName, sizeof(shortName), "B%d", k);
        // Button numbers start at 1, so "Button 1" gets id 26.
        info.buttons.PushBack(qzsysinputdevice_MakeButton(name, shortName, kFirstButtonSource - 1 + k, 0));
    }
    // Moves Z behind Ry, because the platform's order differs from the order of the source ids.
    info.axes.Sort([](const qzsysinputdevice_axis& a, const qzsysinputdevice_axis& b)
                   { return a.source_id < b.source_id ? -1 : (a.source_id > b.source_id ? 1 : 0); });
    info.buttons.Sort([](const qzsysinputdevice_button& a, const qzsysinputdevice_button& b)
                      { return a.source_id < b.source_id ? -1 : (a.source_id > b.source_id ? 1 : 0); });
}

// A plain stick, or null when it is skipped.
qzsysinputdevicejoystick* MakeStick(qzplatform_joysticks& platform, const qzplatform_joystick_info& info,
                                    const qzlist<qzsysinputdevice*>& list)
{
    qzplatform_joystick_device* device = platform.Open(info, false);
    if (device == nullptr)
    {
        const qzstring_u8 error = platform.GetError();
        qzsysdebug::Debug(true, kJoystickModule, "(cannot open joystick '%s': %s) ", info.name, error);
        return nullptr;
    }
    // Identical sticks share one GUID here; their device nodes (or, for sticks without one, their places in
    // the platform's list) tell them apart.
    const uint64_t id =
        qzsysinputdevicejoystick::ComputeId(info.guid, info.path.IsEmpty() ? Decimal(info.index) : info.path);
    // The id covers both GUID and place, so a match means the same device was listed twice, while
    // two identical sticks at different places both pass. The stick is already open here and has
    // no owner yet, so it is destroyed before returning.
    if (IsListed(list, id))
    {
        qzsysdebug::Debug(false, kJoystickModule, "(skipping same device(%u)) ", id);
        qzmemory_Destroy(device);
        return nullptr;
    }
    qzstring_u8 name = info.name;
    int64_t same = 0;
    for (const qzsysinputdevice* listed : list)
    {
        if (listed->GetInfo().name == info.name)
        {
            ++same;
        }
    }
    if (same > 0)
    {
        name.AppendChars(2, " #");
        name.Append(Decimal(same + 1));
    }
    qzsysinputdevicejoystick_reader reader;
    reader.device = device;
    reader.device_type = info.gamepad_type ? kTypeGamepad : kTypeJoystick;
    // Affects the log only; the stick is created like the others.
    if (ContainsNoCase(name, "interlink") || (info.vendor == 0x1781 && info.product == 0x0E56))
    {
        qzsysdebug::Debug(false, kJoystickModule, "(rf interlink)");
    }
    if (info.vendor == 0x127F)
    {
        const uint16_t p = info.product;
        if (p == 0xE007 || p == 0xE008 || p == 0xE017 || p == 0xE018)
        {
            // The USB interface is opened directly by its own device class.
            qzsysdebug::Debug(false, kJoystickModule, "(skipping VESKAN input)");
            // Nothing owns the opened stick yet, so it must be closed here.
            qzmemory_Destroy(device);
            return nullptr;
        }
        // Unlike the products above, these are only logged and go on to become ordinary sticks.
        if (p == 0xE027 || p == 0xE028)
        {
            qzsysdebug::Debug(false, kJoystickModule, "(usb interface in game-controller mode found)\n");
        }
    }
    qzsysinputdevicejoystick* joystick = qzmemory_Create<qzsysinputdevicejoystick>(
        info.gamepad_type ? qzsysinputdevice_info::kGamepad : qzsysinputdevice_info::kJoystick, id, name, reader);
    if (joystick == nullptr)
    {
        qzsysdebug::Debug(true, kJoystickModule, "(create qzsysinputdevicejoystick failed) ");
        qzmemory_Destroy(device);
    }
    return joystick;
}
} // namespace

qzsysinputdevicejoystick::qzsysinputdevicejoystick(int32_t kind, uint64_t id, const qzstring_u8& name,
                                                   const qzsysinputdevicejoystick_reader& reader)
    : qzsysinputdevice(kind, id, name)
    , m_Reader(reader)
{
    // Without a platform device the lists stay empty, and Update returns -1 before it touches
    // them.
    if (m_Reader.device == nullptr)
    {
        return;
    }
    if (m_Reader.xinput_index >= 0)
    {
        for (int32_t i = 0; i < 8; ++i)
        {
            // The flags mark the two derived axes: 1 for "Min Trigger" at index 7 and 2 for "Diff
            // Trigger" at index 6.
            m_Info.axes.PushBack(qzsysinputdevice_MakeAxis(kControllerAxes[i].name, kControllerAxes[i].short_name, 0,
                                                           i == 7 ? 1 : (i == 6 ? 2 : 0)));
        }
        for (const auto& button : kControllerButtons)
        {
            m_Info.buttons.PushBack(
                qzsysinputdevice_MakeButton(button.name, button.short_name, 0, button.direction_marker));
        }
    }
    else
    {
        // Works on the member copy, so the slider and hat counts found here are the ones that
        // ReadStick and the search log use.
        DescribeStick(m_Info, m_Reader);
    }
}

qzsysinputdevicejoystick::~qzsysinputdevicejoystick()
{
    qzmemory_Destroy(m_Reader.device);
}

// Makes two passes over the attached entries, controllers first, so that the sticks of the second
// pass are compared with everything found before them. The returned devices belong to the caller.
qzlist<qzsysinputdevice*> qzsysinputdevicejoystick::SearchJoysticks()
{
    qzsysdebug::Debug(false, kJoystickModule, "searching joysticks...\n");
    qzplatform_joysticks& platform = qzplatform_joysticks::GetCurrent();
    qzlist<qzplatform_joystick_info> attached;
    platform.List(attached);

    qzlist<qzsysinputdevice*> list;
    qzlist<uint8_t> taken(attached.GetCount());
    int32_t controllers = 0;
    // The slot advances only when a controller was created, so an entry that fails to open leaves
    // no gap in ids and names. The loop ends after four controllers.
    for (uint64_t i = 0; i < attached.GetCount() && controllers < kMaxControllers; ++i)
    {
        if (!attached[i].game_controller)
        {
            continue;
        }
        if (qzsysinputdevicejoystick* controller = MakeController(platform, attached[i], controllers))
        {
            list.PushBack(controller);
            taken[i] = 1;
            ++controllers;
        }
    }
    for (uint64_t i = 0; i < attached.GetCount(); ++i)
    {
        const qzplatform_joystick_info& info = attached[i];
        // Once one controller is open, the remaining controller entries are passed over too, such
        // as a fifth one or one that failed to open. If none could be opened, they are tried as
        // plain sticks.
        if (taken[i] != 0 || (controllers > 0 && info.game_controller))
        {
            continue; // read in the controller layout already
        }
        // This test does not depend on whether a controller was opened: a name containing "xbox"
        // in any case is never made a plain stick.
        if (ContainsNoCase(info.name, "xbox"))
        {
            qzsysdebug::Debug(false, kJoystickModule, "skipping possible duplicate controller '%s'\n", info.name);
            continue;
        }
        if (qzsysinputdevicejoystick* stick = MakeStick(platform, info, list))
        {
            list.PushBack(stick);
        }
    }

    int32_t index = 0;
    for (const qzsysinputdevice* device : list)
    {
        // The cast holds because only MakeController and MakeStick supply the entries of this
        // list.
        const auto* joystick = static_cast<const qzsysinputdevicejoystick*>(device);
        const qzsysinputdevice_info& info = joystick->GetInfo();
        char type[9] = {};
        std::snprintf(type, sizeof(type), "%08x", joystick->m_Reader.device_type);
        qzsysdebug::Debug(false, kJoystickModule,
                          "  joystick %d:  '%s'  axes=%d  buttons=%d  slider=%d  pov=%d  type=%s\n", index++, info.name,
                          int32_t(info.axes.GetCount()), int32_t(info.buttons.GetCount()),
                          joystick->m_Reader.slider_count, joystick->m_Reader.hat_count, type);
    }
    if (list.IsEmpty())
    {
        qzsysdebug::Debug(false, kJoystickModule, "  no joysticks found\n");
    }
    return list;
}

int32_t qzsysinputdevicejoystick::Update(qzsysinputdevice_info& info)
{
    if (m_Reader.device == nullptr)
    {
        return -1;
    }
    // A failed read ends differently for the two layouts. A controller still returns 1 and hands
    // out its previous values, whereas a stick returns -2 and leaves info untouched.
    const bool read = m_Reader.device->Read(m_Reading);
    if (m_Reader.xinput_index >= 0)
    {
        // A controller that does not answer keeps its last readings.
        if (read)
        {
            ReadController(m_Reading);
        }
    }
    else
    {
        if (!read)
        {
            return -2;
        }
        ReadStick(m_Reading);
    }
    info.axes = m_Info.axes;
    info.buttons = m_Info.buttons;
    return 1;
}

void qzsysinputdevicejoystick::ReadController(const qzplatform_joystick_reading& reading)
{
    // The platform's Y axes grow downwards; ours grow upwards.
    const int32_t thumbs[4] = {reading.controller_axes[0], -int32_t(reading.controller_axes[1]),
                               reading.controller_axes[2], -int32_t(reading.controller_axes[3])};
    for (int32_t i = 0; i < 4; ++i)
    {
        // A Y reading of -32768 becomes 32768 when negated, which fits int32_t and gives exactly
        // 1.0.
        m_Info.axes[i].value = ThumbValue(thumbs[i], m_Reader.dead_zone);
    }
    const double left = TriggerValue(reading.controller_axes[4]);
    const double right = TriggerValue(reading.controller_axes[5]);
    m_Info.axes[4].value = left;
    m_Info.axes[5].value = right;
    // With the right trigger fully pulled and the left released this is (0.9921875 + 1) / 2 =
    // 0.99609375; with equal pulls it is 0.
    m_Info.axes[6].value = (right - left) * 0.5;
    // Rises above -1 only when both triggers are pulled.
    m_Info.axes[7].value = std::fmin(left, right);
    for (uint64_t i = 0; i < 14; ++i)
    {
        // List and table share the index because the controller lists are never sorted after the
        // constructor fills them.
        m_Info.buttons[i].pressed = reading.controller_buttons[int32_t(kControllerButtons[i].source)] != 0 ? 1 : 0;
    }
}

void qzsysinputdevicejoystick::ReadStick(const qzplatform_joystick_reading& reading)
{
    for (qzsysinputdevice_axis& axis : m_Info.axes)
    {
        // The third and fourth sliders are listed but never read.
        if (axis.source_id >= 0 && axis.source_id <= 7)
        {
            // The source id is not the platform's index: Rx has id 2 but is read from axis 3.
            axis.value = AxisValue(reading.axes[kSourceToAxis[axis.source_id]]);
        }
    }
    double angles[kMaxHats];
    for (int32_t h = 0; h < kMaxHats; ++h)
    {
        // Fills all four entries, so the lookup below has a defined angle for every hat id, even
        // when the stick has fewer hats.
        angles[h] = h < m_Reader.hat_count ? HatAngle(reading.hats[h]) : kCentred;
    }
    for (qzsysinputdevice_button& button : m_Info.buttons)
    {
        const int32_t s = button.source_id;
        if (s >= kFirstHatSource && s < kFirstButtonSource)
        {
            // Id 16 gives n = 6, which is hat 6 / 4 = 1 and direction 6 % 4 = 2, "Down".
            const int32_t n = s - kFirstHatSource;
            button.pressed = IsHatPressed(angles[n / 4], direction(n % 4)) ? 1 : 0;
        }
        else if (s >= kFirstButtonSource)
        {
            const int32_t b = s - kFirstButtonSource;
            // The limit is tested before the array is read, because a stick may list more buttons
            // than a reading holds; those stay at 0. Id 26, "Button 1", reads entry 0.
            button.pressed = b < qzplatform_joystick_reading::kMaxButtons && reading.buttons[b] != 0 ? 1 : 0;
        }
    }
}

double qzsysinputdevicejoystick::HatAngle(uint8_t bits)
{
    // Angles run clockwise from up, in steps of 45 degrees.
    switch (bits)
    {
    case kHatUp:
        return 0.0;
    case kHatUp | kHatRight:
        return 45.0;
    case kHatRight:
        return 90.0;
    case kHatDown | kHatRight:
        return 135.0;
    case kHatDown:
        return 180.0;
    case kHatDown | kHatLeft:
        return 225.0;
    case kHatLeft:
        return 270.0;
    case kHatUp | kHatLeft:
        return 315.0;
    default:
        return kCentred; // centred, or an impossible mix of opposite directions
    }
}

bool qzsysinputdevicejoystick::IsHatPressed(double angle, direction d)
{
    // The 50 degree window lets a diagonal press both neighbours: 45 is 45 away from up and from
    // right. A straight direction presses one, as the next is 90 away. Up is also tested against
    // 360, so that 315 counts as up and left.
    switch (d)
    {
    case direction::up:
        return std::fabs(angle) < 50.0 || std::fabs(angle - 360.0) < 50.0;
    case direction::right:
        return std::fabs(angle - 90.0) < 50.0;
    case direction::down:
        return std::fabs(angle - 180.0) < 50.0;
    case direction::left:
        return std::fabs(angle - 270.0) < 50.0;
    }
    return false;
}

uint64_t qzsysinputdevicejoystick::ComputeId(const uint8_t (&guid)[16], const qzstring_u8& place)
{
    // The GUID's fields in order: 32 bits, 16 bits, 16 bits, then eight single bytes.
    uint64_t h = 0;
    // The pieces of 4, 2, 2 and eight times 1 bytes cover all 16 bytes of the GUID. Each is hashed
    // as it lies in memory and mixed in turn, with the place last.
    Mix(h, Fnv1a(guid, 4));
    Mix(h, Fnv1a(guid + 4, 2));
    Mix(h, Fnv1a(guid + 6, 2));
    for (int32_t i = 8; i < 16; ++i)
    {
        Mix(h, Fnv1a(guid + i, 1));
    }
    Mix(h, Fnv1a(reinterpret_cast<const uint8_t*>(place.GetData()), place.GetLength()));
    return h;
}

double qzsysinputdevicejoystick::ThumbValue(int32_t value, double deadZone)
{
    const double x = double(value) / 32768.0;
    // Subtracting the dead zone and stretching the rest makes the value start at 0 at the edge,
    // without a jump, and still reach full deflection. With a dead zone of 0.25, a reading of
    // 16384 is 0.5 and gives 0.25 / 0.75, about 0.33.
    if (x > deadZone)
    {
        return (x - deadZone) / (1.0 - deadZone);
    }
    if (x < -deadZone)
    {
        return (x + deadZone) / (1.0 - deadZone);
    }
    return 0.0;
}

double qzsysinputdevicejoystick::TriggerValue(int32_t value)
{
    // The reading is reduced to 256 steps before it is scaled: 0 gives -1.0, 16384 rounds to step
    // 128 and gives 0.0, and 32767 gives 255 / 128 - 1 = 0.9921875. Negative readings count as
    // released.
    const int32_t clamped = value < 0 ? 0 : (value > 32767 ? 32767 : value);
    const double t = std::round(double(clamped) * 255.0 / 32767.0);
    return t / 128.0 - 1.0;
}

double qzsysinputdevicejoystick::AxisValue(int32_t value)
{
    // Shifts -32768…32767 to 0…65535, so both ends land exactly on -1 and 1. A reading of 0
    // therefore gives about 0.000015 rather than 0. The clamp catches readings outside that range.
    const double raw = double(value) + 32768.0;
    return std::fmin(std::fmax(raw * 2.0 / 65535.0 - 1.0, -1.0), 1.0);
}
