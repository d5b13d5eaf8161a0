/*
 * Checks the scene model itself: its names and initial values, its ID from construction to
 * destruction, and the setters for pose, velocity and visibility. SetPose and SetVelocity replace
 * the motion values, clear the status and the splash flag and mark the pose as changed; SetPose
 * also publishes the state at once through the model's own message pump. The cube map test records
 * renderer calls and checks their order. Model IDs come from a pool shared by the whole program,
 * so a model left alive in one test affects the next.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_cubemaptesting.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Takes the axis first, the other way round from FromAxisAngle, so the tables below read as "about
// this axis by this angle".
qzmatrix3d RotationAbout(const qzvector3d& axis, double angle)
{
    return qzmatrix3d::FromAxisAngle(angle, axis);
}
} // namespace

TEST(qzscenemodel, ConstructionSetsNamesAndInitialState)
{
    qzscenemodel model(nullptr, qzstring_u8("glider"));
    EXPECT_GT(model.id, 0);
    EXPECT_EQ(Text(model.name), "glider");
    EXPECT_EQ(Text(model.cube_map_commands_name), "cb_cubemap_model_glider");
    EXPECT_EQ(Text(model.splash_commands_names[0]), "cb_water_splash_0_glider");
    EXPECT_EQ(Text(model.splash_commands_names[1]), "cb_water_splash_1_glider");
    EXPECT_EQ(model.active, 1);
    EXPECT_EQ(model.visible, 1);
    EXPECT_EQ(model.remote, 0);
    EXPECT_EQ(model.speed_max, 50.0);
    EXPECT_EQ(model.view_values[3], 1.0);
    EXPECT_EQ(model.state.orientation.w, 1.0);
    EXPECT_EQ(model.state.status, 0);
    EXPECT_EQ(model.message_pump.GetLimit(), 100000u);
    EXPECT_EQ(model.model, nullptr);
}

TEST(qzscenemodel, DestroyedModelsIdIsHandedOutNext)
{
    auto first = std::make_unique<qzscenemodel>(nullptr, qzstring_u8("a"));
    auto second = std::make_unique<qzscenemodel>(nullptr, qzstring_u8("b"));
    EXPECT_NE(first->id, second->id);
    const int32_t freed = first->id;
    // Frees the older ID while the second model is still alive. The third model must get the freed
    // number rather than one above the second's.
    first.reset();
    qzscenemodel third(nullptr, qzstring_u8("c"));
    EXPECT_EQ(third.id, freed);
}

TEST(qzscenemodel, SetPoseSetsPlacementOrientationAndResetsTheState)
{
    // A quaternion holds half the angle, so 90 degrees gives cos 45 = 0.7071 for w and the same
    // value, sin 45, for z. For 180 degrees w is cos 90 = 0 and the axis part is 1.
    const double c = std::cos(M_PI / 4);

    const struct
    {
        const char* name;
        qzmatrix3d rotation;
        double w, x, y, z;
    } cases[] = {
        {"90 degrees about z", RotationAbout(qzvector3d{0.0, 0.0, 1.0}, M_PI / 2), c, 0.0, 0.0, c},
        {"180 degrees about x", RotationAbout(qzvector3d{1.0, 0.0, 0.0}, M_PI), 0.0, 1.0, 0.0, 0.0},
        {"identity", qzmatrix3d(), 1.0, 0.0, 0.0, 0.0},
    };

    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        qzscene scene(nullptr);
        qzscenemodel model(&scene, qzstring_u8("pose"));
        scene.models.PushBack(&model);
        // Set to values other than the initial ones, so the zeros checked below can only come from
        // SetPose.
        model.state.status = 3;
        model.state.splash_active = 1;
        model.SetPose(qzvector3d{1.0, 2.0, 3.0}, t.rotation);
        EXPECT_EQ(model.state.position.z, 3.0);
        EXPECT_EQ(model.state.look_position.x, 1.0);
        EXPECT_EQ(model.state.look_position.y, 2.0);
        const qzquaterniond& q = model.state.orientation;
        // Brings both signs to one form: (-0.7071, 0, 0, -0.7071) has a negative sum and is turned
        // into the expected (0.7071, 0, 0, 0.7071).
        const double sign = q.w + q.x + q.y + q.z < 0.0 ? -1.0 : 1.0; // q and -q are one rotation
        EXPECT_NEAR(sign * q.w, t.w, 1e-12);
        EXPECT_NEAR(sign * q.x, t.x, 1e-12);
        EXPECT_NEAR(sign * q.y, t.y, 1e-12);
        EXPECT_NEAR(sign * q.z, t.z, 1e-12);
        EXPECT_EQ(model.state.status, 0);
        EXPECT_EQ(model.state.splash_active, 0);
        EXPECT_EQ(model.pose_changed, 1);
        // The state went out at once: this model's time header.
        qzmessagepump_record record;
        ASSERT_TRUE(model.message_pump.ReadRecord(0, record));
        // The model's ID plus one stands above bit 16 and the kind below it. ID 1 with kind 20
        // gives 0x20014.
        EXPECT_EQ(record.GetID(), (uint32_t(model.id) + 1) << 16 | 20u);
        EXPECT_EQ(record.size, 16u);
        // The first record ends where the pump ends, so the time header is the only thing written.
        EXPECT_EQ(record.GetNextOffset(), model.message_pump.GetLength());
    }
}

TEST(qzscenemodel, SetVelocitySetsTheRatesAndResetsTheState)
{
    qzscenemodel model(nullptr, qzstring_u8("v"));
    model.state.status = 3;
    model.state.splash_active = 1;
    model.SetVelocity(qzvector3d{5.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.5});
    EXPECT_EQ(model.state.velocity.x, 5.0);
    EXPECT_EQ(model.state.angular_rate.z, 1.5);
    EXPECT_EQ(model.state.status, 0);
    EXPECT_EQ(model.state.splash_active, 0);
    EXPECT_EQ(model.pose_changed, 1);
}

TEST(qzscenemodel, SetVisibleSwitchesItsVisualNodeObjectsOnly)
{
    qzscenemodel model(nullptr, qzstring_u8("vis"));
    // The billboard is not entered in graphics_objects, so it must stay enabled when the two nodes
    // are switched off.
    qzscene_testing::probeobject node1(nullptr), node2(nullptr), billboard(nullptr);
    model.graphics_objects.PushBack({&node1, 1});
    model.graphics_objects.PushBack({&node2, 2});
    model.SetVisible(0);
    EXPECT_EQ(model.visible, 0);
    EXPECT_EQ(node1.enabled, 0);
    EXPECT_EQ(node2.enabled, 0);
    EXPECT_EQ(billboard.enabled, 1);
    model.SetVisible(1);
    EXPECT_EQ(node1.enabled, 1);
}

TEST(qzscenemodel, CopyInputTableCopiesAll128ValuesAndKeys)
{
    qzscenemodel model(nullptr, qzstring_u8("in"));
    for (int32_t i = 0; i < 128; ++i)
    {
        model.state.input_values[i] = 1000 + i;
        // Each key has its own upper half and the same lower half, 7. A copy that lost the upper
        // 32 bits would make them all equal.
        model.state.input_keys[i] = 0x100000000ull * uint64_t(i + 1) + 7;
    }
    int32_t values[128] = {};
    uint64_t keys[128] = {};
    model.CopyInputTable(values, keys);
    for (int32_t i = 0; i < 128; ++i)
    {
        EXPECT_EQ(values[i], 1000 + i) << i;
        EXPECT_EQ(keys[i], 0x100000000ull * uint64_t(i + 1) + 7) << i;
    }
}

// Live IDs stop at 255 (routing keeps 8 bits): the 256th model gets none and says so.
TEST(qzscenemodel, The256thLiveModelGetsNoId)
{
    std::vector<std::unique_ptr<qzscenemodel>> live;
    for (int32_t i = 0; i < 255; ++i)
    {
        // Reaching 255 needs a pool without other live models, so a model still held elsewhere in
        // the program would make the last one fail here.
        live.push_back(std::make_unique<qzscenemodel>(nullptr, qzstring_u8("m")));
        ASSERT_TRUE(live.back()->HasId()) << i;
    }
    qztest_logcapture log;
    {
        qzscenemodel refused(nullptr, qzstring_u8("m"));
        EXPECT_FALSE(refused.HasId());
        EXPECT_EQ(refused.id, -1);
        EXPECT_TRUE(log.Contains("(no scene-model ID left"));
    }
    const int32_t freed = live[100]->id;
    // The old model must go before the new one is built. Assigning make_unique directly would
    // construct the new model first, while all 255 IDs are still taken, and it would get -1.
    live[100].reset();
    live[100] = std::make_unique<qzscenemodel>(nullptr, qzstring_u8("m"));
    EXPECT_EQ(live[100]->id, freed);
    // The pool is the program's and hands out the last returned ID first: given back newest first, the IDs come out
    // again in the order they did before this test, so later tests' models do not start at 255.
    while (!live.empty())
    {
        // Removes the newest model first. The vector's own destructor is not bound to that order
        // by the standard, so the loop does it explicitly.
        live.pop_back();
    }
}

TEST(qzscenemodel, OwnsItsLoadedModelAndPlacesIt)
{
    qzscenemodel model(nullptr, qzstring_u8("owned"));
    model.model = new qzmodel();
    model.SetPose(qzvector3d{0.0, 0.0, 10.0}, qzmatrix3d());
    model.SetVelocity(qzvector3d{1.0, 0.0, 0.0}, qzvector3d());
    EXPECT_EQ(model.state.position.z, 10.0); // and the destructor frees the model (checked by the sanitizer)
}

namespace
{
// Notes where the command buffer ends among the calls.
class cubeendrenderer : public qzscene_cubemaptesting::cuberenderer
{
public:
    void gl_CommandBufferEnd(qzrenderer_state* ctx, uint32_t flags) override
    {
        // The base class runs first, so the number taken afterwards covers the calls noted up to
        // and including this one.
        qzscene_cubemaptesting::cuberenderer::gl_CommandBufferEnd(ctx, flags);
        ended_after = GetCalls().size();
    }

    size_t ended_after = 0; // calls made before the buffer ended; 0 until it ends
};
} // namespace

TEST(qzscenemodel, NewCubeMapHasEachFaceClearedOnceThenItsMipLevelsRebuilt)
{
    cubeendrenderer renderer;
    // Makes the recording renderer the current one for this scope; CreateCubeMap takes no renderer
    // and works with the current one.
    qztest_currentrenderer current(&renderer);
    qzscenemodel model(nullptr, qzstring_u8("glider"));
    ASSERT_TRUE(model.CreateCubeMap());
    ASSERT_NE(model.cube_map.GetObject(), nullptr);
    EXPECT_EQ(model.cube_map.width, uint32_t(qzscenemodel::kCubeMapSize));
    ASSERT_EQ(renderer.passes.size(), 6u);
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_EQ(renderer.passes[size_t(face)].layer, face);
        EXPECT_TRUE(renderer.passes[size_t(face)].clears);
        EXPECT_EQ(renderer.passes[size_t(face)].target, &model.cube_map);
    }
    EXPECT_EQ(renderer.CountCalls("gl_RenderPassEnd"), 6);
    // The faces are cleared by beginning a render pass on each, without drawing anything.
    EXPECT_TRUE(renderer.draws.empty());
    // One rebuild of the colour texture's levels, after the last clear and inside the same buffer.
    ASSERT_EQ(renderer.mipmapped.size(), 1u);
    EXPECT_EQ(renderer.mipmapped[0], model.cube_map.GetColorTexture());
    const std::vector<std::string> calls = renderer.GetCalls();
    // Searches from the back, because there are six pass ends and the mipmaps must follow the last
    // of them.
    const auto lastPassEnd = std::find(calls.rbegin(), calls.rend(), "gl_RenderPassEnd");
    const auto mipmaps = std::find(calls.begin(), calls.end(), "gl_TextureGenerateMipmaps");
    ASSERT_NE(mipmaps, calls.end());
    // Turns the reverse iterator into an index from the front. With 10 calls and the last pass end
    // at index 7, rend() lies 8 steps on, and 8 - 1 = 7.
    EXPECT_GT(mipmaps - calls.begin(), calls.rend() - lastPassEnd - 1);
    EXPECT_LT(size_t(mipmaps - calls.begin()), renderer.ended_after);

    // A map the back end refuses is not cleared.
    qztest_nullrenderer refusing;
    // Takes over as the current renderer from here. It provides no cube map, so CreateCubeMap must
    // return false before beginning a pass.
    qztest_currentrenderer refusingCurrent(&refusing);
    qzscenemodel other(nullptr, qzstring_u8("other"));
    EXPECT_FALSE(other.CreateCubeMap());
    EXPECT_EQ(refusing.CountCalls("gl_RenderPassBegin"), 0);
}
