/*
 * Works out a landing pad's geometry and tells whether a position is clear of it. DeriveDirection
 * must run before IsClearOfPad, which relies on the unit direction, the side axis and the kind it
 * settles. Reset returns the pad to the start of a contest and shows its objects again.
 */
#include "extras/qz_scenery_landingpad.h"

#include "extras/qz_scenery_extras.h"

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
    // An unknown word also ends up here, not at autorotation.
    return kLinear;
}

void qz_scenery_landingpad::DeriveDirection(bool autorotation)
{
    qzvector3d& d = landing_direction;
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > kPadLeastDirection)
    {
        d = {d.x / length, d.y / length, d.z / length};
        // The heading is measured from +y towards +x: a direction of {3, 4, 0} becomes {0.6, 0.8,
        // 0} and about 36.9 degrees.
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
        // No side axis is needed, as IsClearOfPad tests only the height for this kind.
        return;
    }
    const double side = std::sqrt(d.y * d.y + d.x * d.x);
    // Horizontal and to the right of the direction: {0, 1, 0} gives {1, 0, 0}. A vertical
    // direction has no such side, and the test avoids dividing by zero.
    side_axis = side > 0.0 ? qzvector3d{d.y / side, -d.x / side, 0.0} : qzvector3d{};
}

qz_scenery_landingpad::~qz_scenery_landingpad()
{
    pad_objects.Clear();
    helper_objects.Clear();
}

void qz_scenery_landingpad::Reset()
{
    ClearScores();
    // Racers 0 and 1: the landing contests fly at most two pilots at once.
    landing_state[0] = 0;
    landing_state[1] = 0;
    SetVisible(true);
}

void qz_scenery_landingpad::SetVisible(bool on)
{
    for (qz_scenery_placedobject& object : pad_objects)
    {
        object.SetVisible(on);
    }
    for (qz_scenery_placedobject& object : helper_objects)
    {
        object.SetVisible(on && qz_scenery_extras::show_helpers);
    }
}

bool qz_scenery_landingpad::IsClearOfPad(const qzvector3d& position) const
{
    const qzvector3d d = {position.x - landing_pivot.x, position.y - landing_pivot.y, position.z - landing_pivot.z};
    if (d.z < required_height)
    {
        return false;
    }
    switch (kind)
    {
    case kCircular:
        return std::sqrt(d.x * d.x + d.y * d.y) >= landing_range;
    case kAutorotation:
        return true;
    default:
    {
        const double across = d.x * side_axis.x + d.y * side_axis.y + d.z * side_axis.z;
        const double along = d.x * landing_direction.x + d.y * landing_direction.y + d.z * landing_direction.z;
        // The width is a full width, but the range reaches both ways from the pivot: width 4 and
        // range 10 make a box of 4 by 20, and its border already counts as clear.
        return std::fabs(across) >= landing_width * 0.5 || std::fabs(along) >= landing_range;
    }
    }
}
