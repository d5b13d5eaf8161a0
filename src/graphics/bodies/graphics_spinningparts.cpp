/*
 * Shared helpers for nodes that show spinning parts as separate lists of geometries. One group
 * gives the patches in a list their standard, blade or disc shaders through a common walk; the
 * others queue geometries for drawing, join and scale lists, and compute the disc's depth offset
 * and the blade's uniforms. Nothing is stored here: the caller passes in the lists, and the
 * geometries and nodes are handled as plain pointers.
 */
#include "graphics/bodies/graphics_spinningparts.h"

#include "core/memory/qzmemory.h"
#include "graphics/bodies/graphics_body.h"
#include "graphics/qzgraphics_callbacks.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/object/qzxglshader_blade.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"

namespace
{
using spinningcallback = qzxglshader_withcallback::drawcallback;

// Every patch of the list's mesh geometries, in list and patch order; bare geometries have none to draw.
template <typename F> void ForEachSpinningPatch(const graphics_spinningparts_list& geometries, F&& f)
{
    for (qzxglgeometry_base* base : geometries)
    {
        // The cast gives null for a null entry as well as for a geometry of another type, so both
        // are skipped.
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            f(patch);
        }
    }
}
} // namespace

void graphics_spinningparts_AssignStandardShaders(qzgraphics* node, const graphics_spinningparts_list& geometries)
{
    ForEachSpinningPatch(geometries,
                         [node](qzxglpatch& patch)
                         {
                             // The record is a local of this patch's turn; the factory borrows it,
                             // but the shader's callback takes its own copy and can outlive it.
                             // The node inside is still a pointer and must live as long as the
                             // shader.
                             const qzgraphicsdrawdata capture = qzgraphicsdrawdata::FromPatch(node, patch, 0.0);
                             qzgraphics_AssignNodeShaders(
                                 patch,
                                 [&capture]() -> qzxglshader*
                                 {
                                     return qzmemory_Create<qzxglshader_lads_standard>(spinningcallback(
                                         [capture](qzxglshader& shader)
                                         { return qzgraphics_WriteStandardUniforms(capture, shader); }));
                                 },
                                 qzmemory_Create<qzxglshader_depth_onlynotex>(), 0);
                         });
}

// Each shader's callback is built from the same write function, so whatever that refers to by
// pointer or reference must outlive the shaders. Unlike the disc, a blade is blended and still
// gets a depth shader.
void graphics_spinningparts_AssignBladeShaders(const graphics_spinningparts_list& geometries,
                                               const qzfunction<bool(qzxglshader&)>& write)
{
    ForEachSpinningPatch(geometries,
                         [&write](qzxglpatch& patch)
                         {
                             qzgraphics_AssignNodeShaders(
                                 patch,
                                 [&write]() -> qzxglshader*
                                 { return qzmemory_Create<qzxglshader_blade>(spinningcallback(write)); },
                                 qzmemory_Create<qzxglshader_depth_onlynotex>(), 1);
                         });
}

// The caller's factory is handed on as it is for each patch. Discs are blended and pass no depth
// shader.
void graphics_spinningparts_AssignDiscShaders(const graphics_spinningparts_list& geometries,
                                              const qzfunction<qzxglshader*()>& makeDisc)
{
    ForEachSpinningPatch(geometries,
                         [&makeDisc](qzxglpatch& patch) { qzgraphics_AssignNodeShaders(patch, makeDisc, nullptr, 1); });
}

// Entries are appended without looking for existing ones, so a second call with the same list
// queues its geometries twice. No type test is made here, so geometries without patches are queued
// too.
void graphics_spinningparts_AddDrawEntries(qzmodel& model, qzgraphics* node,
                                           const graphics_spinningparts_list& geometries, uint32_t kind)
{
    for (qzxglgeometry_base* geometry : geometries)
    {
        qzmodel_drawentry entry;
        entry.node = node;
        entry.geometry = geometry;
        entry.kind = kind;
        model.GetDrawList().PushBack(entry);
    }
}

// Only pointers are copied: afterwards both lists refer to the same geometries, and duplicates are
// kept.
void graphics_spinningparts_Append(qzlist<qzxglgeometry_base*>& geometries, const graphics_spinningparts_list& from)
{
    for (qzxglgeometry_base* geometry : from)
    {
        geometries.PushBack(geometry);
    }
}

double graphics_spinningparts_DiscDepthOffset(const graphics_spinningparts_list& disk,
                                              const qzxglgeometry_base* geometry, double radius)
{
    // The emptiness test must come first, as it guards the access to element 0. Only the list's
    // first geometry gets the offset, which grows with the radius: at radius 2 it is minus twice
    // the constant. Further disc geometries get 0.
    if (!disk.IsEmpty() && geometry == disk[0])
    {
        return -graphics_spinningparts_kDiscDepthRadii * radius;
    }
    return 0.0;
}

void graphics_spinningparts_ScaleLists(graphics_spinningparts_list& blurred, graphics_spinningparts_list& disk,
                                       double sizeFactor, int32_t atLoad)
{
    // A size change outside loading leaves both lists as they are.
    if (atLoad != 0)
    {
        qzgraphics_ScaleGeometryList(blurred, sizeFactor);
        qzgraphics_ScaleGeometryList(disk, sizeFactor);
    }
}

qzvector3d graphics_spinningparts_Scaled(const qzvector3d& v, double s)
{
    return {v.x * s, v.y * s, v.z * s};
}

bool graphics_spinningparts_WriteBladeUniforms(const graphics_body& node, const qzvector3d& pivot, double radius,
                                               double fade, qzxglshader& shader)
{
    // The cast is unchecked, so this may only serve shaders of the blade class, such as those made
    // by graphics_spinningparts_AssignBladeShaders.
    static_cast<qzxglshader_blade&>(shader).WriteDrawUniforms(node.GetCentreAndScaling(), pivot, radius, fade);
    return true;
}
