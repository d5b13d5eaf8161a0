/*
 * Ties a stored controller record to the names used in its file and brings its values into ranges
 * the controller can work with. Small helpers each test one value, replace it where needed and
 * report that they did. Validate runs them over the record, merges the answers per member and
 * passes them to a log object that warns and counts. Within a slot the order matters, because the
 * repair of the bounds relies on an analog mode that has already been checked.
 */
#include "input/qzcontroller_rc_config.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"

#include <cmath>

namespace
{
constexpr qzstring_view kConfigModule = "qzcontroller_rc";

// Counts the members that needed a repair and logs each one once.
class repairs
{
public:
    explicit repairs(const qzstring_path& path)
        : m_Path(path)
    {
    }

    // Ends a member: one warning when any of its values was replaced.
    void Member(const char* name, bool replaced)
    {
        if (replaced)
        {
            qzsysdebug::Debug(false, kConfigModule,
                              "WARNING: controller file '%s': member '%s' held unusable values, replaced\n", m_Path,
                              name);
            ++m_Count;
        }
    }

    int32_t GetCount() const { return m_Count; }

private:
    // Held by reference, so the path must outlive this object, as Validate's parameter does.
    const qzstring_path& m_Path;
    int32_t m_Count = 0;
};

// Each helper sets value to its replacement when it is unusable and answers whether it did.
bool IntIn(int32_t& value, int32_t low, int32_t high, int32_t replacement)
{
    // Both limits are allowed values. Callers pass a replacement within the limits, so a repaired
    // value passes the next check.
    if (value >= low && value <= high)
    {
        return false;
    }
    value = replacement;
    return true;
}

bool FloatIn(float& value, float low, float high, float replacement)
{
    if (std::isfinite(value) && value >= low && value <= high)
    {
        return false;
    }
    value = replacement;
    return true;
}

// Signs are 1 or -1; other finite values keep their direction, zero and non-finite ones become 1.
bool Sign(float& value)
{
    if (value == 1.0f || value == -1.0f)
    {
        return false;
    }
    // For example -0.25 becomes -1, while NaN and negative infinity both become 1.
    value = std::isfinite(value) && value < 0.0f ? -1.0f : 1.0f;
    return true;
}

bool Name(qzstring& name)
{
    if (name.GetLength() <= qzcontroller_rc_config::kMaxNameLength)
    {
        return false;
    }
    qzstring cut;
    name.GetSubstring(0, qzcontroller_rc_config::kMaxNameLength - 1, cut);
    name = cut;
    return true;
}

// Gives one answer for all fields of the slot. The results are joined with |=, which always runs
// the call on its right; with || the first repair would skip the checks after it.
bool Slot(qzconfiginfo_rc& slot)
{
    bool replaced = Name(slot.standard_name);
    replaced |= IntIn(slot.output_channel_mode, 0, 5, 0);
    replaced |= IntIn(slot.analog_mode, 0, 3, 0);
    replaced |= IntIn(slot.digital_mode, 0, 5, 0);
    // -1 stays allowed here and below as the mark for no channel, button or key; 127 is the last
    // of the 128 channels.
    replaced |= IntIn(slot.output_map, -1, 127, -1);
    replaced |= IntIn(slot.button1, -1, 127, -1);
    replaced |= IntIn(slot.button2, -1, 127, -1);
    replaced |= IntIn(slot.key1, -1, 4095, -1);
    replaced |= IntIn(slot.key2, -1, 4095, -1);
    if (!std::isfinite(slot.lower_bound) || !std::isfinite(slot.upper_bound) || !std::isfinite(slot.bound_range) ||
        slot.bound_range == 0.0f)
    {
        // analog_mode was brought into 0 to 3 above, so the bounds are derived from a usable mode.
        slot.SetAnalogBounds(slot.analog_mode);
        replaced = true;
    }
    // A speed of 0 is accepted and kept.
    if (!std::isfinite(slot.speed) || slot.speed < 0.0f)
    {
        slot.speed = 1.0f;
        replaced = true;
    }
    replaced |= Sign(slot.output_sign);
    return replaced;
}
} // namespace

// The strings, not the C++ names, identify the values in the file, so changing one changes the
// stored form.
void qzcontroller_rc_config::DeclareMembers(qztype& type)
{
    using R = qzcontroller_rc_config;
    type.AddMember(qzmember_Declare("IsCalibrated", &R::IsCalibrated));
    type.AddMember(qzmember_Declare("RawMin", &R::RawMin));
    type.AddMember(qzmember_Declare("RawMax", &R::RawMax));
    type.AddMember(qzmember_Declare("RawCenter", &R::RawCenter));
    type.AddMember(qzmember_Declare("Uncalibrated", &R::Uncalibrated));
    type.AddMember(qzmember_Declare("StickOrderingMap", &R::StickOrderingMap));
    type.AddMember(qzmember_Declare("StickOrderingSign", &R::StickOrderingSign));
    type.AddMember(qzmember_Declare("ActualSlot", &R::ActualSlot));
    type.AddMember(qzmember_Declare("DeviceType", &R::DeviceType));
    type.AddMember(qzmember_Declare("Sensitivity", &R::Sensitivity));
    type.AddMember(qzmember_Declare("ConfigurationName0", &R::ConfigurationName0));
    type.AddMember(qzmember_Declare("ConfigurationName1", &R::ConfigurationName1));
    type.AddMember(qzmember_Declare("ConfigurationName2", &R::ConfigurationName2));
    type.AddMember(qzmember_Declare("ConfigurationName3", &R::ConfigurationName3));
    type.AddMember(qzmember_Declare("Mode", &R::Mode));
    type.AddMember(qzmember_Declare("ConfigInfo", &R::ConfigInfo));
    type.AddMember(qzmember_Declare("UserDefined", &R::UserDefined));
    type.AddMember(qzmember_Declare("Expo", &R::Expo));
    type.AddMember(qzmember_Declare("Rate", &R::Rate));
}

QZ_REGISTER_TYPE(qzcontroller_rc_config);

// The result counts members, not values: three bad Expo entries give one warning and add 1.
int32_t qzcontroller_rc_config::Validate(const qzstring_path& path)
{
    repairs log(path);
    log.Member("IsCalibrated", IntIn(IsCalibrated, 0, 1, 0));
    bool uncalibrated = false;
    bool map = false;
    bool sign = false;
    for (int32_t c = 0; c < kChannels; ++c)
    {
        uncalibrated |= IntIn(Uncalibrated[c], 0, 2, 1);
        // An unusable entry falls back to its own channel: entry 5 holding 200 becomes 5. Just the
        // range is checked, so two entries may name the same channel.
        map |= IntIn(StickOrderingMap[c], 0, kChannels - 1, c);
        sign |= Sign(StickOrderingSign[c]);
    }
    log.Member("Uncalibrated", uncalibrated);
    log.Member("StickOrderingMap", map);
    log.Member("StickOrderingSign", sign);
    // The number selects a block of slots and a pair of stick modes; with 3 the last mode index is
    // 2 * 3 + 1 = 7, the end of Mode.
    log.Member("ActualSlot", IntIn(ActualSlot, 0, 3, 0));
    log.Member("DeviceType", IntIn(DeviceType, 0, 3, 0));
    if (std::isfinite(Sensitivity))
    {
        // A finite value moves to the nearer limit: 5 becomes 3 and 0.1 becomes 0.333.
        const float clamped = Sensitivity < 0.333f ? 0.333f : (Sensitivity > 3.0f ? 3.0f : Sensitivity);
        // Has to compare before the assignment below; afterwards both would be equal and the
        // repair would go unreported.
        log.Member("Sensitivity", clamped != Sensitivity);
        Sensitivity = clamped;
    }
    else
    {
        // NaN fails both comparisons of the clamp and would pass through it unchanged, hence the
        // separate branch.
        Sensitivity = 1.0f;
        log.Member("Sensitivity", true);
    }
    log.Member("ConfigurationName0", Name(ConfigurationName0));
    log.Member("ConfigurationName1", Name(ConfigurationName1));
    log.Member("ConfigurationName2", Name(ConfigurationName2));
    log.Member("ConfigurationName3", Name(ConfigurationName3));
    bool modes = false;
    for (int32_t& m : Mode)
    {
        // The same range that SetStickMode accepts; anything else becomes preset 2.
        modes |= IntIn(m, 0, 8, 2);
    }
    log.Member("Mode", modes);
    bool current = false;
    bool backup = false;
    for (int32_t i = 0; i < kSlots; ++i)
    {
        // Separate flags let each array be reported under its own name.
        current |= Slot(ConfigInfo[i]);
        backup |= Slot(UserDefined[i]);
    }
    log.Member("ConfigInfo", current);
    log.Member("UserDefined", backup);
    bool expo = false;
    bool rate = false;
    for (int32_t i = 0; i < kRateValues; ++i)
    {
        expo |= FloatIn(Expo[i], 0.0f, 1.0f, 0.0f);
        rate |= FloatIn(Rate[i], 0.0f, 1.5f, 1.0f);
    }
    log.Member("Expo", expo);
    log.Member("Rate", rate);
    return log.GetCount();
}
