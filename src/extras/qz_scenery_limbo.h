#pragma once
#include "core/qzstring.h"
#include "core/qzvector3d.h"
#include "extras/qz_scenery_contest.h"

#include <cstdint>

// A limbo course read from the scenery's "limbo_contest" records: the passage under the bar, how the bar is lowered
// and when the contest ends. Owned by the container's limbo list; render thread.
class qz_scenery_limbo : public qz_scenery_contest
{
public:
    // "objects/" + folder + "/" + geometry name + ".qzb".
    static qzstring MakeGeometryPath(const qzstring& folder, const qzstring& geometryName);

    void Reset() override;

    qzstring geometry_path;
    qzstring folder_name;          // model folder under "objects/"
    qzstring physics_name;         // the bar's model file in that folder
    double limbo_width = 0.0;      // m, the passage
    double limbo_height = 2.0;     // m, the bar at the start
    double limbo_heightstep = 0.0; // m lowered after each counted pass
    qzvector3d limbo_position;     // m, the base point
    double limbo_direction = 0.0;  // degrees, heading of the passage
    qzvector3d viewer_position;    // m, where the pilot stands during the contest
    int32_t pano = 0;              // the viewer index on a photo scenery
    int32_t number_of_turns = 0;   // counted passes after which the contest ends
    double available_time = 90.0;  // s
    int32_t penalty_for_damage = 10;
    int32_t torque_required = 0; // not 0: a pass counts only in a near-vertical attitude
    qzstring display_name;       // the record's own value
};
