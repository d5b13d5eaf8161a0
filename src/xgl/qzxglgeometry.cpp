/*
 * Registers the geometry type with its id, name, tag and matrix, and builds a geometry around
 * existing patches.
 */
#include "xgl/qzxglgeometry.h"

#include "core/qzmember_declare.h"

void qzxglgeometry::DeclareMembers(qztype& type)
{
    using C = qzxglgeometry;
    type.AddMember(qzmember_Declare("id", &C::id));
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("tag", &C::tag));
    type.AddMember(qzmember_Declare("matrix", &C::matrix));
}

QZ_REGISTER_TYPE(qzxglgeometry);

qzxglgeometry::qzxglgeometry(const qzstring_u8& geometryName, const qzmatrix4d& placement, qzlist<qzxglpatch>& patches)
{
    name = geometryName;
    matrix = placement;
    // Swapping hands the patches over without copying them; id keeps its default of -1.
    patch_list.Swap(patches);
}
