#pragma once
#include "core/memory/qzlist.h"
#include "xgl/geometry/qzxgl_placedgeometry.h"

#include <cstdint>

// Where the scenery draws a geometry of its static group; the mesh library's record, so that geometry merging
// takes the list as it is.
using qzscenery_placedgeometry = qzxgl_placedgeometry;

// Grows to capacity * 3 / 2 + 4.
using qzscenery_placedlist = qzlist<qzscenery_placedgeometry, 4>;

// One 500 m tile of object merging: its placed geometries and four values that copies keep unchanged. Copies own
// their own placed list (capacity exactly its count), so qzlist<qzscenery_tile>::AssignFill makes independent
// tiles and FreeAll releases every one.
struct qzscenery_tile
{
    qzscenery_placedlist placed;
    int64_t values[4] = {};
};
