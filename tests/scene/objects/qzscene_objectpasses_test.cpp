/*
 * Checks which queued entries the object passes draw, in what order, and with which pipeline
 * states, textures, modelviews and debug markers. Most tests build a passes fixture, queue entries
 * by hand with Add and run DrawAll, which calls the scene's opaque, fading and blended draws in
 * turn. A recording renderer keeps what reaches it, and Drawn turns its draws back into names.
 * Each entry's shaders carry the name given to Add, so the list of shader names is the draw order.
 * The fixture's renderer is the current one only while the fixture lives.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/draw/qzscene_renderpatchlist.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using qzscene_testing::programshader;

// An object whose entries the passes draw: it may refuse its draws, draw itself (recording what it was given)
// or stand for the own model.
class drawprobe : public qzscene_testing::probeobject
{
public:
    explicit drawprobe(const qzstring_u8& objectName)
        : probeobject(nullptr)
    {
        name = objectName;
    }

    bool IsOwnModel() const override { return own_model; }

    bool PrepareDraw(qzrenderer_state*, qzxglpatch*, const qzcamera&, int32_t) override { return accept; }

    bool HasCustomDraw() const override { return custom; }

    void DrawCustom(qzrenderer_state* ctx, const qzcamera&, const qzmatrix4d& entryTransform, qzxglpatch*,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override
    {
        // Copied at the moment of the call, because the context is shared by the whole pass and a
        // later entry can replace its modelview.
        custom_modelviews.push_back(ctx->modelview);
        custom_transforms.push_back(entryTransform);
        custom_passes.push_back(passIndex);
        custom_states.push_back(drawState);
        // Only the address is kept. It tells which set was handed over, and it means something
        // only while that set lives.
        custom_textures.push_back(&passTextures);
    }

    // The defaults give an ordinary entry: accepted, drawn by the renderer and not the own model.
    // Tests change the flags after Add, which works because the overrides read them at call time.
    bool own_model = false;
    bool accept = true;
    bool custom = false;
    std::vector<qzmatrix4d> custom_modelviews; // the context's at DrawCustom
    std::vector<qzmatrix4d> custom_transforms;
    std::vector<int32_t> custom_passes;
    std::vector<qzrenderer_pipelinestate> custom_states;
    std::vector<const qzxgltexture_set*> custom_textures;
};

// A patch with mesh data and a shader of one name in every pass slot, and the object it belongs to.
struct item
{
    qzxglpatch patch = qzscene_testing::MakePatch();
    std::shared_ptr<qzxglmeshdata> mesh_data;
    // Held by pointer because a drawprobe needs its name at construction, and Add learns the name
    // only after the item exists.
    std::unique_ptr<drawprobe> object;
};

// Makes a shader whose description lists the given texture indices as sampled in the fragment
// stage. With an empty list it samples nothing, which is enough for tests that look only at order
// or states. The caller takes the raw pointer and puts it into a patch slot.
qzxglshader* MakeShader(const std::string& shaderName, std::initializer_list<uint32_t> sampled)
{
    auto* shader = new programshader(shaderName.c_str(), {}, {});
    qzxglshader_description description;
    for (uint32_t index : sampled)
    {
        description.AddTexture(index, qzxglshader_description::kStageFragment);
    }
    shader->SetDescription(description);
    return shader;
}

// Compares byte by byte, padding included, so a field added to the state later is covered without
// a change here. Both sides should start from a copied state constant and then have single fields
// changed, as the tests do.
bool SameState(const qzrenderer_pipelinestate& a, const qzrenderer_pipelinestate& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The main draw lists of one view, filled by hand, drawn through the recording renderer with a camera at the
// origin looking along +x.
struct passes
{
    passes()
    {
        // Made current before the lists are set up and before any mesh data is added, and
        // withdrawn in the destructor body, which runs before the members are destroyed.
        qzrenderer::SetCurrent(&renderer);
        lists.Init();
    }

    ~passes() { qzrenderer::SetCurrent(nullptr); }

    // A new object with one entry in the kind's opaque or blended list; its shaders are all named shaderName.
    item& Add(int32_t kindList, bool blended, const std::string& shaderName, double depth = 0.0,
              std::initializer_list<uint32_t> sampled = {})
    {
        // Each item is allocated on its own because the draw lists keep pointers to its patch and
        // object. Growth of the vector then moves only the pointers, and references returned by
        // earlier Add calls stay valid.
        items.push_back(std::make_unique<item>());
        item& added = *items.back();
        // Every slot gets a shader of its own, so the entry can be drawn under any pass index and
        // a test may change or remove one slot alone.
        for (int slot = 0; slot < qzxglpatch::kShaderSlots; ++slot)
        {
            added.patch.shaders[slot] = MakeShader(shaderName, sampled);
        }
        EXPECT_TRUE(qzxglmeshdata_AddPatch(added.patch, added.mesh_data, false));
        added.object =
            std::make_unique<drawprobe>(qzstring_u8::ConstructFromChars(shaderName.size(), shaderName.c_str()));
        // The entry starts with the object's own transform. A test that needs another one
        // overwrites it in the list afterwards.
        lists.AddDrawEntry(kindList, blended ? 1 : 0, added.object.get(), added.object->transform, depth, &added.patch,
                           added.patch.shader_ids, 0);
        return added;
    }

    // Every entry of lists 0 to 9, opaque "o<k>" and blended "b<k>".
    void AddEveryList()
    {
        // Queues two entries per kind, also in lists that no pass draws, so an entry taken from a
        // wrong list shows up in the result. The names hold a single digit, and the state test
        // reads the kind from their second character.
        for (int32_t kind = 0; kind < qzscene_object::kKindLists; ++kind)
        {
            Add(kind, false, "o" + std::to_string(kind));
            Add(kind, true, "b" + std::to_string(kind));
        }
    }

    // The main pass's order: opaque objects, fading objects, blended objects.
    void DrawAll(int32_t passIndex, uint64_t mask = qzscene_passmask::kMainView, uint32_t photoSpheres = 0)
    {
        // The two flags select the opaque and the blended part, so the first call draws opaque
        // lists only and the last one blended lists only. The fading objects go between them
        // through their own method, which takes neither flags nor a photo sphere count.
        scene.DrawObjects(&ctx, camera, passIndex, mask, pass_textures, true, false, photoSpheres, lists);
        scene.DrawObjectsFadeout(&ctx, camera, passIndex, mask, pass_textures, lists);
        scene.DrawObjects(&ctx, camera, passIndex, mask, pass_textures, false, true, photoSpheres, lists);
    }

    // Gives the names in the order of the draws. Refused entries and custom drawers leave no
    // record and therefore no name.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> names;
        for (const qztest_nullrenderer::draw_record& draw : renderer.draws)
        {
            names.push_back(draw.shader_name);
        }
        return names;
    }

    qztest_recordingrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{nullptr};
    qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    qzxgltexture_set pass_textures;
    qzscene_drawlists lists;
    std::vector<std::unique_ptr<item>> items;
};

// Returns the number of calls when nothing matches, not -1. A missing call then sorts after every
// real one, so tests compare the last expected index with the size to prove that it was found.
int32_t IndexOfCall(const std::vector<std::string>& calls, const std::string& call, int32_t from = 0)
{
    for (int32_t i = from; i < int32_t(calls.size()); ++i)
    {
        if (calls[size_t(i)] == call)
        {
            return i;
        }
    }
    return int32_t(calls.size());
}
} // namespace

// Queues all twenty entries and expects ten in the view passes and nine in passes 2 and 3, where
// b9 is missing. Opaque lists come in the order 6, 3, 0, then the decals, the fading lists 4 and
// 7, list 5, and last the merged lists 3, 6 and 8. Entries such as o1 or b0 must not appear at
// all.
TEST(qzscene, ObjectPassesDrawExactlyTheirListsWithTheirStates)
{
    // Per pass index: the entries drawn in order; decals stay out of the depth and reflection maps.
    const std::vector<std::string> views = {"o6", "o3", "o0", "b9", "o4", "o7", "b5", "b3", "b6", "b8"};
    const std::vector<std::string> maps = {"o6", "o3", "o0", "o4", "o7", "b5", "b3", "b6", "b8"};
    for (int32_t passIndex = 0; passIndex < qzxglpatch::kShaderSlots; ++passIndex)
    {
        SCOPED_TRACE(passIndex);
        passes p;
        p.AddEveryList();
        p.DrawAll(passIndex);
        std::vector<std::string> drawn = p.Drawn();
        // The size check keeps end() - 3 inside the vector when too few entries were drawn. In
        // that case the comparison below reports the difference instead of the sort running out of
        // range.
        if (passIndex == 2 && drawn.size() == maps.size())
        {
            // The depth pass sorts the merged list by shader key alone; equal keys come in any order.
            std::sort(drawn.end() - 3, drawn.end());
        }
        EXPECT_EQ(drawn, passIndex == 2 || passIndex == 3 ? maps : views);
        // One state per draw in the same order, which is what lets the loop pair them by index.
        // The check is fatal because the loop would otherwise read past the shorter vector.
        ASSERT_EQ(p.renderer.draw_states.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            SCOPED_TRACE(drawn[i]);
            const char kind = drawn[i][1];
            qzrenderer_pipelinestate expected = qzscene_drawstates::kOpaque;
            // The special cases come first: b9 and b5 also start with 'b' and would otherwise be
            // taken for plain blended entries by the last branch.
            if (drawn[i] == "b9")
            {
                expected = qzscene_drawstates::kDecal;
            }
            else if (kind == '4' || kind == '7')
            {
                expected = qzscene_drawstates::Fadeout(passIndex);
            }
            else if (kind == '5')
            {
                expected = qzscene_drawstates::Atc(passIndex);
            }
            else if (drawn[i][0] == 'b')
            {
                expected = passIndex == 2 ? qzscene_drawstates::kBlendedDepth : qzscene_drawstates::kBlended;
            }
            expected.cull_mode = 2; // the test shaders' own
            EXPECT_TRUE(SameState(p.renderer.draw_states[i], expected));
        }
    }
}

// An entry needs both the bit of its list and the bit of its group. The kind bits alone draw
// nothing. The decal b9 goes with kObjects although it sits in a blended list, while b5 goes with
// kBlendedObjects. With only kind bits 0x01 and 0x08 the lists 0 and 3 remain, and the fading list
// 4 is still drawn while 7 is not.
TEST(qzscene, ObjectPassesFollowTheMaskBits)
{
    struct mask_case
    {
        uint64_t mask;
        std::vector<std::string> drawn;
    };

    const uint64_t lists = qzscene_passmask::kKindLists;
    const mask_case cases[] = {
        {lists, {}},
        {lists | qzscene_passmask::kObjects, {"o6", "o3", "o0", "b9", "o4", "o7"}},
        {lists | qzscene_passmask::kBlendedObjects, {"b5", "b3", "b6", "b8"}},
        {qzscene_passmask::kObjects | qzscene_passmask::kBlendedObjects | 0x01 | 0x08, {"o3", "o0", "o4", "b3"}},
        {qzscene_passmask::kMainView & ~(qzscene_passmask::kDecals | qzscene_passmask::kAlphaToCoverage),
         {"o6", "o3", "o0", "o4", "o7", "b3", "b6", "b8"}},
    };
    for (const mask_case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        passes p;
        p.AddEveryList();
        p.DrawAll(0, c.mask);
        EXPECT_EQ(p.Drawn(), c.drawn);
    }
}

TEST(qzscene, DecalsAreDrawnWithPolygonOffsetSwitchedOffAfter)
{
    passes p;
    p.Add(9, true, "decal");
    p.DrawAll(0);
    // A single pair means the offset is set once for the decal pass. The calls below then prove
    // that it encloses the draw.
    EXPECT_EQ(p.renderer.polygon_offsets, (std::vector<std::pair<float, float>>{{-1.0f, 1.0f}}));
    const std::vector<std::string> calls = p.renderer.GetCalls();
    const int32_t on = IndexOfCall(calls, "gl_PolygonOffsetEnable");
    const int32_t draw = IndexOfCall(calls, "gl_DrawSubMesh");
    const int32_t off = IndexOfCall(calls, "gl_PolygonOffsetDisable");
    EXPECT_LT(on, draw);
    EXPECT_LT(draw, off);
    // Without this a missing disable call would pass the check above, since IndexOfCall returns
    // the size for it.
    EXPECT_LT(off, int32_t(calls.size()));
}

// The group outranks the key: g2k1 has the lowest key but comes last because its group is 2.
// Within group 1, key 4 comes before key 9, against the order in which they were queued.
TEST(qzscene, DecalsSortByGroupThenShaderKey)
{
    passes p;
    const int32_t groups[] = {2, 1, 1};
    const uint32_t keys[] = {1, 9, 4};
    const char* names[] = {"g2k1", "g1k9", "g1k4"};
    for (int i = 0; i < 3; ++i)
    {
        item& added = p.Add(9, true, names[i]);
        // Written after the entry was queued, so the expected order depends on the sort seeing the
        // patch's current keys when it draws.
        added.patch.shader_ids[0] = keys[i];
        // Index i fits because only decals are queued here, one per turn, so the i-th entry of the
        // list is the one just added.
        p.lists.kinds[9].blended.entries.data[i].sort_group = groups[i];
    }
    p.DrawAll(0);
    EXPECT_EQ(p.Drawn(), (std::vector<std::string>{"g1k4", "g1k9", "g2k1"}));
}

// Lists 3, 6 and 8 are merged and sorted as one: depths 10, 10, 7, 5, 1. Both entries at depth 10
// keep the order of their lists, so k3d10 precedes k6d10. An unstable sort could swap such ties
// from frame to frame.
TEST(qzscene, MergedBlendedListIsDrawnFarToNearWithTiesInListOrder)
{
    passes p;
    p.Add(3, true, "k3d5", 5.0);
    p.Add(3, true, "k3d10", 10.0);
    p.Add(6, true, "k6d10", 10.0);
    p.Add(6, true, "k6d1", 1.0);
    p.Add(8, true, "k8d7", 7.0);
    p.DrawAll(0);
    EXPECT_EQ(p.Drawn(), (std::vector<std::string>{"k3d10", "k6d10", "k8d7", "k3d5", "k6d1"}));
    // With no photo spheres there is no depth-only repeat, so the colour mask is never touched.
    EXPECT_TRUE(p.renderer.color_masks.empty());
}

// A photo sphere count above zero draws the blended list twice in the same far to near order:
// first with colour and kBlended, then with colour writes off and kBlendedDepth. The mask must end
// as all true, or later draws would lose their colour.
TEST(qzscene, PhotoSpheresGetADepthOnlyRepeatOfTheBlendedList)
{
    passes p;
    p.Add(3, true, "near", 1.0);
    p.Add(8, true, "far", 9.0);
    p.DrawAll(0, qzscene_passmask::kMainView, 1);
    EXPECT_EQ(p.Drawn(), (std::vector<std::string>{"far", "near", "far", "near"}));
    EXPECT_EQ(p.renderer.color_masks,
              (std::vector<std::array<bool, 4>>{{false, false, false, false}, {true, true, true, true}}));
    ASSERT_EQ(p.renderer.draw_states.size(), 4u);
    EXPECT_TRUE(SameState(p.renderer.draw_states[1], qzscene_drawstates::kBlended));
    EXPECT_TRUE(SameState(p.renderer.draw_states[2], qzscene_drawstates::kBlendedDepth));
    const std::vector<std::string> calls = p.renderer.GetCalls();
    const int32_t off = IndexOfCall(calls, "gl_ColorMaskSet");
    // Searching from off + 1 finds the call that switches colour back on. If either call is
    // missing the range ends at the size at most, so the loop stays in bounds.
    const int32_t on = IndexOfCall(calls, "gl_ColorMaskSet", off + 1);
    int32_t drawsWhileOff = 0;
    for (int32_t i = off; i < on; ++i)
    {
        drawsWhileOff += calls[size_t(i)] == "gl_DrawSubMesh" ? 1 : 0;
    }
    EXPECT_EQ(drawsWhileOff, 2);
}

// The own model is queued first with key 30. In pass 0 list order would draw it first, so its last
// place there comes from the own model rule. In pass 2 the keys 10, 20, 30 give the same sequence,
// because 30 is also the highest key.
TEST(qzscene, OpaqueListsSortByDepthKeyInTheDepthPassAndPutTheOwnModelLast)
{
    for (int32_t passIndex : {0, 2})
    {
        SCOPED_TRACE(passIndex);
        passes p;
        const uint32_t keys[] = {30, 10, 20};
        const char* names[] = {"own30", "k10", "k20"};
        for (int i = 0; i < 3; ++i)
        {
            item& added = p.Add(0, false, names[i]);
            // Slot 2 holds the key the depth pass sorts by.
            added.patch.shader_ids[2] = keys[i];
            added.object->own_model = i == 0;
        }
        p.DrawAll(passIndex);
        EXPECT_EQ(p.Drawn(), passIndex == 2 ? (std::vector<std::string>{"k10", "k20", "own30"})
                                            : (std::vector<std::string>{"k10", "k20", "own30"}));
    }
    // Without an own model the view passes keep culling order.
    passes p;
    for (const char* name : {"c", "a", "b"})
    {
        p.Add(0, false, name);
    }
    // The names are deliberately not alphabetical and the order must come back as c, a, b, which
    // shows that nothing sorts them.
    p.DrawAll(0);
    EXPECT_EQ(p.Drawn(), (std::vector<std::string>{"c", "a", "b"}));
}

// Passes 0 and 1 take the shader's six blend bytes in place of the list's blend state. The other
// passes keep the blend of kOpaque, since they do not produce the view's colours. The shader's
// cull mode applies in every pass, so both sides of a surface are treated alike in the maps and in
// the views.
TEST(helper_RenderPatchList, TakesTheShadersBlendOnlyInViewPassesAndItsCullModeAlways)
{
    for (int32_t passIndex = 0; passIndex < qzxglpatch::kShaderSlots; ++passIndex)
    {
        SCOPED_TRACE(passIndex);
        passes p;
        item& added = p.Add(0, false, "own_blend");
        // All slots are changed, because each pass index draws with the shader of its own slot.
        for (qzxglshader* shader : added.patch.shaders)
        {
            shader->blend_override = 1;
            const uint8_t blend[6] = {1, 1, 2, 3, 5, 6};
            std::memcpy(shader->blend_state, blend, sizeof(blend));
            shader->cull_mode = 1;
        }
        p.DrawAll(passIndex);
        ASSERT_EQ(p.renderer.draw_states.size(), 1u);
        const qzrenderer_pipelinestate& state = p.renderer.draw_states[0];
        qzrenderer_pipelinestate expected = qzscene_drawstates::kOpaque;
        if (passIndex < 2)
        {
            expected.blend = qzrenderer_blendstate{1, 1, 2, 3, 5, 6};
        }
        expected.cull_mode = 1;
        EXPECT_TRUE(SameState(state, expected));
    }
}

// Textures are bound by ascending index, and those sharing an index keep the material's order,
// with the pass texture after them. The pass set comes in as a whole once the shader samples the
// map array: index 42 is bound although this shader does not list it. Index 20 is in the material
// but not sampled, so it is left out.
TEST(helper_RenderPatchList, BindsSampledMaterialTexturesThenThePassSetInIndexOrder)
{
    const uint32_t diffuse = 12;
    const uint32_t normal = 13;
    const uint32_t mapArray = 43;
    passes p;
    qzxglmaterial material;
    std::vector<qztexture*> textures;
    const auto addTexture = [&](uint32_t index, const std::string& textureName)
    {
        qztexture_ref ref = qzscene_testing::MakeTexture("objectpasses_" + textureName);
        // Kept in the order of the addTexture calls, so textures[0] is "n", [1] is "a", [2] is "m"
        // and [3] is "b".
        textures.push_back(ref.Get());
        qz_qztexture_index_pair pair;
        pair.index = index;
        pair.SetTexture(ref);
        material.texture_list.PushBack(std::move(pair));
    };
    addTexture(normal, "n");
    addTexture(diffuse, "a");
    addTexture(mapArray, "m");
    addTexture(diffuse, "b");
    addTexture(20, "unsampled");
    // Made-up addresses that serve only as identities in the comparison. They must never be
    // dereferenced.
    qztexture* passArray = reinterpret_cast<qztexture*>(uintptr_t(0x1000));
    qztexture* passMap = reinterpret_cast<qztexture*>(uintptr_t(0x2000));
    p.pass_textures.Add(mapArray, passArray);
    p.pass_textures.Add(42, passMap);

    item& withMaps = p.Add(0, false, "with_maps", 0.0, {diffuse, normal, mapArray});
    withMaps.patch.material = &material;
    item& withoutMaps = p.Add(3, false, "without_maps", 0.0, {diffuse});
    withoutMaps.patch.material = &material;
    p.DrawAll(0);
    // List 3 is drawn before list 0, so the entry queued second is draws[0] here. The fatal check
    // guards the indexing below.
    ASSERT_EQ(p.Drawn(), (std::vector<std::string>{"without_maps", "with_maps"}));
    using bound = std::vector<std::pair<uint32_t, const void*>>;
    // This shader does not sample the map array, so none of the pass textures are added.
    EXPECT_EQ(p.renderer.draws[0].textures, (bound{{diffuse, textures[1]}, {diffuse, textures[3]}}));
    EXPECT_EQ(p.renderer.draws[1].textures, (bound{{diffuse, textures[1]},
                                                   {diffuse, textures[3]},
                                                   {normal, textures[0]},
                                                   {42, passMap},
                                                   {mapArray, textures[2]},
                                                   {mapArray, passArray}}));
}

// The renderer binds by position: a sampled map the material lacks gets an empty entry, so the shadow map and its
// lookup stay on their own units.
TEST(helper_RenderPatchList, MissingMapsKeepThePassTexturesOnTheirUnits)
{
    const uint32_t diffuse = 12;
    const uint32_t normal = 13;
    const uint32_t mapArray = 43;
    const uint32_t lookup = 44;
    passes p;
    qzxglmaterial material;
    qztexture_ref colour = qzscene_testing::MakeTexture("objectpasses_only_colour");
    const qztexture* colourTexture = colour.Get();
    qz_qztexture_index_pair pair;
    pair.index = diffuse;
    pair.SetTexture(colour);
    material.texture_list.PushBack(std::move(pair));
    qztexture* passArray = reinterpret_cast<qztexture*>(uintptr_t(0x1000));
    qztexture* passLookup = reinterpret_cast<qztexture*>(uintptr_t(0x2000));
    p.pass_textures.Add(mapArray, passArray);
    p.pass_textures.Add(lookup, passLookup);

    // Samples four indices while the material has only the first. The normal map must leave an
    // empty entry at position 1, so that the array stays at 2 and the lookup at 3.
    item& surface = p.Add(0, false, "surface", 0.0, {diffuse, normal, mapArray, lookup});
    surface.patch.material = &material;
    item& unshadowed = p.Add(3, false, "unshadowed", 0.0, {diffuse, normal});
    unshadowed.patch.material = &material;
    p.DrawAll(0);
    ASSERT_EQ(p.renderer.draws.size(), 2u);
    using bound = std::vector<std::pair<uint32_t, const void*>>;
    for (const auto& draw : p.renderer.draws)
    {
        if (draw.shader_name == "surface")
        {
            EXPECT_EQ(
                draw.textures,
                (bound{{diffuse, colourTexture}, {normal, nullptr}, {mapArray, passArray}, {lookup, passLookup}}));
        }
        else
        {
            // Without the shadow map nothing is added: the set stays as the material gives it.
            EXPECT_EQ(draw.textures, (bound{{diffuse, colourTexture}}));
        }
    }
}

// Seventeen textures share the one sampled index 12. The first sixteen are bound in material
// order, and the last one, textures[16], is dropped.
TEST(helper_RenderPatchList, DropsTexturesBeyondTheSixteenth)
{
    passes p;
    qzxglmaterial material;
    std::vector<qztexture*> textures;
    for (int i = 0; i < 17; ++i)
    {
        qztexture_ref ref = qzscene_testing::MakeTexture("objectpasses_many_" + std::to_string(i));
        textures.push_back(ref.Get());
        qz_qztexture_index_pair pair;
        pair.index = 12;
        pair.SetTexture(ref);
        material.texture_list.PushBack(std::move(pair));
    }
    item& added = p.Add(0, false, "many", 0.0, {12});
    added.patch.material = &material;
    p.DrawAll(0);
    ASSERT_EQ(p.renderer.draws.size(), 1u);
    const auto& bound = p.renderer.draws[0].textures;
    ASSERT_EQ(bound.size(), 16u);
    for (size_t i = 0; i < bound.size(); ++i)
    {
        EXPECT_EQ(bound[i].second, textures[i]);
    }
}

TEST(helper_RenderPatchList, SkipsRefusedEntriesAndPatchesWithoutAShaderSilently)
{
    passes p;
    p.Add(0, false, "first");
    p.Add(0, false, "refused").object->accept = false;
    item& noShader = p.Add(0, false, "no_shader");
    // The slot holds a raw pointer, so the shader is deleted before the slot is cleared. Slot 1 is
    // the one that pass index 1 draws with.
    delete noShader.patch.shaders[1];
    noShader.patch.shaders[1] = nullptr;
    p.Add(0, false, "last");
    qztest_logcapture log;
    p.DrawAll(1);
    EXPECT_EQ(p.Drawn(), (std::vector<std::string>{"first", "last"}));
    // Two states for four entries: a skipped entry must not set a pipeline state either.
    EXPECT_EQ(p.renderer.draw_states.size(), 2u);
    EXPECT_EQ(log.GetText(), "");
    // The same entry draws in another pass index, where it has a shader.
    p.renderer.draws.clear();
    p.DrawAll(0);
    EXPECT_EQ(p.Drawn(), (std::vector<std::string>{"first", "no_shader", "last"}));
}

TEST(helper_RenderPatchList, HandsCustomDrawersAndPatchesCameraRelativeModelviews)
{
    passes p;
    p.camera = qztest_camera::Perspective(qzvector3d{1.0e7, -2.0e7 + 1.0, 40.0}, qzvector3d{0.0, 1.0, 0.0});
    qzmatrix4d transform;
    transform.m[12] = 1.0e7 + 3.0;
    transform.m[13] = -2.0e7;
    transform.m[14] = 50.0;
    item& custom = p.Add(0, false, "custom");
    custom.object->custom = true;
    item& plain = p.Add(0, false, "plain");
    for (qzscene_drawentry& entry : p.lists.kinds[0].opaque.entries)
    {
        // Replaces the transform that Add took from the object. The result therefore shows that
        // drawing uses the entry's transform and not the object's.
        entry.transform = transform;
    }
    p.DrawAll(0);
    const qzmatrix4d expected = qzscene::ComputeModelview(p.camera, transform);
    EXPECT_NEAR(expected.m[12], 3.0, 1e-6); // the camera looks along +y: x stays, the offset is small
    ASSERT_EQ(custom.object->custom_passes, std::vector<int32_t>{0});
    // Compared bit for bit, which holds only if the pass gets its modelview from the same
    // calculation as ComputeModelview.
    EXPECT_EQ(std::memcmp(custom.object->custom_modelviews[0].m, expected.m, sizeof(expected.m)), 0);
    EXPECT_EQ(std::memcmp(custom.object->custom_transforms[0].m, transform.m, sizeof(transform.m)), 0);
    EXPECT_TRUE(SameState(custom.object->custom_states[0], qzscene_drawstates::kOpaque));
    EXPECT_EQ(custom.object->custom_textures[0], &p.pass_textures);
    // The custom drawer draws itself: only the plain entry reaches the renderer, from its patch's range.
    ASSERT_EQ(p.Drawn(), std::vector<std::string>{"plain"});
    // Two states against one recorded draw: the custom entry accounts for the other one.
    EXPECT_EQ(p.renderer.draw_states.size(), 2u);
    const qztest_nullrenderer::draw_record& draw = p.renderer.draws[0];
    EXPECT_EQ(std::memcmp(draw.modelview.m, expected.m, sizeof(expected.m)), 0);
    EXPECT_EQ(draw.sub_mesh.mesh_data, plain.patch.mesh_data.get());
    EXPECT_EQ(draw.sub_mesh.count, 3u);
    EXPECT_EQ(draw.sub_mesh.first, 0u);
    EXPECT_EQ(draw.sub_mesh.base_vertex, 0);
}

// The markers of the kind list and the patch list are written in both cases. Those that carry the
// pass mask or an object's name appear only with debug output on.
TEST(qzscene, ObjectPassMarkersWithNamesOnlyWhileDebugOutputIsOn)
{
    for (const bool debugOutput : {false, true})
    {
        SCOPED_TRACE(debugOutput);
        passes p;
        p.renderer.debug_output = debugOutput;
        // The name starts with a character outside ASCII, which must come out as a single '?', and
        // is then made longer than a marker can hold.
        qzstring_u8 longName = qzstring_u8::ConstructFromString(qzstring::ConstructFromUtf16(1, u"\u00e9"));
        const std::string tail(80, 'a');
        longName.AppendChars(tail.size(), tail.c_str());
        p.Add(0, false, "shader").object->name = longName;
        // Called directly for the opaque part only, so markers of the fading and blended passes do
        // not mix in. The mask 0x401 is the 1025 in the expected text.
        p.scene.DrawObjects(&p.ctx, p.camera, 0, 0x401, p.pass_textures, true, false, 0, p.lists);
        // The fixed text and the '?' take 21 characters, which leaves 42 of the 80 letters and
        // cuts off the closing quote: 21 + 42 = 63.
        const std::string patchMarker = "render patch begin '?" + std::string(42, 'a');
        ASSERT_EQ(patchMarker.size(), qzscene_debugmarker::kMaxLength);
        const std::vector<std::string> expected =
            debugOutput ? std::vector<std::string>{"qzscene drawobjects begin (1025)",
                                                   "qzscene drawkindlist 0 begin",
                                                   "helper_RenderPatchList begin",
                                                   patchMarker,
                                                   "render patch end",
                                                   "helper_RenderPatchList end",
                                                   "qzscene drawkindlist 0 end",
                                                   "qzscene drawobjects end"}
                        : std::vector<std::string>{"qzscene drawkindlist 0 begin", "helper_RenderPatchList begin",
                                                   "helper_RenderPatchList end", "qzscene drawkindlist 0 end"};
        EXPECT_EQ(p.renderer.markers, expected);
    }
}

TEST(qzscene_debugmarker, NarrowsToAsciiAndCutsAt63Characters)
{
    qzscene_debugmarker empty;
    EXPECT_STREQ(empty.GetText(), "");
    qzscene_debugmarker numbers;
    numbers.AppendNumber(0).Append(" ").AppendNumber(UINT64_MAX);
    EXPECT_STREQ(numbers.GetText(), "0 18446744073709551615");
    qzscene_debugmarker bytes;
    // Byte 0x7f is still ASCII and stays, while 0x80 and 0xff each become '?'. A null text adds
    // nothing and does not end the chain.
    bytes.Append("a\x7f\x80\xff", 4).Append(nullptr);
    EXPECT_STREQ(bytes.GetText(), "a\x7f??");
    qzscene_debugmarker full;
    const std::string text(70, 'x');
    // The first text already fills the marker, so the second must be dropped without moving the
    // length past 63.
    full.Append(text.c_str()).Append("more");
    EXPECT_EQ(full.GetLength(), 63u);
    EXPECT_EQ(std::string(full.GetText()), std::string(63, 'x'));
}
