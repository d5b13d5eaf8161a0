#pragma once
#include <cstdint>

class qzcamera;
class qzrenderer_state;
class qzscene_drawlist;
class qzxgltexture_set;
struct qzrenderer_pipelinestate;

// Draws the entries of a sorted draw list in the order of its index with the caller's draw state, for one pass
// index (0 to 4; others draw nothing). Per entry: the object may refuse (PrepareDraw) or draw itself (DrawCustom);
// otherwise the patch's shader of the pass index draws it with up to 16 textures, the material's it samples then
// the pass set's, with a camera-relative model-view. The shader's own blend state counts in the view passes
// (0, 1) only; its cull mode always. Entries without a shader are skipped. Render thread; the current renderer
// draws (without one only the objects' own steps run).
void helper_RenderPatchList(qzrenderer_state* ctx, qzscene_drawlist& list, qzcamera& camera, int32_t passIndex,
                            const qzxgltexture_set& passTextures, const qzrenderer_pipelinestate& drawState);
