#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/objects/qzscene_trees.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The shadow depth pass on the recording renderer: what each split's pass culls, draws and leaves out.
namespace
{
// A caster of a fixed box that draws itself, logging its name, the pass index and the draw state it was given.
class caster : public qzscene_testing::boxprobe
{
public:
    caster(const char* casterName, uint64_t kindFlags, std::vector<std::string>& log)
        : boxprobe(qzvector3d{-1.0, -1.0, 0.0}, qzvector3d{1.0, 1.0, 2.0}, kindFlags)
        , m_Log(log)
    {
        name = qzstring_u8::ConstructFromCString(casterName);
    }

    bool IsOwnedByScene(int32_t) const override { return false; }

    bool HasCustomDraw() const override { return true; }

    void DrawCustom(qzrenderer_state*, const qzcamera&, const qzmatrix4d&, qzxglpatch*, int32_t passIndex,
                    const qzrenderer_pipelinestate& drawState, const qzxgltexture_set& passTextures) override
    {
        m_Log.push_back(std::string(name.GetData(), name.GetLength()));
        passes.push_back(passIndex);
        states.push_back(drawState);
        texture_counts.push_back(passTextures.GetCount());
    }

    std::vector<int32_t> passes;
    std::vector<qzrenderer_pipelinestate> states;
    std::vector<uint32_t> texture_counts;

private:
    std::vector<std::string>& m_Log;
};

qzscene_shadowsplit MakeSplit(int32_t index, double nearAt, double farAt)
{
    qzscene_shadowsplit split;
    split.index = index;
    split.near_distance = nearAt;
    split.far_distance = farAt;
    // Straight down over the origin, 100 m each way.
    split.light_camera = qztest_camera::Orthographic(qzvector3d{0.0, 0.0, 100.0}, qzvector3d{0.0, 0.0, -1.0},
                                                     qzvector3d{0.0, 1.0, 0.0}, 100.0, 100.0, 1.0, 300.0);
    split.draw_lists = std::make_shared<qzscene_drawlists>();
    split.draw_lists->Init();
    return split;
}

qztexture* StandInDepthTexture()
{
    return reinterpret_cast<qztexture*>(0x1000); // stands in; never read
}

// A scene whose shadow has a depth target and the given splits (ranges of 10 m each unless set), drawn through the
// recording renderer. The casters outlive the scene, which does not own them.
struct depthscene
{
    explicit depthscene(int32_t splitCount)
    {
        qzscene_testing::GiveDepthTarget(scene.shadow->framebuffer, StandInDepthTexture());
        for (int32_t i = 0; i < splitCount; ++i)
        {
            scene.shadow->splits.PushBack(MakeSplit(i, 10.0 * i, 10.0 * (i + 1)));
        }
        qzrenderer::SetCurrent(&renderer);
    }

    ~depthscene()
    {
        qzrenderer::SetCurrent(nullptr);
        for (const std::unique_ptr<caster>& object : casters)
        {
            scene.RemoveObject(object->id);
        }
    }

    caster& Add(const char* casterName, int32_t kindList, uint64_t kindFlags = 0)
    {
        casters.push_back(std::make_unique<caster>(
            casterName, kindFlags != 0 ? kindFlags : qzscene_object::kKindMasks[kindList], log));
        EXPECT_GE(scene.AddObject(kindList, casters.back().get()), 0);
        return *casters.back();
    }

    void Render(uint64_t flags = qzscene_passmask::kMainView, bool singleMap = false)
    {
        log.clear();
        scene.RenderDepthmap(scene.shadow, &ctx, camera, flags, singleMap, trees, 0);
    }

    int32_t CountPasses() const { return int32_t(renderer.render_passes.size()); }

    std::vector<std::string> log; // the casters' draws
    std::vector<std::unique_ptr<caster>> casters;
    qztest_recordingrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{nullptr};
    qzcamera camera = qztest_camera::Perspective(qzvector3d{0.0, -20.0, 10.0}, qzvector3d{0.0, 1.0, 0.0});
    qzscene_trees* trees = nullptr;
};

bool SameStateBytes(const qzrenderer_pipelinestate& a, const qzrenderer_pipelinestate& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

int32_t FirstIndexOf(const std::vector<std::string>& calls, const std::string& call)
{
    return int32_t(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

int32_t LastIndexOf(const std::vector<std::string>& calls, const std::string& call)
{
    return int32_t(calls.rend() - std::find(calls.rbegin(), calls.rend(), call)) - 1;
}
} // namespace

TEST(qzscene, DepthPassClearsASplitThatBecameEmptyOnceThenSkipsItUntilSomethingEnters)
{
    depthscene d(1);
    caster& model = d.Add("model", 6);

    const struct
    {
        bool enabled;
        int32_t passes; // begun by this frame
        bool drawn_empty;
    } frames[] = {{true, 1, false}, {false, 1, true}, {false, 0, true}, {false, 0, true}, {true, 1, false}};

    for (const auto& frame : frames)
    {
        const int32_t before = d.CountPasses();
        model.enabled = frame.enabled ? 1 : 0;
        d.Render();
        EXPECT_EQ(d.CountPasses() - before, frame.passes);
        EXPECT_EQ(d.scene.shadow->splits[0].drawn_empty, frame.drawn_empty);
        EXPECT_EQ(d.log.size(), frame.enabled ? 1u : 0u);
    }
    EXPECT_EQ(d.renderer.CountCalls("gl_RenderPassBegin"), d.renderer.CountCalls("gl_RenderPassEnd"));
}

// Each split renders into its own layer of the shadow target from its light camera: offset and no colour writes
// around all passes, the full clear, the pass names and, only while debug output is on, the split's marker.
TEST(qzscene, DepthPassRendersEverySplitIntoItsLayerWithOffsetAndNoColour)
{
    for (const bool debugOutput : {false, true})
    {
        SCOPED_TRACE(debugOutput);
        depthscene d(3);
        d.scene.shadow->splits[1].near_distance = 10.0;
        d.scene.shadow->splits[1].far_distance = 31.0;
        d.scene.shadow->splits[2].near_distance = 31.0;
        d.scene.shadow->splits[2].far_distance = 96.0;
        caster& model = d.Add("model", 6);
        d.renderer.debug_output = debugOutput;
        d.Render();

        ASSERT_EQ(d.renderer.render_passes.size(), 3u);
        for (int32_t i = 0; i < 3; ++i)
        {
            const auto& pass = d.renderer.render_passes[uint64_t(i)];
            EXPECT_EQ(pass.framebuffer, &d.scene.shadow->framebuffer);
            EXPECT_EQ(pass.layer, i);
            EXPECT_EQ(pass.name, "shadowmap" + std::to_string(i));
            EXPECT_EQ(pass.clears, (std::array<bool, 3>{true, true, true}));
            EXPECT_EQ(pass.clear_colour, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
        }
        // Drawn once a split with the depth shaders, without the colour passes' shadow textures.
        EXPECT_EQ(model.passes, (std::vector<int32_t>{2, 2, 2}));
        EXPECT_EQ(model.texture_counts, (std::vector<uint32_t>{0, 0, 0}));

        EXPECT_EQ(d.renderer.polygon_offsets, (std::vector<std::pair<float, float>>{{4.0f, -4.0f}}));
        EXPECT_EQ(d.renderer.color_masks,
                  (std::vector<std::array<bool, 4>>{{false, false, false, false}, {true, true, true, true}}));
        const std::vector<std::string> calls = d.renderer.GetCalls();
        EXPECT_LT(FirstIndexOf(calls, "gl_PolygonOffsetEnable"), FirstIndexOf(calls, "gl_RenderPassBegin"));
        EXPECT_LT(FirstIndexOf(calls, "gl_ColorMaskSet"), FirstIndexOf(calls, "gl_RenderPassBegin"));
        EXPECT_LT(LastIndexOf(calls, "gl_RenderPassEnd"), FirstIndexOf(calls, "gl_PolygonOffsetDisable"));
        EXPECT_LT(LastIndexOf(calls, "gl_RenderPassEnd"), LastIndexOf(calls, "gl_ColorMaskSet"));
        EXPECT_EQ(d.renderer.CountCalls("gl_PolygonOffsetDisable"), 1);

        const std::vector<std::string>& markers = d.renderer.markers;
        EXPECT_EQ(markers.front(), "qzscene render depthmap begin");
        EXPECT_EQ(markers.back(), "qzscene render depthmap end");
        const auto count = [&markers](const std::string& text)
        { return std::count(markers.begin(), markers.end(), text); };
        EXPECT_EQ(count("shadowmap render pass begin (2,31.00-96.00)"), debugOutput ? 1 : 0);
        EXPECT_EQ(count("shadowmap render pass begin (0,0.00-10.00)"), debugOutput ? 1 : 0);
        EXPECT_EQ(count("shadowmap render pass end"), debugOutput ? 3 : 0);
        EXPECT_EQ(count("qzscene drawobjects fadeout begin"), 3);
    }
}

TEST(qzscene, DepthPassUploadsTheLookupOnlyWhenItIsDirty)
{
    depthscene d(1);
    d.Add("model", 6);
    qzscene_shadow& shadow = *d.scene.shadow;
    shadow.lookup_texture = qzscene_testing::MakeTexture("depthmap_lookup"); // 2 × 2
    shadow.lookup_data.Resize(4, 1);

    d.Render();
    EXPECT_TRUE(d.renderer.layers_updated.empty()); // clean

    shadow.lookup_dirty = true;
    d.Render();
    EXPECT_EQ(d.renderer.layers_updated, (std::vector<const qztexture*>{shadow.lookup_texture.Get()}));
    EXPECT_FALSE(shadow.lookup_dirty);
    d.Render();
    EXPECT_EQ(d.renderer.layers_updated.size(), 1u);
    // The upload reads a whole level: a shorter table is not sent.
    shadow.lookup_data.Resize(3, 1);
    shadow.lookup_dirty = true;
    d.Render();
    EXPECT_EQ(d.renderer.layers_updated.size(), 1u);
    EXPECT_FALSE(shadow.lookup_dirty);
}

// Cascades draw kind lists 3 to 7 (3 and 6 opaque, 4 and 7 as the fade-out lists with the depth pass's opaque
// state; list 5's casters are alpha-to-coverage parts, blended only); the fitted mode only the model lists 6 and 7.
// Terrain (list 0) and the photo scenery's hidden meshes (lists 1 and 2) cast none. The frame's bit 0x10000 reaches
// the culling.
TEST(qzscene, DepthPassDrawsTheCastersOfItsMode)
{
    const struct
    {
        bool single_map;
        uint64_t flags;
        std::vector<std::string> drawn;
    } cases[] = {
        {false, qzscene_passmask::kMainView, {"list6", "list3", "list4", "list7"}},
        {true, qzscene_passmask::kMainView, {"list6", "list7"}},
        {false, qzscene_passmask::kMainView | 0x10000, {"list6", "list3", "frame_bit", "list4", "list7"}},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.single_map);
        depthscene d(1);
        d.Add("list0", 0);
        d.Add("list1", 1);
        d.Add("list2", 2);
        d.Add("list3", 3);
        d.Add("frame_bit", 3, 0x10000);
        caster& fading = d.Add("list4", 4);
        d.Add("list6", 6);
        caster& model = d.Add("list7", 7);
        d.scene.BuildCellGrid(false);
        d.Render(test.flags, test.single_map);
        EXPECT_EQ(Sorted(d.log), Sorted(test.drawn));
        ASSERT_EQ(model.states.size(), 1u);
        EXPECT_TRUE(SameStateBytes(model.states[0], qzscene_drawstates::kOpaque));
        for (const qzrenderer_pipelinestate& state : fading.states)
        {
            EXPECT_TRUE(SameStateBytes(state, qzscene_drawstates::kOpaque));
        }
    }
}

// A shadow target that could not be made: no pass, no state change, no error, and the colour passes bind no map.
TEST(qzscene, DepthPassWithoutAShadowTargetDoesNothing)
{
    depthscene d(4);
    d.Add("model", 6);
    d.scene.shadow->framebuffer.fbo.reset();
    d.scene.shadow->lookup_dirty = true;
    qztest_logcapture log;
    d.Render();
    EXPECT_TRUE(d.renderer.GetCalls().empty());
    EXPECT_TRUE(d.log.empty());
    EXPECT_TRUE(d.scene.shadow->lookup_dirty);
    EXPECT_EQ(log.GetText(), "");
    qzxgltexture_set textures;
    d.scene.GetPassTextures(1, textures);
    EXPECT_EQ(textures.GetCount(), 0u);
}

// Tree tiles in a light camera's view keep its split drawn as objects would; without the trees bit, or without
// trees, the empty split is skipped after its clear.
TEST(qzscene, VisibleTreeTilesKeepASplitFromBeingSkipped)
{
    const struct
    {
        bool with_trees;
        uint64_t flags;
        qzvector3d tile_centre;
        int32_t passes; // over three frames
    } cases[] = {
        {true, qzscene_passmask::kMainView, qzvector3d{10.0, 10.0, 5.0}, 3},
        {true, qzscene_passmask::kMainView, qzvector3d{1000.0, 10.0, 5.0}, 1}, // outside the light's box
        {true, qzscene_passmask::kMainView & ~qzscene_passmask::kTrees, qzvector3d{10.0, 10.0, 5.0}, 1},
        {false, qzscene_passmask::kMainView, qzvector3d{10.0, 10.0, 5.0}, 1},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.tile_centre.x);
        depthscene d(1);
        qzscene_trees trees;
        qztree_tile tile;
        tile.centre = test.tile_centre;
        tile.radius = 20.0;
        trees.tiles.PushBack(tile);
        d.trees = test.with_trees ? &trees : nullptr;
        for (int frame = 0; frame < 3; ++frame)
        {
            d.Render(test.flags);
        }
        EXPECT_EQ(d.CountPasses(), test.passes);
    }
}
