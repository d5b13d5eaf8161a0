/*
 * Turns a 64-bit name hash back into its spelling by scanning one constant table, where each entry
 * carries its text, length and hash. The same table can be read by index, from 0 up to the count.
 * The table is fixed at compile time and is only read, so lookups share no changing state.
 */
#include "core/strings/qzinputnames.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"

#include <array>

namespace
{
// Spelled exactly as the definition files and controller set-ups write them.
// clang-format off
constexpr std::array<qzstring_view, 57> kNames = {
    "Throttle", "Throttle1", "Throttle2", "Throttle3", "Throttle4",
    "Aileron", "Elevator", "Rudder",
    "AileronTrim", "ElevatorTrim", "RudderTrim",
    "Flaps", "Gear", "AirBrake", "Hook",
    "WheelBrake", "LeftWheelBrake", "RightWheelBrake",
    "GliderEngine", "GliderAirBrake",
    "PropellerSpeed", "PropellerSpeed1", "PropellerSpeed2", "PropellerSpeed3", "PropellerSpeed4",
    "Mixture", "Mixture1", "Mixture2", "Mixture3", "Mixture4",
    "Copilot", "VarioVolume", "Dummy",
    "Camera-Look-Horizontal", "Camera-Look-Vertical", "Camera-Pan-Horizontal", "Camera-Pan-Vertical",
    "Camera-Pan-Reset", "Camera-Zoom", "Camera-Move", "Camera-Fixed", "Camera-Follow", "Camera-Pivot",
    "Camera-Cockpit",
    "Game-Launch", "Game-Reposition", "Game-Pause", "Game-Sound", "Game-Windfield", "Game-FlightInfo",
    "Game-MovingMap",
    // Multicopter frame layouts: without them a saved definition lost its configuration.
    "4x", "4+", "6+", "6x", "8+", "8x",
};
// clang-format on
} // namespace

void qzstring_FromInputNameHash(qzstring& text, uint64_t hash)
{
    for (const qzstring_view& name : kNames)
    {
        // The first match ends the scan. A hash without a match runs off the end of the loop and
        // leaves text as it was, so an unchanged length tells the caller that the name is unknown.
        if (name.hash.value == hash)
        {
            text.AppendChars(name.length, name.text);
            return;
        }
    }
}

uint32_t qzinputnames_GetCount()
{
    return static_cast<uint32_t>(kNames.size());
}

const char* qzinputnames_GetName(uint32_t index)
{
    return index < kNames.size() ? kNames[index].text : nullptr;
}
