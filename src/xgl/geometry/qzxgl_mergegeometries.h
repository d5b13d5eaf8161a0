#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class qzxglgeometry;
class qzxglgeometry_base;
struct qzxgl_placedgeometry;

// Merging many small geometries into one before drawing starts, so that each material and vertex layout costs one
// draw. Patches join when they share the material, the vertex layout and the kind of indices (strip or list);
// qzxgl_MergePatches joins each such group. Loading thread; no lock.

// Merges the geometries of one visual node: each source's matrix is baked into it, the new geometry is named after
// the first source followed by "0", has the identity matrix and no collision mesh, and is appended to result and
// to sceneList; the sources are deleted from sceneList. Null, with nothing changed, when there is no source or
// memory ran out.
qzxglgeometry* qzxgl_MergeNodeGeometries(const qzlist<qzxglgeometry*>& sources, qzlist<qzxglgeometry*>& result,
                                         qzlist<qzxglgeometry_base*>& sceneList);

// Merges placed copies of geometries into one named name. Its matrix is the translation to the centre of the
// smallest sphere around the placements' translations, and each copy's vertices are scaled, then placed relative
// to that centre (which keeps far-off tiles precise in float vertices). Patches whose material has an alpha
// texture join only copies of the very same patch, so that different objects' alpha patches can still be drawn
// one by one. The collision meshes are appended likewise, scaled first; a source without one gets one built from
// its patches, and keeps it. A record's instance flag keeps its geometry: scratch is emptied and receives the
// geometries of the other records, each once; with an owner list they are deleted from it and the new geometry is
// appended to it, without one nothing is deleted and the caller takes the new geometry. Null when memory ran out.
qzxglgeometry* qzxgl_MergePlacedGeometries(const qzxgl_placedgeometry* placed, uint64_t count,
                                           qzlist<qzxglgeometry_base*>* owner, qzlist<qzxglgeometry_base*>& scratch,
                                           const qzstring_u8& name);
