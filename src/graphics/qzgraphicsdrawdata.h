#pragma once
#include "core/numerics/qzvector4d.h"

class qzgraphics;
class qzxglpatch;

// What a node's per-draw callback keeps besides the node: the patch material's texture-coordinate scaling when the
// shader was assigned, and the interior value (1.0 brightens interior surfaces). Each shader object's callback holds
// its own copy. Made on the thread that sets nodes up, read on the drawing thread.
struct qzgraphicsdrawdata
{
    qzgraphics* node = nullptr;                      // not owned
    qzvector4d texcoord_scaling{1.0, 1.0, 1.0, 1.0}; // diffuse, normal, specular, luminance
    double interior = 0.0;

    // The record for a patch; a patch without a material keeps the scaling 1 (nothing to read it from).
    static qzgraphicsdrawdata FromPatch(qzgraphics* node, const qzxglpatch& patch, double interior);
    // The whole record from the source, unless asked to destroy, which leaves this one as it is.
    void Copy(const qzgraphicsdrawdata& source, bool destroy);
};
