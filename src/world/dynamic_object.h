#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A movable object of a scenery, simulated from its own definition file; an element of
// scenery_info::dynamic_objects. Copies own their texts; moves take them over and leave the source empty.
class dynamic_object
{
public:
    QZ_DECLARE_TYPE(dynamic_object, void, "dynamic_object");

    qzstring name;         // the object's folder name
    qzstring qzd_filename; // its definition file
    int32_t index = -1;    // not registered: the placed object's index once the scenery stands, -1 before
    qzvector3d position;   // m, world
    qzmatrix3d orientation;
};
