#pragma once
#include "core/types/qztype.h"

// Placement of an extra 3D view on the screen (fractions of the screen) with its field of view and axis
// offsets. Registered so that property files can name it; nothing creates one otherwise yet.
class qzsettings_separate_3d_view
{
public:
    QZ_DECLARE_TYPE(qzsettings_separate_3d_view, void, "qzsettings_separate_3d_view");

    static qzsettings_separate_3d_view* Create() { return qzmemory_Create<qzsettings_separate_3d_view>(); }

    bool is_main = false;
    double x = 0.0;
    double y = 0.0;
    double w = 1.0;
    double h = 1.0;
    double field_of_view_factor = 1.0;
    double y_axis_offset_in_degree = 0.0;
    double z_axis_offset_in_degree = 0.0;
    bool is_fixed_default = false;
};
