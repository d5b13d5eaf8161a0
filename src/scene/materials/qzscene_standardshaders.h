#pragma once
#include "core/numerics/qzvector4d.h"

class qzxglgeometry;
class qzxglshader;

// What a standard shader of a procedural geometry writes before each draw: captured once from the patch's
// material, copied into each shader's callback.
struct qzxglgeometry_standarduniforms
{
    qzvector4d texcoord_scaling{1.0, 1.0, 1.0, 1.0}; // diffuse, normal, specular, luminance
    double interior_brighten = 0.0;
};

// The lads_standard per-draw uniforms of an unlit procedural geometry: the captured scaling, no centre offset or
// scaling, the identity light matrix, no luminance, the captured brightening. True.
bool qzxglgeometry_WriteStandardUniforms(qzxglshader& shader, const qzxglgeometry_standarduniforms& values);

// Gives every patch of a procedural geometry (ropes, smoke, cloth) "lads_standard" in the colour passes 1, 0, 3
// and 4 and "depth_onlynotex" in the depth pass 2, replacing and deleting what the slots held, then completes the
// materials with the current scene's default environment. A patch without a material captures scaling 1. The
// thread that sets up visual nodes.
void qzxglgeometry_AssignStandardShaders(qzxglgeometry& geometry);
