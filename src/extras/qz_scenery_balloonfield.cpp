#include "extras/qz_scenery_balloonfield.h"

#include <cmath>
#include <numbers>

namespace
{
// Shorter start positions are taken as not given.
constexpr double kBalloonLeastStart = 0.001; // m
} // namespace

void qz_scenery_balloonfield::DeriveStartPosition()
{
    const qzvector3d& s = start_position;
    if (std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) >= kBalloonLeastStart)
    {
        return;
    }
    const double radians = contest_rotation * (std::numbers::pi / 180.0);
    const double back = 0.5 * contest_size.x;
    start_position = {contest_position.x - back * std::sin(radians), contest_position.y - back * std::cos(radians),
                      contest_position.z};
}

void qz_scenery_balloonfield::Reset()
{
    // TODO: placing the balloons comes with the balloon models; until then a field has no state beyond its scores.
    ClearScores();
}
