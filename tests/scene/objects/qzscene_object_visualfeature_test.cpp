/*
 * Exercises the scene object that draws its patches with a shader of its own and a single texture.
 * A helper builds a one-patch geometry with mesh data and a material, and DrawInPass sends it
 * through DrawCustom on a recording renderer, returning what was bound during and after the call.
 * The cases cover which passes draw, which texture is chosen, what replaces a missing one, and
 * that removal and deletion give back the memory taken.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_state.h"
#include "scene/materials/qzscene_defaulttextures.h"
#include "scene/objects/qzscene_object_visualfeature.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One patch with mesh data to draw from, its material listing the given textures (index, name) in order.
struct featurepatch
{
    explicit featurepatch(std::initializer_list<std::pair<uint32_t, std::string>> textures)
    {
        geometry = qzscene_testing::MakeGeometry("feature", {qzvector3d{}});
        qzxglpatch& patch = geometry->patch_list[0];
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(qzxglmeshdata_AddPatch(patch, mesh_data, false));
        for (const auto& [index, textureName] : textures)
        {
            qztexture_ref ref = qzscene_testing::MakeTexture("visualfeature_" + textureName);
            // Kept in list order for comparing addresses, so bound[0] is the material's first
            // texture.
            bound.push_back(ref.Get());
            qz_qztexture_index_pair pair;
            pair.index = index;
            pair.SetTexture(ref);
            // Added straight to the list, which keeps the order and lets an index occur twice, as
            // 12 does in the first test.
            material.texture_list.PushBack(std::move(pair));
        }
        // The patch points at a member of this object, so a featurepatch must stay where it was
        // built.
        patch.material = &material;
    }

    qzxglpatch& Patch() { return geometry->patch_list[0]; }

    std::unique_ptr<qzxglgeometry> geometry;
    std::shared_ptr<qzxglmeshdata> mesh_data;
    qzxglmaterial material;
    std::vector<qztexture*> bound;
};

// Holds two views of the shader's texture set: its contents as the renderer saw them at the draw,
// and its count and key once DrawCustom has returned.
struct drawn
{
    int draws = 0;
    std::vector<std::pair<uint32_t, const void*>> textures; // the shader's set at the draw
    uint32_t bound_count = 0;                               // the shader's set after the call
    uint64_t cached_key = 0;
};

drawn DrawInPass(qzscene_object_visualfeature& feature, qzxglpatch& patch, int32_t passIndex)
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzrenderer_state ctx{qzstring_u8("global")};
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    qzxgltexture_set passTextures;
    // The address is made up and must not be dereferenced. If the grid took over the pass's
    // textures, it would show up in the recorded set.
    passTextures.Add(43, reinterpret_cast<qztexture*>(uintptr_t(0x1000))); // a shadow map the grid must not take
    feature.DrawCustom(&ctx, camera, feature.transform, &patch, passIndex, qzrenderer_pipelinestate{}, passTextures);
    drawn result;
    result.draws = renderer.CountCalls("gl_DrawSubMesh");
    // A refused pass records no draw, and back() on an empty vector is undefined.
    if (!renderer.draws.empty())
    {
        result.textures = renderer.draws.back().textures;
    }
    result.bound_count = feature.shader.GetTextureSet().GetCount();
    result.cached_key = feature.shader.GetTextureSet().GetCachedKey();
    return result;
}
} // namespace

TEST(qzscene_object_visualfeature, DrawsInTheViewPassesWithTheMaterialsFirstTextureAlone)
{
    const int32_t diffuse = 12;
    // Index 12 occurs twice, so the expected result tells the first match from the last.
    featurepatch grid({{diffuse, "first"}, {13, "normal"}, {diffuse, "second"}});

    struct passcase
    {
        int32_t pass;
        bool draws;
    };

    const passcase cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}};
    for (const passcase& c : cases)
    {
        SCOPED_TRACE(c.pass);
        // Built anew for each pass, so that its shader's texture set starts empty and a refused
        // pass can be seen to leave it so.
        qzscene_object_visualfeature feature(grid.geometry.get(), qzmatrix4d(), qzscene_object::kPartsBlended);
        ASSERT_EQ(feature.parts.GetCount(), 1u);
        EXPECT_TRUE(feature.HasCustomDraw());
        const drawn result = DrawInPass(feature, grid.Patch(), c.pass);
        if (!c.draws)
        {
            EXPECT_EQ(result.draws, 0);
            EXPECT_EQ(result.bound_count, 0u);
            continue;
        }
        EXPECT_EQ(result.draws, 1);
        using bound = std::vector<std::pair<uint32_t, const void*>>;
        // The texture is bound at index 0, not under the material's index 12, and neither the
        // normal map nor the pass's shadow map comes along.
        EXPECT_EQ(result.textures, (bound{{0u, grid.bound[0]}}));
        // The draw leaves the key uncomputed, so no key from earlier contents of the set is kept.
        EXPECT_EQ(result.cached_key, qzxgltexture_set::kKeyNotComputed);
    }
}

TEST(qzscene_object_visualfeature, PatchWithoutATextureDrawsWithTheWhiteDefault)
{
    featurepatch bare({});
    qzscene_object_visualfeature feature(bare.geometry.get(), qzmatrix4d(), qzscene_object::kPartsByPatch);
    const qztexture_ref white = qzscene_GetDefaultAmbientTexture();
    const drawn result = DrawInPass(feature, bare.Patch(), 0);
    EXPECT_EQ(result.draws, 1);
    using bound = std::vector<std::pair<uint32_t, const void*>>;
    // Comparing addresses works because the default is one shared texture: the draw uses the same
    // one that the getter returned.
    EXPECT_EQ(result.textures, (bound{{0u, white.Get()}}));
    featurepatch textured({{12, "own"}});
    // The fallback depends on the geometry the object was built with. This one's patch has a
    // texture, so no default is held, and asking about a foreign patch without a texture gives
    // null.
    qzscene_object_visualfeature plain(textured.geometry.get(), qzmatrix4d(), qzscene_object::kPartsByPatch);
    EXPECT_EQ(plain.GetPatchTexture(textured.Patch()), textured.bound[0]);
    EXPECT_EQ(plain.GetPatchTexture(bare.Patch()), nullptr) << "no default taken where every patch has its own";
}

TEST(qzscene_object_visualfeature, RemovedAndDeletedLastFirstTheyGiveBackEveryBlock)
{
    featurepatch grid({{12, "counted"}});
    qzscene scene(nullptr);
    int64_t before = 0;
    // The first round grows the scene's lists and ID pool, which keep their room.
    for (int round = 0; round < 2; ++round)
    {
        // Taken again each round, so the final comparison measures the second round alone.
        before = qzmemory_GetLiveBlocks();
        // Local to the round, so its own storage is released before the final count.
        std::vector<qzscene_object_visualfeature*> features;
        for (int i = 0; i < 3; ++i)
        {
            qzmatrix4d at;
            at.m[12] = 10.0 * i;
            features.push_back(
                new qzscene_object_visualfeature(grid.geometry.get(), at, qzscene_object::kPartsBlended));
            ASSERT_TRUE(scene.AddCustomObject(features.back()));
        }
        for (qzscene_object_visualfeature* feature : features)
        {
            // Removal takes the object out of the scene but does not delete it, unlike the
            // billboards made by AddBillboard. That is why its id can still be read on the next
            // line and the test deletes it below.
            scene.RemoveObject(feature->id);
            EXPECT_EQ(scene.FindObject(feature->id), nullptr);
        }
        while (!features.empty())
        {
            // Deletes in reverse order of creation, after all three have left the scene.
            delete features.back();
            features.pop_back();
        }
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}
