/*
 * Draws the scene's object entries for one pass, picking the lists by the bits of the pass mask.
 * DrawObjects goes through opaque lists first, then the decals, then the alpha-to-coverage list
 * and last the blended entries, which it merges into one list; DrawObjectsFadeout handles kinds 4
 * and 7 with a state of their own. Both send opaque lists through DrawKindList, which sorts and
 * draws one kind. The entries must already be in drawLists when these methods run, and pass 2
 * sorts them by a depth-pass key instead of the order used in the other passes.
 */
#include "renderer/qzrenderer.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/draw/qzscene_renderpatchlist.h"
#include "scene/qzscene.h"

namespace
{
// Looks up the kind's mask without a range check, so kindList must be from 0 to kKindLists - 1;
// the callers pass constants from their own loops.
bool HasKind(uint64_t passMask, int32_t kindList)
{
    return (passMask & qzscene_object::kKindMasks[kindList]) != 0;
}

constexpr int32_t kDecalList = 9; // blended list
constexpr int32_t kAtcList = 5;   // blended list

// Each kind list's drawing is framed by its own markers, so that a profiler can tell the ground from the objects.
constexpr const char* kKindListBegin[qzscene_object::kKindLists] = {
    "qzscene drawkindlist 0 begin", "qzscene drawkindlist 1 begin", "qzscene drawkindlist 2 begin",
    "qzscene drawkindlist 3 begin", "qzscene drawkindlist 4 begin", "qzscene drawkindlist 5 begin",
    "qzscene drawkindlist 6 begin", "qzscene drawkindlist 7 begin", "qzscene drawkindlist 8 begin",
    "qzscene drawkindlist 9 begin"};
constexpr const char* kKindListEnd[qzscene_object::kKindLists] = {
    "qzscene drawkindlist 0 end", "qzscene drawkindlist 1 end", "qzscene drawkindlist 2 end",
    "qzscene drawkindlist 3 end", "qzscene drawkindlist 4 end", "qzscene drawkindlist 5 end",
    "qzscene drawkindlist 6 end", "qzscene drawkindlist 7 end", "qzscene drawkindlist 8 end",
    "qzscene drawkindlist 9 end"};
} // namespace

void qzscene::DrawObjects(qzrenderer_state* ctx, qzcamera& camera, int32_t passIndex, uint64_t passMask,
                          const qzxgltexture_set& passTextures, bool opaque, bool blended, uint32_t photoSphereCount,
                          qzscene_drawlists& drawLists)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // The pass's markers name its mask, so they are only built, as a pair, while someone reads them.
    const bool debugOutput = qzscene_debugmarker::IsOutputOn();
    if (debugOutput)
    {
        qzscene_debugmarker text;
        text.Append("qzscene drawobjects begin (").AppendNumber(passMask).Append(")");
        qzscene_debugmarker::Begin(text.GetText());
    }
    if (opaque && (passMask & qzscene_passmask::kObjects) != 0)
    {
        // kObjects opens this block, but each list also needs a bit of its own kind mask; a list
        // without one is passed over.
        for (const int32_t kindList : {6, 3, 0})
        {
            if (HasKind(passMask, kindList))
            {
                DrawKindList(ctx, kindList, camera, passIndex, passTextures, drawLists, qzscene_drawstates::kOpaque);
            }
        }
        // Decals lie on other surfaces: the offset pulls them toward the camera. Neither the shadow map nor the
        // reflection shows them.
        qzscene_drawlist& decals = drawLists.kinds[kDecalList].blended;
        if ((passIndex == 0 || passIndex == 1 || passIndex == 4) && (passMask & qzscene_passmask::kDecals) != 0 &&
            decals.entries.count != 0)
        {
            qzscene_debugmarker::Begin("qzscene drawobjects decals begin");
            // The index is built afresh before the merge sort, as in DrawKindList. The lambda adds
            // the pass number, which CompareGroupShader needs and the sort does not supply.
            decals.BuildIndex();
            decals.MergeSort([passIndex](const qzscene_drawentry* left, const qzscene_drawentry* right)
                             { return qzscene_drawlist::CompareGroupShader(passIndex, left, right); });
            if (renderer != nullptr)
            {
                renderer->gl_PolygonOffsetEnable(ctx, -1.0f, 1.0f);
            }
            helper_RenderPatchList(ctx, decals, camera, passIndex, passTextures, qzscene_drawstates::kDecal);
            if (renderer != nullptr)
            {
                // The offset is renderer state, so it is taken back here; left on, it would shift
                // the blended objects drawn next.
                renderer->gl_PolygonOffsetDisable(ctx);
            }
            qzscene_debugmarker::End("qzscene drawobjects decals end");
        }
    }
    if (blended && (passMask & qzscene_passmask::kBlendedObjects) != 0)
    {
        qzscene_drawlist& atc = drawLists.kinds[kAtcList].blended;
        if ((passMask & qzscene_passmask::kAlphaToCoverage) != 0 && atc.entries.count != 0)
        {
            qzscene_debugmarker::Begin("qzscene drawobjects transparent atc begin");
            if (passIndex == 2)
            {
                atc.SortByDepthPassKey();
            }
            else
            {
                // Alpha to coverage does not depend on the draw order as blending does, so the
                // list can be grouped by shader instead of by distance.
                atc.SortByShader(passIndex);
            }
            helper_RenderPatchList(ctx, atc, camera, passIndex, passTextures, qzscene_drawstates::Atc(passIndex));
            qzscene_debugmarker::End("qzscene drawobjects transparent atc end");
        }
        // Blended objects of different kinds overlap each other, so they are drawn far to near as one list.
        qzscene_drawlist& merged = drawLists.merged;
        // The merged list lives in drawLists and is reused, so entries of an earlier call must go
        // first or they would be drawn again.
        merged.Clear();
        for (const int32_t kindList : {3, 6, 8})
        {
            if (HasKind(passMask, kindList))
            {
                for (const qzscene_drawentry& entry : drawLists.kinds[kindList].blended.entries)
                {
                    // Entries are copied, so the lists of the single kinds keep their contents.
                    merged.entries.PushBack(entry);
                }
            }
        }
        if (merged.entries.count != 0)
        {
            qzscene_debugmarker::Begin("qzscene drawobjects transparent begin");
            if (passIndex == 2)
            {
                merged.SortByDepthPassKey();
                helper_RenderPatchList(ctx, merged, camera, passIndex, passTextures, qzscene_drawstates::kBlendedDepth);
            }
            else
            {
                merged.SortByDepth();
                helper_RenderPatchList(ctx, merged, camera, passIndex, passTextures, qzscene_drawstates::kBlended);
                // The photo sphere's second pass must not cover them: their depth goes in after all.
                if (photoSphereCount > 0)
                {
                    if (renderer != nullptr)
                    {
                        // The second drawing is for depth only: colour is masked off, or the
                        // blended objects would be laid over the picture twice. The mask is
                        // restored right after, since it would also silence later draws.
                        renderer->gl_ColorMaskSet(ctx, false, false, false, false);
                    }
                    helper_RenderPatchList(ctx, merged, camera, passIndex, passTextures,
                                           qzscene_drawstates::kBlendedDepth);
                    if (renderer != nullptr)
                    {
                        renderer->gl_ColorMaskSet(ctx, true, true, true, true);
                    }
                }
            }
            qzscene_debugmarker::End("qzscene drawobjects transparent end");
        }
    }
    // Tests the value read at the start, so the two markers stay paired even if output is switched
    // on or off meanwhile.
    if (debugOutput)
    {
        qzscene_debugmarker::End("qzscene drawobjects end");
    }
}

// Draws lists 4 and 7 through DrawKindList, with a state chosen by the pass number. The mask must
// have kObjects set and, for each list, a bit of that kind as well.
void qzscene::DrawObjectsFadeout(qzrenderer_state* ctx, qzcamera& camera, int32_t passIndex, uint64_t passMask,
                                 const qzxgltexture_set& passTextures, qzscene_drawlists& drawLists)
{
    if ((passMask & qzscene_passmask::kObjects) == 0)
    {
        return;
    }
    // The shaders fade these out toward qz_object_fadeout; blending shows the fade.
    qzscene_debugmarker::Begin("qzscene drawobjects fadeout begin");
    for (const int32_t kindList : {4, 7})
    {
        if (HasKind(passMask, kindList))
        {
            DrawKindList(ctx, kindList, camera, passIndex, passTextures, drawLists,
                         qzscene_drawstates::Fadeout(passIndex));
        }
    }
    qzscene_debugmarker::End("qzscene drawobjects fadeout end");
}

void qzscene::DrawKindList(qzrenderer_state* ctx, int32_t kindList, qzcamera& camera, int32_t passIndex,
                           const qzxgltexture_set& passTextures, qzscene_drawlists& drawLists,
                           const qzrenderer_pipelinestate& drawState)
{
    // kindList indexes both the lists and the marker names, so a number out of range is turned
    // away before either is touched.
    if (kindList < 0 || kindList >= qzscene_object::kKindLists)
    {
        return;
    }
    // Only the opaque half of the kind is drawn here; DrawObjects takes care of the blended lists
    // it uses.
    qzscene_drawlist& list = drawLists.kinds[kindList].opaque;
    if (list.entries.count == 0)
    {
        return;
    }
    if (passIndex == 2)
    {
        list.SortByDepthPassKey();
    }
    else
    {
        // Opaque objects need no order; the stable comparison keeps culling order and puts the own model last.
        list.BuildIndex();
        list.MergeSort(qzscene_drawlist::CompareOwnModel);
    }
    qzscene_debugmarker::Begin(kKindListBegin[kindList]);
    helper_RenderPatchList(ctx, list, camera, passIndex, passTextures, drawState);
    qzscene_debugmarker::End(kKindListEnd[kindList]);
}
