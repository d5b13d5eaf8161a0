#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"

#include <string>

// What setting a model down on the ground needs of a scene model: its name for the log, its place, its size and
// the contact points of its model information. Filled by the caller from the scene model; render thread only.
struct qzsim_groundmodel
{
    std::string name;
    qzvector3d position;                  // m, world
    double half_diagonal = 0.0;           // m, half the bounding box's diagonal
    double radius = 0.0;                  // m, origin to the farthest corner of the bounding box
    qzlist<qzvector4d, 4> contact_points; // model frame, m: x, y, z and radius r
};
