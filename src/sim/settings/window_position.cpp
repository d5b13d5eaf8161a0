/*
 * Binds the rectangle's four edges to their keys; the type is registered in qzsim_settings.cpp,
 * where the order of registration is fixed.
 */
#include "sim/settings/window_position.h"

#include "core/types/qzmember_declare.h"

void window_position::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("x1", &window_position::x1));
    type.AddMember(qzmember_Declare("y1", &window_position::y1));
    type.AddMember(qzmember_Declare("x2", &window_position::x2));
    type.AddMember(qzmember_Declare("y2", &window_position::y2));
}
