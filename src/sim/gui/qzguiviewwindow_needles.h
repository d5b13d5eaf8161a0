#pragma once
#include <algorithm>
#include <cmath>

// Where the vario's and the speedometer's needles point, shared by the windows and by the dial generator, which
// places every tick with them. Angles in radians, counter-clockwise from +x, y up; float32 as the windows draw.
namespace qzguiviewwindow_needles
{
constexpr float kVarioAnglePerUnit = 0.6981317f; // 40 degrees for one unit of climb
constexpr float kVarioLogFactor = 0.7213475f;    // 1 / ln 4: each factor of 4 beyond one unit adds one step
constexpr float kVarioFullScale = 2.3561945f;    // 135 degrees each way
constexpr float kSpeedZeroAngle = 4.1887903f;    // 240 degrees, to which a quarter turn is added
constexpr float kSpeedBreakAngle = 2.443461f;    // 140 degrees
constexpr float kQuarterTurn = 1.5707964f;

// Metric and US speed scales: unit factor from m/s, low and high range divisors (display units per radian) and the
// break point in display units.
struct speed_scale
{
    double unit_factor;
    double low_divisor;
    double high_divisor;
    double break_point;
};

constexpr speed_scale kSpeedMetric{3.6, 57.29577951308232, 143.2394487827058, 100.0};
constexpr speed_scale kSpeedUs{1.9438445, 28.64788975654116, 71.6197243913529, 50.0};

// Vario input scales and value biases.
constexpr float kVarioInputMetric = 1.0f;
constexpr float kVarioInputUs = 0.98425198f; // 1 / 1.016: 200 ft/min map to one unit
constexpr float kVarioBiasMetric = 0.005f;
constexpr float kVarioBiasUs = 0.00025f;

// Linear to one unit, logarithmic beyond; not limited (the caller clamps to the scale).
inline float VarioAngle(float value, float inputScale, float anglePerUnit)
{
    const float a = value * inputScale;
    if (a > 1.0f)
    {
        return (1.0f + std::log(a) * kVarioLogFactor) * anglePerUnit;
    }
    if (a < -1.0f)
    {
        return (-1.0f - std::log(-a) * kVarioLogFactor) * anglePerUnit;
    }
    return a * anglePerUnit;
}

inline float ClampToVarioScale(float angle)
{
    // NaN climbs rest at zero rather than spin the needle.
    return std::isnan(angle) ? 0.0f : std::clamp(angle, -kVarioFullScale, kVarioFullScale);
}

// display: speed in display units. 330 degrees at rest, turning clockwise, slower past the break point; no lower
// limit.
inline float SpeedAngle(float display, const speed_scale& scale)
{
    const float breakPoint = float(scale.break_point);
    if (display < breakPoint)
    {
        return std::min(kSpeedZeroAngle - display / float(scale.low_divisor), kSpeedZeroAngle) + kQuarterTurn;
    }
    return std::min(kSpeedBreakAngle - (display - breakPoint) / float(scale.high_divisor), kSpeedZeroAngle) +
           kQuarterTurn;
}
} // namespace qzguiviewwindow_needles
