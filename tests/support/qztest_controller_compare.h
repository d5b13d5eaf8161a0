/*
 * Two gtest comparisons of controllers, usable in EXPECT_TRUE so that a failure prints what
 * differed, and an owning pointer for the controllers themselves. Both walk the controllers group
 * by group through their getters and return at the first mismatch, so a reported difference says
 * nothing about the groups after it. They share SlotDifference for the slots and SameBits for
 * floating-point values. The full comparison also covers the device, link, failure and run-time
 * channel and function values, which the stored-fields one leaves out. Neither changes the
 * controllers it is given.
 */
#pragma once
#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

// A controller owned by a test, freed through the counted allocator.
struct qztest_controller_destroyer
{
    // unique_ptr calls this for a non-null pointer only, so an empty qztest_controller_ptr frees
    // nothing.
    void operator()(qzcontroller_rc* c) const { qzmemory_Destroy(c); }
};

using qztest_controller_ptr = std::unique_ptr<qzcontroller_rc, qztest_controller_destroyer>;

// Field-by-field equality of two controllers: every stored and run-time member, floats compared bit for
// bit (so -0, NaN payloads and subnormals count). Names the first difference. Tests only.
namespace qztest_controller_compare
{
// Compares the representation, not the number: 0.0f (0x00000000) and -0.0f (0x80000000) differ
// although == calls them equal, and a NaN equals another with the same bits although == says no.
inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Kept apart from the float overload so that doubles aren't narrowed first, which would hide
// differences below float precision. A call mixing float and double is ambiguous and doesn't
// compile, so both sides must have the same type.
inline bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// For failure messages only: a UTF-16 unit of 128 or more becomes '?', and a surrogate pair
// becomes two. Different names can therefore print alike, so equality is decided on the qzstrings
// and not on this text.
inline std::string Text(const qzstring& text)
{
    std::string out;
    for (char16_t u : text)
    {
        out.push_back(u < 128 ? char(u) : '?');
    }
    return out;
}

// Returns the first differing field of two slots, with both values where they are names or
// integers, or an empty string when the slots match. Callers test for empty, so each mismatch must
// return some text.
inline std::string SlotDifference(const qzconfiginfo_rc& a, const qzconfiginfo_rc& b)
{
    if (!(a.standard_name == b.standard_name))
    {
        return "standard_name " + Text(a.standard_name) + " / " + Text(b.standard_name);
    }
    if (!(a.channel_name == b.channel_name))
    {
        return "channel_name";
    }
    // ia, ib and in are parallel: position i must mean the same field in all three, and the loop
    // bound of 8 must follow their length. With key1 65 against 66, i = 4 differs and the result
    // is "key1 65 / 66".
    const int32_t ia[] = {
        a.output_channel_mode, a.analog_mode, a.output_map, a.digital_mode, a.key1, a.key2, a.button1, a.button2};
    const int32_t ib[] = {
        b.output_channel_mode, b.analog_mode, b.output_map, b.digital_mode, b.key1, b.key2, b.button1, b.button2};
    const char* in[] = {
        "output_channel_mode", "analog_mode", "output_map", "digital_mode", "key1", "key2", "button1", "button2"};
    for (int i = 0; i < 8; ++i)
    {
        if (ia[i] != ib[i])
        {
            return std::string(in[i]) + " " + std::to_string(ia[i]) + " / " + std::to_string(ib[i]);
        }
    }
    // Same parallel layout as the integers, with a bound of 5. Only the field name is returned,
    // since two values that differ in bits can print as the same decimal text.
    const float fa[] = {a.lower_bound, a.upper_bound, a.bound_range, a.speed, a.output_sign};
    const float fb[] = {b.lower_bound, b.upper_bound, b.bound_range, b.speed, b.output_sign};
    const char* fn[] = {"lower_bound", "upper_bound", "bound_range", "speed", "output_sign"};
    for (int i = 0; i < 5; ++i)
    {
        if (!SameBits(fa[i], fb[i]))
        {
            return fn[i];
        }
    }
    return {};
}

// Equality of two device snapshots, the axis readings and button states included, so the same
// device read at two moments can differ.
inline bool SameDevice(const qzsysinputdevice_info& a, const qzsysinputdevice_info& b)
{
    if (a.kind != b.kind || a.id != b.id || !(a.name == b.name) || a.axes.GetCount() != b.axes.GetCount() ||
        a.buttons.GetCount() != b.buttons.GetCount())
    {
        return false;
    }
    // The counts were found equal above, so an index valid for a is valid for b too.
    for (uint64_t i = 0; i < a.axes.GetCount(); ++i)
    {
        const qzsysinputdevice_axis& x = a.axes[i];
        const qzsysinputdevice_axis& y = b.axes[i];
        if (!SameBits(x.value, y.value) || x.source_id != y.source_id || !(x.name == y.name) ||
            x.name_hash != y.name_hash || !(x.short_name == y.short_name) || x.flags != y.flags)
        {
            return false;
        }
    }
    for (uint64_t i = 0; i < a.buttons.GetCount(); ++i)
    {
        const qzsysinputdevice_button& x = a.buttons[i];
        const qzsysinputdevice_button& y = b.buttons[i];
        if (x.direction_marker != y.direction_marker || x.pressed != y.pressed || x.source_id != y.source_id ||
            !(x.name == y.name) || x.name_hash != y.name_hash || !(x.short_name == y.short_name))
        {
            return false;
        }
    }
    return true;
}
} // namespace qztest_controller_compare

inline ::testing::AssertionResult qztest_ControllersEqual(const qzcontroller_rc& a, const qzcontroller_rc& b)
{
    using namespace qztest_controller_compare;
    std::ostringstream why;
    // Builds the failure text, adding the index in brackets only when it is 0 or more; the default
    // -1 marks a group without one. It appends to why, which works because every caller returns
    // its result at once.
    auto fail = [&](const std::string& what, int64_t index = -1)
    {
        why << what;
        if (index >= 0)
        {
            why << "[" << index << "]";
        }
        return ::testing::AssertionFailure() << why.str();
    };
    if (!SameDevice(a.GetDevice(), b.GetDevice()))
    {
        return fail("Device");
    }
    if (a.GetMouseDevice() != b.GetMouseDevice())
    {
        return fail("MouseDevice");
    }
    if (a.GetIsCalibrated() != b.GetIsCalibrated() || a.GetDeviceType() != b.GetDeviceType() ||
        !SameBits(a.GetSensitivity(), b.GetSensitivity()) || a.GetActualSlot() != b.GetActualSlot() ||
        a.GetDualRateActive() != b.GetDualRateActive())
    {
        return fail("IsCalibrated, DeviceType, Sensitivity, ActualSlot or DualRateActive");
    }
    if (!SameBits(a.GetLinkQuality(), b.GetLinkQuality()) || !SameBits(a.GetFailureTimer(), b.GetFailureTimer()) ||
        a.GetFailureState() != b.GetFailureState() || !SameBits(a.GetFailureInterval(), b.GetFailureInterval()) ||
        !SameBits(a.GetFailureMessageTimer(), b.GetFailureMessageTimer()))
    {
        return fail("link or failure state");
    }
    // Calibration, stick ordering and live values are checked together per channel, so a wrong
    // value in channel 2 is reported before a wrong calibration in channel 3.
    for (int32_t c = 0; c < qzcontroller_rc::kChannels; ++c)
    {
        const qzcontroller_rc::calibration x = a.GetCalibration(c);
        const qzcontroller_rc::calibration y = b.GetCalibration(c);
        if (x.raw_min != y.raw_min || x.raw_max != y.raw_max || x.raw_center != y.raw_center ||
            x.uncalibrated != y.uncalibrated)
        {
            return fail("calibration", c);
        }
        if (a.GetStickOrderingMap(c) != b.GetStickOrderingMap(c) ||
            !SameBits(a.GetStickOrderingSign(c), b.GetStickOrderingSign(c)))
        {
            return fail("StickOrdering", c);
        }
        if (a.GetRawValue(c) != b.GetRawValue(c) || !SameBits(a.GetChannelValue(c), b.GetChannelValue(c)) ||
            !SameBits(a.GetChannelGain(c), b.GetChannelGain(c)) ||
            !SameBits(a.GetChannelOffset(c), b.GetChannelOffset(c)) ||
            !SameBits(a.GetChannelOverride(c), b.GetChannelOverride(c)) || a.GetSwitchState(c) != b.GetSwitchState(c))
        {
            return fail("channel values", c);
        }
    }
    for (int32_t i = 0; i < qzcontroller_rc::kFunctions; ++i)
    {
        if (!SameBits(a.GetFunctionValueAt(i), b.GetFunctionValueAt(i)) ||
            !SameBits(a.GetLastFunctionValue(i), b.GetLastFunctionValue(i)) ||
            !SameBits(a.GetDigitalValue(i), b.GetDigitalValue(i)) || !SameBits(a.GetKeyInput(i), b.GetKeyInput(i)) ||
            a.GetResetHold(i) != b.GetResetHold(i) || !SameBits(a.GetResetHoldInput(i), b.GetResetHoldInput(i)) ||
            !SameBits(a.GetFailureValue(i), b.GetFailureValue(i)))
        {
            return fail("function values", i);
        }
    }
    for (int32_t s = 0; s < qzcontroller_rc::kConfigurations; ++s)
    {
        if (!(a.GetConfigurationName(s) == b.GetConfigurationName(s)))
        {
            return fail("ConfigurationName", s);
        }
    }
    // There are two modes per configuration; the reported index is the flat one, not the
    // configuration's number.
    for (int32_t e = 0; e < 2 * qzcontroller_rc::kConfigurations; ++e)
    {
        if (a.GetMode(e) != b.GetMode(e))
        {
            return fail("Mode", e);
        }
    }
    for (int32_t i = 0; i < qzcontroller_rc::kSlots; ++i)
    {
        const std::string difference = SlotDifference(a.GetSlot(i), b.GetSlot(i));
        if (!difference.empty())
        {
            // The index lands behind the difference: slot 3 with key1 65 against 66 reads
            // "ConfigInfo key1 65 / 66[3]".
            return fail("ConfigInfo " + difference, i);
        }
    }
    for (int32_t i = 0; i < qzcontroller_rc::kRateValues; ++i)
    {
        if (!SameBits(a.GetExpo(i), b.GetExpo(i)) || !SameBits(a.GetRate(i), b.GetRate(i)))
        {
            return fail("Expo or Rate", i);
        }
    }
    return ::testing::AssertionSuccess();
}

// Equality of what a controller file stores: calibration, stick ordering, slot, layout, sensitivity, names,
// stick modes, every slot (channel_name aside) and expo and rate, bit for bit.
inline ::testing::AssertionResult qztest_StoredControllerFieldsEqual(const qzcontroller_rc& a, const qzcontroller_rc& b)
{
    using namespace qztest_controller_compare;
    // The device and DualRateActive are not compared here, so controllers on different devices can
    // still pass.
    if (a.GetIsCalibrated() != b.GetIsCalibrated() || a.GetDeviceType() != b.GetDeviceType() ||
        !SameBits(a.GetSensitivity(), b.GetSensitivity()) || a.GetActualSlot() != b.GetActualSlot())
    {
        return ::testing::AssertionFailure() << "IsCalibrated, DeviceType, Sensitivity or ActualSlot";
    }
    for (int32_t c = 0; c < qzcontroller_rc::kChannels; ++c)
    {
        const qzcontroller_rc::calibration x = a.GetCalibration(c);
        const qzcontroller_rc::calibration y = b.GetCalibration(c);
        if (x.raw_min != y.raw_min || x.raw_max != y.raw_max || x.raw_center != y.raw_center ||
            x.uncalibrated != y.uncalibrated || a.GetStickOrderingMap(c) != b.GetStickOrderingMap(c) ||
            !SameBits(a.GetStickOrderingSign(c), b.GetStickOrderingSign(c)))
        {
            return ::testing::AssertionFailure() << "calibration or stick ordering [" << c << "]";
        }
    }
    for (int32_t s = 0; s < qzcontroller_rc::kConfigurations; ++s)
    {
        if (!(a.GetConfigurationName(s) == b.GetConfigurationName(s)))
        {
            return ::testing::AssertionFailure() << "ConfigurationName" << s << " '" << Text(a.GetConfigurationName(s))
                                                 << "' / '" << Text(b.GetConfigurationName(s)) << "'";
        }
    }
    for (int32_t e = 0; e < 2 * qzcontroller_rc::kConfigurations; ++e)
    {
        if (a.GetMode(e) != b.GetMode(e))
        {
            return ::testing::AssertionFailure() << "Mode[" << e << "]";
        }
    }
    for (int32_t i = 0; i < qzcontroller_rc::kSlots; ++i)
    {
        // Copies, because the controllers are const and channel_name has to be emptied. With it
        // cleared on both sides, SlotDifference finds it equal and goes on to the remaining
        // fields; standard_name still counts.
        qzconfiginfo_rc x = a.GetSlot(i);
        qzconfiginfo_rc y = b.GetSlot(i);
        x.channel_name.Clear();
        y.channel_name.Clear();
        const std::string difference = SlotDifference(x, y);
        if (!difference.empty())
        {
            return ::testing::AssertionFailure() << "ConfigInfo[" << i << "] " << difference;
        }
    }
    for (int32_t i = 0; i < qzcontroller_rc::kRateValues; ++i)
    {
        if (!SameBits(a.GetExpo(i), b.GetExpo(i)) || !SameBits(a.GetRate(i), b.GetRate(i)))
        {
            return ::testing::AssertionFailure() << "Expo or Rate[" << i << "]";
        }
    }
    return ::testing::AssertionSuccess();
}
