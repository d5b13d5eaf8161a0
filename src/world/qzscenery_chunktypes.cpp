/*
 * Looks up the ids of the value types found in scenery files by name and keeps them for later
 * calls.
 */
#include "world/qzscenery_chunktypes.h"

#include "core/strings/qzstring.h"
#include "file/qzfile.h"

const qzscenery_chunktypes& qzscenery_chunktypes::Get()
{
    // Filled once, on the first call, even when threads race for it; the ids are not looked up
    // again afterwards.
    static const qzscenery_chunktypes types = []
    {
        qzscenery_chunktypes t;
        t.boolean = qzfile::GetTypeId(qzstring("bool"));
        t.int32 = qzfile::GetTypeId(qzstring("int32"));
        t.float64 = qzfile::GetTypeId(qzstring("float64"));
        t.string8 = qzfile::GetTypeId(qzstring("string8"));
        t.vector2d = qzfile::GetTypeId(qzstring("qzvector2d"));
        t.vector3d = qzfile::GetTypeId(qzstring("qzvector3d"));
        t.vector4f = qzfile::GetTypeId(qzstring("qzvector4f"));
        t.matrix3f = qzfile::GetTypeId(qzstring("qzmatrix3f"));
        t.matrix3d = qzfile::GetTypeId(qzstring("qzmatrix3d"));
        return t;
    }();
    return types;
}
