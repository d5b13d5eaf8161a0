#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"

// One landing end of a scenery runway, built from a pivot of a "runway" record and its landing direction: where
// to touch down, the frame of the approach and, from the record's corners, where the paved surface begins behind
// the pivot and how wide it is. Held by value in the container's runway list; read by the radar and the VR look
// direction. Render thread.
class qz_scenery_runway
{
public:
    // Width until a corner edge across the centre line behind the pivot gives it.
    static constexpr double kDefaultWidth = 10.0; // m

    // Fills the entry for one pivot: the direction made unit, the side and up axes and the frame, then the
    // threshold point and width from the corners (the last qualifying edge wins). Name and corners are set before.
    void Build(const qzvector3d& touchdown, const qzvector3d& landingDirection, bool onGround, double runwayLength,
               double descentTangent);

    qzstring name;                  // the record's own value
    qzvector3d pivot;               // m, touchdown point
    qzvector3d direction;           // unit, the landing direction
    qzlist<qzvector3d> corners;     // m, the surface outline; four corners are closed into five
    double descent_tan = 0.1;       // tangent of the approach descent angle
    bool grounding = true;          // kept for the approach aids
    qzmatrix3d frame;               // rows side, direction, up
    qzvector3d side_axis;           // unit, the direction turned 90 degrees right, horizontal
    qzvector3d up_axis;             // unit, side × direction
    qzvector3d threshold;           // m, where the surface begins on the centre line behind the pivot
    double length = 0.0;            // m
    double width = kDefaultWidth;   // m
    double half_descent_tan = 0.05; // descent_tan × 0.5
};
