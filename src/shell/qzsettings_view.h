#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// The stored zoom, position and direction of one camera view, an entry of the settings' view list, found by
// its name. Lives inside the settings record and is guarded by its mutex.
class qzsettings_view
{
public:
    QZ_DECLARE_TYPE(qzsettings_view, void, "qzsettings_view");

    static qzsettings_view* Create() { return qzmemory_Create<qzsettings_view>(); }

    static qzsettings_view Construct(const qzstring& viewName, double viewFov, const qzvector3d& viewPosition,
                                     const qzmatrix3d& viewDirection);

    qzstring name;
    double fov = 0.0;
    qzvector3d position;
    qzmatrix3d direction; // identity
};
