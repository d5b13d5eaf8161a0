#include "graphics/qzgraphics_shaderassignment.h"

#include "xgl/qzxglpatch.h"

void qzgraphics_AssignShader(qzxglpatch& patch, int slot, qzxglshader* shader, uint8_t blended)
{
    patch.SetShader(slot, shader);
    patch.transparent = blended;
}

void qzgraphics_AssignNodeShaders(qzxglpatch& patch, const qzfunction<qzxglshader*()>& makeColour, qzxglshader* depth,
                                  uint8_t blended)
{
    qzgraphics_AssignShader(patch, 1, makeColour(), blended);
    qzgraphics_AssignShader(patch, 0, makeColour(), blended);
    if (depth != nullptr)
    {
        qzgraphics_AssignShader(patch, 2, depth, blended);
    }
}
