/*
 * Registers the bone's file keys with the type system and builds its bind frame as a column-major
 * matrix. The pose fields aren't registered.
 */
#include "system/qzavatar_bone.h"

#include "core/types/qzmember_declare.h"

void qzavatar_bone::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Name", &qzavatar_bone::name));
    type.AddMember(qzmember_Declare("Parent", &qzavatar_bone::parent));
    type.AddMember(qzmember_Declare("R0", &qzavatar_bone::r0));
    type.AddMember(qzmember_Declare("X0", &qzavatar_bone::x0));
    type.AddMember(qzmember_Declare("Y0", &qzavatar_bone::y0));
    type.AddMember(qzmember_Declare("Z0", &qzavatar_bone::z0));
    type.AddMember(qzmember_Declare("Type", &qzavatar_bone::type));
}

QZ_REGISTER_TYPE(qzavatar_bone);

qzmatrix4d qzavatar_bone::GetBindFrame() const
{
    qzmatrix4d frame;
    // Column c starts at m[c * 4], so R0 fills m[12] to m[14]. The fourth element is 1 for the
    // origin and 0 for the axes.
    const qzvector3d* columns[4] = {&x0, &y0, &z0, &r0};
    for (int c = 0; c < 4; ++c)
    {
        frame.m[c * 4 + 0] = columns[c]->x;
        frame.m[c * 4 + 1] = columns[c]->y;
        frame.m[c * 4 + 2] = columns[c]->z;
        frame.m[c * 4 + 3] = c == 3 ? 1.0 : 0.0;
    }
    return frame;
}
