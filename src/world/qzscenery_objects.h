#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class qzxglscene;

// Helpers of the scenery loader's step that turns the geometry groups into scene objects and collision input.
// Loading thread.

// Decal draw priority from a name: the digit ten characters after the first "__priority" (0 when that character
// is no digit or there is none); a name ending in "__priority" is logged as malformed. 0 without "__priority".
int32_t qzscenery_GetDecalPriority(const qzstring_u8& name);

// The ten texture files of a "ground_general" material, in the order of their texture indices 12, 2, 3 ... 10:
// base1 is the diffuse texture's file name without its last 10 characters ("field_color.ttx" gives "field"), base2
// the second diffuse texture's without its last 21 ("field_material00_color.ttx" gives "field"); a name no longer
// than its cut gives an empty base.
struct qzscenery_groundtextures
{
    static constexpr int kCount = 10;
    static const uint32_t kIndices[kCount];
    static const bool kOptionSetA[kCount]; // the first two are made for the one ground; the detail ones repeat

    qzstring_u8 names[kCount];
};

qzscenery_groundtextures qzscenery_GetGroundTextures(const qzstring_u8& diffuseName, const qzstring_u8& diffuse1Name);

// Shares the mesh data of every patch of every geometry of the group, so that the renderer keeps one buffer per
// vertex layout; canShare is the scene's answer to qzscenery_scene::CanSharePatchMeshes. Returns the number of
// patches handed over.
uint64_t qzxglscene_ShareAllPatchMeshData(qzxglscene& group, bool canShare);
