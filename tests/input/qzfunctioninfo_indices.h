/*
 * Gives controller tests names for fixed places in qzfunctioninfo_table, so the numbers must move
 * with its rows: a row inserted after Throttle at 1 and its four sub-functions would shift
 * Elevator from 6 to 7, and everything behind it.
 */
#pragma once
#include <cstdint>

// Indices of the controller tests' functions in qzfunctioninfo_table.
inline constexpr int32_t kThrottle = 1;
inline constexpr int32_t kElevator = 6;
inline constexpr int32_t kRudder = 11;
inline constexpr int32_t kAileron = 14;
inline constexpr int32_t kFlaps = 19;
inline constexpr int32_t kAirbrake = 22;
inline constexpr int32_t kPitch = 28;
inline constexpr int32_t kNick = 33;
inline constexpr int32_t kTailRotor = 34;
inline constexpr int32_t kRoll = 35;
inline constexpr int32_t kHeliEngine = 36;
inline constexpr int32_t kFlightMode = 42;
inline constexpr int32_t kAutorotation = 43;
inline constexpr int32_t kGliderEngine = 47;
inline constexpr int32_t kGliderAirbrake = 48;
inline constexpr int32_t kGear = 53;
inline constexpr int32_t kWheelBrake = 54;
inline constexpr int32_t kDualRate = 68;
inline constexpr int32_t kAuxA = 74;
