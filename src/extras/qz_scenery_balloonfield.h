#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
#include "core/qzvector3d.h"
#include "extras/qz_scenery_contest.h"

#include <cstdint>

// A balloon field read from the scenery's "balloon_pop" records: the box of air the balloons are scattered in,
// their models and the start. Owned by the container's balloon list; render thread.
class qz_scenery_balloonfield : public qz_scenery_contest
{
public:
    // After the keys are read: a start_position shorter than 0.001 becomes the middle of the box's near side,
    // contest_position - 0.5 size.x (sin r, cos r, 0) for the rotation r.
    void DeriveStartPosition();

    void Reset() override;

    qzvector3d contest_position;                  // m, centre of the balloon box
    qzvector3d viewer_position;                   // m, where the pilot stands during the contest
    int32_t pano = 0;                             // the viewer index on a photo scenery
    qzvector3d contest_size = {20.0, 20.0, 10.0}; // m along the box's own x, y and z
    double contest_rotation = 0.0;                // degrees, heading of the box
    double available_time = 120.0;                // s
    int32_t number_of_balloons = 12;              // to create; at most 64 are placed
    qzstring folder = qzstring("balloon_pop");    // the balloon models' folder, always this one
    qzstring geometry_name = qzstring("no_geometry");
    qzlist<qzstring> physics_names; // balloon model names, used in turn
    int32_t penalty_for_damage = 20;
    qzvector3d start_position; // m
    qzstring display_name;     // the record's own value
};
