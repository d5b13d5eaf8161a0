#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

struct qzfile_chunkref;

// One start position of a scenery: where an aircraft is put down and which way it points, where the pilot
// stands, which kinds of model may start there and which launch helpers it uses. An element of
// scenery_info::start_positions, written by the scenery reader and only read afterwards; no lock.
class start_position
{
public:
    QZ_DECLARE_TYPE(start_position, void, "start_position");

    // Bits of start_flags.
    static constexpr int32_t kWinch = 1;
    static constexpr int32_t kWinchLarge = 2;
    static constexpr int32_t kLauncher = 4;
    static constexpr int32_t kTow = 8;
    static constexpr int32_t kDynamicSoaring = 16;
    static constexpr int32_t kPulley = 32;

    static constexpr double kRadius = 8.0;            // m, a start without launch helpers
    static constexpr double kRadiusLaunch = 7.0;      // m, with a winch or a launcher
    static constexpr double kRadiusWinchLarge = 50.0; // m

    // Resets the record to the reader's defaults (every kind of model, radius 8) and decodes a
    // `startposition` block of a scenery file over them. Absent keys, and keys of another value type, leave
    // the defaults; a null block gives them unchanged. Never fails and logs nothing.
    static void Read(start_position& record, const qzfile_chunkref& block);

    bool type_all = false; // suitable for every kind of model
    bool type_airplane = false;
    bool type_heli = false;
    bool type_glider = false;
    bool type_floatplane = false;
    uint32_t sphere = 0;         // photo sphere this start belongs to
    qzmatrix4d viewer_matrix;    // not registered: where the pilot stands (identity rotation, translation)
    qzvector3d acft_position;    // m, world
    qzvector3d acft_velocity;    // m/s, world
    double acft_angle = 0.0;     // rad, yaw about z, counter-clockwise positive
    qzmatrix3d acft_orientation; // not registered: rotation about z by acft_angle
    double acft_radius = 0.0;    // m, the space available here
    qzvector3d winch_position;   // m, world
    qzmatrix3d winch_orientation;
    qzvector3d pulley_position; // m, world
    qzmatrix3d pulley_orientation;
    int32_t start_flags = 0;       // not registered: the k... bits above
    int32_t special_mode = 0;      // not registered, not in scenery files: a pilot's own saved start keeps it
    qzlist<qzstring> modes;        // registered, filled by nothing yet
    qzstring dynamic_soaring_name; // the wind setting of a dynamic-soaring start
    qzstring runway_name;          // the contest runway this start belongs to
};
