#pragma once
#include "core/qzstring.h"
#include "core/qzvector3d.h"
#include "extras/qz_scenery_contest.h"

#include <cstdint>

// A spot-landing or autorotation pad read from the scenery's "spot_landing" and "autorot_landing" records: where
// and in which direction to land, how far the score reaches and where the pilot stands. Owned by the container's
// pad lists; render thread.
class qz_scenery_landingpad : public qz_scenery_contest
{
public:
    static constexpr int32_t kLinear = 0;
    static constexpr int32_t kOneSided = 1;
    static constexpr int32_t kCircular = 2;
    static constexpr int32_t kAutorotation = 3;

    // The kind of a "landing_mode" text, compared exactly: "linear" 0, "onesided" 1, "circular" 2, the empty text
    // 3, any other text 0.
    static int32_t KindFromMode(const qzstring& mode);

    // After the keys are read: a landing_direction longer than 0.001 is made unit and gives the heading (angle),
    // otherwise the heading gives the direction. A spot-landing pad gets its side axis; an autorotation pad
    // becomes kind 3 with its width equal to its range.
    void DeriveDirection(bool autorotation);

    void Reset() override;

    int32_t kind = kLinear;
    qzvector3d landing_pivot;      // m, the pad centre
    qzvector3d landing_direction;  // unit after DeriveDirection
    double landing_range = 5.0;    // m: linear pads, where the score reaches 0; round pads, beyond full score
    double landing_width = 5.0;    // m
    double available_time = 90.0;  // s
    qzstring decal_name;           // kept for the landing contests
    qzvector3d viewer_position;    // m, where the pilot stands during the contest
    int32_t pano = 0;              // the viewer index on a photo scenery
    double angle = 0.0;            // degrees, heading; recomputed from a given direction
    double required_height = 1.0;  // m above the pivot before a landing counts
    double full_score_range = 0.2; // m, round pads
    int32_t penalty_for_damage = 100;
    qzstring display_name;     // the record's own value
    bool autoposition = false; // lay the pad on the ground at the pivot
    qzstring geometry_name;    // pad geometry, without extension
    qzstring helper_name;      // helper geometry under "objects/"
    double decal_offset = 0.0; // m added to the pad's height when laid on the ground
    qzvector3d side_axis;      // unit, the direction turned 90 degrees right; spot-landing pads only
};
