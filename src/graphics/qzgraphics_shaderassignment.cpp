/*
 * Gives patches their shaders: colour in slots 0 and 1, depth in slot 2.
 * qzgraphics_SetUpGeometryShaders builds the standard set for each patch and goes through
 * qzgraphics_AssignNodeShaders, which fills the slots.
 */
#include "graphics/qzgraphics_shaderassignment.h"

#include "core/memory/qzmemory.h"
#include "graphics/qzgraphics_callbacks.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "physics/visual/qzgraphics.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

void qzgraphics_AssignShader(qzxglpatch& patch, int slot, qzxglshader* shader, uint8_t blended)
{
    patch.SetShader(slot, shader);
    patch.transparent = blended;
}

void qzgraphics_AssignNodeShaders(qzxglpatch& patch, const qzfunction<qzxglshader*()>& makeColour, qzxglshader* depth,
                                  uint8_t blended)
{
    // The factory is called once per slot, so the two colour slots get a shader each from it
    // instead of sharing one pointer.
    qzgraphics_AssignShader(patch, 1, makeColour(), blended);
    qzgraphics_AssignShader(patch, 0, makeColour(), blended);
    if (depth != nullptr)
    {
        qzgraphics_AssignShader(patch, 2, depth, blended);
    }
}

void qzgraphics_ForEachPatch(qzgraphics& node, const qzfunction<void(qzxglpatch&)>& visit)
{
    for (qzxglgeometry_base* base : node.GetGeometries())
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            visit(patch);
        }
    }
}

void qzgraphics_SetUpGeometryShaders(qzgraphics* node, qzxglgeometry& geometry)
{
    for (qzxglpatch& patch : geometry.patch_list)
    {
        const qzgraphicsdrawdata capture = qzgraphicsdrawdata::FromPatch(node, patch, 0.0);
        qzgraphics_AssignNodeShaders(
            patch,
            [&capture]() -> qzxglshader*
            {
                // The inner lambda copies the record because it outlives this pass of the loop.
                // Texture scaling and interior thus stay as at set-up, while the centre is read
                // from the node at each draw, so the node must outlive the shader.
                return qzmemory_Create<qzxglshader_lads_standard>(qzxglshader_withcallback::drawcallback(
                    [capture](qzxglshader& shader) { return qzgraphics_WriteStandardUniforms(capture, shader); }));
            },
            qzmemory_Create<qzxglshader_depth_onlynotex>(), 0);
    }
}
