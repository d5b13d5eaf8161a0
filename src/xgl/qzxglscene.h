#pragma once
#include "core/qzlist.h"
#include "core/qztype.h"
#include "physics/qzxglscene_base.h"
#include "xgl/qzxglgeometry_reference.h"
#include "xgl/qzxglgeometry_virtual.h"
#include "xgl/qzxglmaterial.h"

// A loaded mesh file: geometries (in the base), materials indexed by the patches' material_id, further
// placements of geometries and named placements without geometry. Owns everything it lists; loading thread.
class qzxglscene : public qzxglscene_base
{
public:
    QZ_DECLARE_TYPE(qzxglscene, void, "qzxglscene");

    ~qzxglscene() override;

    // Deletes the geometries and empties the other lists.
    void Clear() override;
    // Clear, then frees every list's storage.
    void Destroy() override;

    // The factory that the program installs, so that models hold full scenes.
    static qzxglscene_base* CreateScene();

    qzlist<qzxglmaterial> material_list;
    qzlist<qzxglgeometry_reference> reference_geometry_list;
    qzlist<qzxglgeometry_virtual> virtual_geometry_list;
};
