#include "extras/qz_scenery_landingpad.h"

#include <cmath>
#include <numbers>

namespace
{
// Shorter directions are taken as not given: the heading stands instead.
constexpr double kPadLeastDirection = 0.001;
} // namespace

int32_t qz_scenery_landingpad::KindFromMode(const qzstring& mode)
{
    if (mode.GetLength() == 0)
    {
        return kAutorotation;
    }
    if (mode == qzstring("onesided"))
    {
        return kOneSided;
    }
    if (mode == qzstring("circular"))
    {
        return kCircular;
    }
    return kLinear;
}

void qz_scenery_landingpad::DeriveDirection(bool autorotation)
{
    qzvector3d& d = landing_direction;
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > kPadLeastDirection)
    {
        d = {d.x / length, d.y / length, d.z / length};
        angle = std::atan2(d.x, d.y) * (180.0 / std::numbers::pi);
    }
    else
    {
        const double radians = angle * (std::numbers::pi / 180.0);
        d = {std::sin(radians), std::cos(radians), 0.0};
    }
    if (autorotation)
    {
        kind = kAutorotation;
        landing_width = landing_range;
        return;
    }
    const double side = std::sqrt(d.y * d.y + d.x * d.x);
    side_axis = side > 0.0 ? qzvector3d{d.y / side, -d.x / side, 0.0} : qzvector3d{};
}

void qz_scenery_landingpad::Reset()
{
    // TODO: the racers' landing states and showing the pad come with the landing contests; until then a pad has
    // no state beyond its scores.
    ClearScores();
}
