/*
 * Passes the scenery's tree requests on to the tree renderer of the current scene.
 * ReplaceTreeRenderer must have made a renderer before FindPlantType or BuildTreeData can succeed;
 * without a scene or a renderer they return false.
 */
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstringhash.h"
#include "scene/objects/qzscene_trees.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"

// The tree renderer's side of the scenery bridge, kept apart from the other scenery requests.

bool qzscene_sceneryscene::ReplaceTreeRenderer(const qzstring& plantFolder)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return false;
    }
    // The old renderer goes first, because its pointer is overwritten next. The new one stays in
    // place even if its textures fail to load.
    DeleteTreeRenderer();
    scene->trees = new qzscene_trees();
    return scene->trees->LoadPlantTextures(qzstring_path::ConstructFromString(plantFolder));
}

bool qzscene_sceneryscene::FindPlantType(qzstringhash type, int32_t& firstVariation, int32_t& variationCount)
{
    const qzscene* scene = qzscene::GetCurrent();
    const qzplant_type* found =
        scene != nullptr && scene->trees != nullptr ? scene->trees->FindType(type.value) : nullptr;
    if (found == nullptr)
    {
        return false;
    }
    // The outputs are written only on success, so a caller's values survive a failed search.
    firstVariation = found->first_layer;
    variationCount = int32_t(found->sizes.count);
    return true;
}

bool qzscene_sceneryscene::BuildTreeData(const qzlist<qzscenery_plantinstance>& plants)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr || scene->trees == nullptr)
    {
        return false;
    }
    return scene->trees->BuildTreeData(plants) == 1;
}

void qzscene_sceneryscene::DeleteTreeRenderer()
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene != nullptr)
    {
        scene->DeleteTrees();
    }
}
