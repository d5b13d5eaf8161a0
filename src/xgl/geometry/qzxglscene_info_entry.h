#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

// One geometry of a summarised mesh file: its name, box and sphere in the geometry's own space. Plain record.
class qzxglscene_info_entry
{
public:
    QZ_DECLARE_TYPE(qzxglscene_info_entry, void, "qzxglscene_info_entry");

    qzstring_u8 name;
    qzvector3d bb_min;
    qzvector3d bb_max;
    qzvector3d bs_center;
    double bs_radius = 0.0;
};
