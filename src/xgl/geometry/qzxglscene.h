#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qztype.h"
#include "physics/visual/qzxglscene_base.h"
#include "xgl/geometry/qzxgl_drawpatch.h"
#include "xgl/geometry/qzxgl_placedgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglgeometry_reference.h"
#include "xgl/geometry/qzxglgeometry_virtual.h"
#include "xgl/geometry/qzxglmaterial.h"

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

    // Moves everything of other into this scene (other is left empty): its patches' material ids move past this
    // scene's materials, and its geometry ids and reference targets past this scene's largest id (by
    // (m + 1001) + (m + 1001) mod 1000, the numbering stored files rely on). Patches are pointed at their
    // materials again.
    void Append(qzxglscene& other);
    // Points every patch at the material of its material_id (none when outside the list).
    void LinkMaterials();
    // Deletes each geometry of list that also stands in remove, taking it out of list (the last pointer fills
    // the gap).
    static void RemoveGeometries(qzlist<qzxglgeometry_base*>& list, const qzlist<qzxglgeometry_base*>& remove);
    // Appends one geometry named name: qzxgl_MergePlacedGeometries without an owner, its centre then baked back in,
    // so that the geometry lies in world space with the identity matrix. The geometries of the records that are no
    // instances are appended to merged, each once per call; they stay in the scene until RemoveGeometries, since
    // instances elsewhere may still draw them. Returns the new geometry, or null when memory ran out.
    qzxglgeometry_base* MergeGeometries(const qzxgl_placedgeometry* placed, uint64_t count,
                                        qzlist<qzxglgeometry_base*>& merged, const qzstring_u8& name);

    // Deletes every geometry of the scene that the list names (names of geometries not in the scene, and
    // repetitions, do nothing); the others keep their order.
    void RemoveGeometries(const qzlist<qzxglgeometry_base*>& remove);

    // Builds one geometry of the pieces and appends it (Clear or Destroy free it): pieces that can share a patch
    // are grouped (the group's first piece is moved from, the others only read; later pieces' indices offset by
    // the vertices before them), each group becomes a patch on a found or new material, and equal materials of
    // the scene are folded together. Groups with a non-float attribute are logged and left out; null, logged,
    // when no patch has vertices.
    qzxglgeometry* AddGeometry(const qzstring_u8& name, const qzmatrix4d& matrix, qzlist<qzxgl_drawpatch>& pieces);
    // The patch of one group: the first material that matches it, else a new one appended; welded when the
    // group asks for it; the group's layout taken as it stands.
    qzxglpatch BuildPatch(const qzxgl_drawpatch& group);
    // Folds every material equal to an earlier one into it (patch ids renumbered) and points every patch at its
    // material.
    void MergeDuplicateMaterials();

    qzlist<qzxglmaterial> material_list;
    qzlist<qzxglgeometry_reference> reference_geometry_list;
    qzlist<qzxglgeometry_virtual> virtual_geometry_list;
};

// The union of the geometries' boxes, each of its patch positions placed by its own matrix; geometries without
// positions are passed over. False, with the not-computed box, when none has any.
bool qzxgl_GetGeometryListBounds(const qzlist<qzxglgeometry_base*>& geometries, qzvector3d& minimum,
                                 qzvector3d& maximum);
