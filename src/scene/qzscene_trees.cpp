#include "scene/qzscene_trees.h"

#include "renderer/qzcamera.h"
#include "scene/qzscene_bounds.h"

bool qzscene_trees::CollectVisibleTiles(qzcamera& camera)
{
    visible_tiles.Clear();
    qzscene_bounds::RefreshFrustum(camera);
    for (uint64_t i = 0; i < tiles.count; ++i)
    {
        if (camera.frustum.IsSphereInside(tiles[i].centre, tiles[i].radius))
        {
            visible_tiles.PushBack(uint32_t(i));
        }
    }
    return visible_tiles.count != 0;
}

void qzscene_trees::Draw(qzrenderer_state*, const qzcamera&, int32_t, int32_t& tilesDrawn, uint32_t& plantsDrawn)
{
    // TODO: the tile draws join with the tree data textures, buffer and shaders; until they are built no scenery
    // has tiles, so nothing is left undrawn.
    tilesDrawn = 0;
    plantsDrawn = 0;
}
