#pragma once
#include "core/memory/qzfunction.h"

#include <cstdint>

class qzgraphics;
class qzxglgeometry;
class qzxglpatch;
class qzxglshader;

// How visual nodes put their shaders on a patch. Nodes use colour passes 0 and 1 and the depth pass 2; passes 3
// and 4 keep what the general material assignment gave them. The thread that sets nodes up.

// Destroys the slot's shader and stores the new one (null empties the slot), builds it at once, keys the slot by
// its program (0 when empty) and writes the patch's blended flag (the last write counts).
void qzgraphics_AssignShader(qzxglpatch& patch, int slot, qzxglshader* shader, uint8_t blended);

// Colour pass 1 first, then colour pass 0, each with its own shader object from makeColour (so each holds its own
// copy of the captured data), then the depth pass with depth, or the depth slot left as it was when depth is null.
void qzgraphics_AssignNodeShaders(qzxglpatch& patch, const qzfunction<qzxglshader*()>& makeColour, qzxglshader* depth,
                                  uint8_t blended);

// Each patch of the node's geometries, for a node setting its shaders up; a bare geometry (no mesh library scene)
// has no patches to draw.
void qzgraphics_ForEachPatch(qzgraphics& node, const qzfunction<void(qzxglpatch&)>& visit);

// The shaders of a geometry the program built (procedural nodes): each patch gets lads_standard for both colour
// passes, its callback writing the patch material's texture scaling with the node's values, and a depth shader.
void qzgraphics_SetUpGeometryShaders(qzgraphics* node, qzxglgeometry& geometry);
