/*
 * Builds the settings' camera view entries from their parts and registers their four fields by key
 * name.
 */
#include "shell/qzsettings_view.h"

#include "core/types/qzmember_declare.h"

// Overwrites every default, so the result depends on the arguments alone. An empty or duplicate
// name is not refused, although views are found by name.
qzsettings_view qzsettings_view::Construct(const qzstring& viewName, double viewFov, const qzvector3d& viewPosition,
                                           const qzmatrix3d& viewDirection)
{
    qzsettings_view view;
    view.name = viewName;
    view.fov = viewFov;
    view.position = viewPosition;
    view.direction = viewDirection;
    return view;
}

void qzsettings_view::DeclareMembers(qztype& type)
{
    using R = qzsettings_view;
    type.AddMember(qzmember_Declare("name", &R::name));
    type.AddMember(qzmember_Declare("fov", &R::fov));
    type.AddMember(qzmember_Declare("position", &R::position));
    type.AddMember(qzmember_Declare("direction", &R::direction));
}

QZ_REGISTER_TYPE(qzsettings_view);
