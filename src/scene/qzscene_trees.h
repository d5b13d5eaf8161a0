#pragma once
#include "core/qzlist.h"
#include "core/qzvector3d.h"

#include <cstdint>

class qzcamera;
class qzrenderer_state;

// One square tile of the scenery's plants: their box, the sphere the passes cull by and where its plants start in
// the tree data.
struct qztree_tile
{
    qzvector3d box_min;
    qzvector3d box_max;
    qzvector3d centre; // the middle of the box
    qzvector3d up{0.0, 0.0, 1.0};
    double radius = 0.0; // m, half the box diagonal
    uint32_t plant_count = 0;
    int32_t first_tree_index = 0; // of its first plant in the tree data
};

// The scenery's trees as tiles that each pass culls and draws: the colour passes and the shadow depth pass ask
// which tiles their camera sees, then draw those. Owned by the scene; render thread.
class qzscene_trees
{
public:
    // Empties the visible-tile list, then appends every tile whose sphere lies in the camera's frustum (rebuilt
    // first when stale). True when any tile is visible.
    bool CollectVisibleTiles(qzcamera& camera);
    // Draws the visible tiles; pass 2 is the shadow depth pass, any other a colour pass. tilesDrawn and plantsDrawn
    // receive what was drawn.
    void Draw(qzrenderer_state* ctx, const qzcamera& camera, int32_t pass, int32_t& tilesDrawn, uint32_t& plantsDrawn);

    qzlist<qztree_tile> tiles;
    qzlist<uint32_t> visible_tiles; // indices into tiles, in tile order
};
