#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_placedobject.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstdint>

// A spot-landing or autorotation pad read from the scenery's "spot_landing" and "autorot_landing" records: where
// and in which direction to land, how far the score reaches and where the pilot stands, with the pad's placed
// geometry and helper geometry once loaded. Owned by the container's pad lists; owns its geometry. Render thread.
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

    qz_scenery_landingpad() = default;
    ~qz_scenery_landingpad() override; // the placed objects leave the scene before their geometry is freed

    // Zeroes the scores and the landing states of racers 0 and 1, and shows the pad.
    void Reset() override;
    // Shows or hides the pad's objects; the helper objects show only while the Show Helpers flag is set too. The
    // objects never become solid: a pad is flown onto, not collided with.
    void SetVisible(bool on);
    // The approach test: true once the model at position stands at least required_height above the pivot and,
    // on a linear or one-sided pad, off the strip (half the width to the side or the range along it), on a
    // circular pad the range away; on an autorotation pad height alone counts.
    bool IsClearOfPad(const qzvector3d& position) const;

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

    // The landing contests' state per racer slot.
    int32_t landing_state[kRacerCount] = {};
    int32_t attempt_count = 5; // landings a racer may try in a round
    int32_t attempts_used[kRacerCount] = {};
    double remaining_time[kRacerCount] = {}; // s, of the current attempt

    // Loaded by qz_scenery_extras::LoadPadGeometry; the objects point into them.
    qzxglscene pad_geometry;
    qzxglscene helper_geometry;
    qzlist<qz_scenery_placedobject> pad_objects;
    qzlist<qz_scenery_placedobject> helper_objects;
};
