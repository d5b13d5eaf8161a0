/*
 * Registers the placement, view angles and flags of an extra 3D view by key name.
 */
#include "shell/qzsettings_separate_3d_view.h"

#include "core/types/qzmember_declare.h"

void qzsettings_separate_3d_view::DeclareMembers(qztype& type)
{
    using R = qzsettings_separate_3d_view;
    // The four values are fractions of the screen: the defaults 0, 0, 1, 1 cover all of it, while
    // x = 0.5 with w = 0.5 takes half its width.
    type.AddMember(qzmember_Declare("x", &R::x));
    type.AddMember(qzmember_Declare("y", &R::y));
    type.AddMember(qzmember_Declare("w", &R::w));
    type.AddMember(qzmember_Declare("h", &R::h));
    type.AddMember(qzmember_Declare("field_of_view_factor", &R::field_of_view_factor));
    type.AddMember(qzmember_Declare("y_axis_offset_in_degree", &R::y_axis_offset_in_degree));
    type.AddMember(qzmember_Declare("z_axis_offset_in_degree", &R::z_axis_offset_in_degree));
    type.AddMember(qzmember_Declare("is_fixed_default", &R::is_fixed_default));
    type.AddMember(qzmember_Declare("is_main", &R::is_main));
}

QZ_REGISTER_TYPE(qzsettings_separate_3d_view);
