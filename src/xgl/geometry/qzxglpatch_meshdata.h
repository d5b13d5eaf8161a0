#pragma once
#include "core/memory/qzlist.h"
#include "xgl/geometry/qzxglpatch.h"

class qzrenderer;
class qzstring_u8;
class qzxglshader;
class qzrenderer_state;

// Passes over a geometry's patches that pack them into shared mesh data and make their renderer meshes. Loading
// thread for the sharing passes; the renderer's thread for CreateRendererMeshes.

// Gives every patch without mesh data a share of an earlier patch's of the same layout (the last such patch) or
// mesh data of its own, then optimises every patch's mesh data. A patch that cannot join stays without.
void qzxglpatch_ShareMeshData(qzlist<qzxglpatch>& patches, bool baseVertex);
// The same over patch pointers, joining the first earlier patch of the same layout. Null entries are skipped.
void qzxglpatch_SharePointerMeshData(qzlist<qzxglpatch*>& patches, bool baseVertex);

// For each patch: mesh data of its own when it has none (as the renderer draws: with a base vertex or not), the
// renderer mesh of its mesh data when that has none yet (whose source lists are then freed), and with freeSource
// but without dynamic the patch's own lists freed. Dynamic meshes keep their lists for later updates and are
// mapped persistently.
void qzxglpatch_CreateRendererMeshes(qzrenderer& renderer, void* handle, qzlist<qzxglpatch>& patches,
                                     const qzstring_u8& name, bool freeSource, bool dynamic, bool dynamicIndices);

// Draws the patch's range of its shared mesh data with the bound shader; a patch without mesh data or with a range
// outside it has nothing the renderer could draw.
void qzxglpatch_DrawRange(qzrenderer& renderer, qzrenderer_state* ctx, qzxglshader& shader, const qzxglpatch& patch);
