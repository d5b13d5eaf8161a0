#include "xgl/qzxglscene.h"

#include "core/qzmember_declare.h"

void qzxglscene::DeclareMembers(qztype&)
{
    // The scene has list keys only; they are declared with the list members of the mesh file.
}

QZ_REGISTER_TYPE(qzxglscene);

qzxglscene::~qzxglscene()
{
    qzxglscene::Destroy();
}

void qzxglscene::Clear()
{
    qzxglscene_base::Clear();
    material_list.FreeAll();
    reference_geometry_list.FreeAll();
    virtual_geometry_list.FreeAll();
}

void qzxglscene::Destroy()
{
    qzxglscene::Clear();
    qzxglscene_base::Destroy();
}

qzxglscene_base* qzxglscene::CreateScene()
{
    return qzmemory_Create<qzxglscene>();
}
