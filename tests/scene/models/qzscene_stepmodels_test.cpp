/*
 * Drives StepModels with components that record their calls, and checks when and how often they
 * are stepped. AddModel puts them in a scene model that joins group 0 or group 1; StepModels takes
 * a start time, then a step size and step count per group. The active models of a group share one
 * integrator state, in which a component's values start at its offset. The scene keeps that state
 * between calls and replaces it when the group outgrows it. Components are declared before the
 * scene, so they outlive the models that point at them.
 */
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/visual/qzdebugdraw.h"
#include "scene/models/qzscene_integratorstate.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_modeltesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace qzscene_modeltesting;

namespace
{
// A scene model over components the test owns, added to the asked groups.
qzscenemodel* AddModel(qzscene& scene, std::vector<qzuniverse*> components, bool group0, bool group1)
{
    qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("stepped"));
    for (qzuniverse* component : components)
    {
        model->components.PushBack(component);
    }
    // Comes after the loop because the snapshot is made from the components, and before the scene
    // gets the model.
    qzuniverse_state::Renew(model->snapshot, model->components);
    scene.AddSceneModel(model, group0 ? 1 : 0, group1 ? 1 : 0, 0, 0);
    return model;
}
} // namespace

TEST(qzscene, StepModelsRunsGroupZeroFourTimesAndGroupOneTwiceAsFine)
{
    countingcomponent a(2), b(3), c(1);
    modelscene scene;
    AddModel(scene, {&a, &b}, true, false);
    AddModel(scene, {&c}, false, true);
    const double H = 0.01;
    const int32_t N = 3;
    // Both groups cover the same span: 12 steps of 0.0025 and 6 steps of 0.005 are 0.03 each.
    scene.StepModels(5.0, H / 4, 4 * N, H / 2, 2 * N);
    // The scene keeps the time the steps started from, not 5.03.
    EXPECT_EQ(scene.time, 5.0);
    ASSERT_EQ(a.times.size(), 12u);
    ASSERT_EQ(c.times.size(), 6u);
    for (size_t i = 0; i < a.times.size(); ++i)
    {
        EXPECT_NEAR(a.times[i], 5.0 + double(i) * H / 4, 1e-12);
    }
    for (size_t i = 0; i < c.times.size(); ++i)
    {
        EXPECT_NEAR(c.times[i], 5.0 + double(i) * H / 2, 1e-12);
    }
    // The span is handed over once per call for the whole run, not once per step, and the same
    // goes for the end of step below.
    EXPECT_EQ(a.spans, std::vector<double>{12 * (H / 4)});
    EXPECT_EQ(c.spans, std::vector<double>{6 * (H / 2)});
    EXPECT_EQ(a.offsets, std::vector<int32_t>{0});
    // b starts after the 2 values of a; c is in the other group, whose offsets start again at 0.
    EXPECT_EQ(b.offsets, std::vector<int32_t>{2});
    EXPECT_EQ(c.offsets, std::vector<int32_t>{0});
    EXPECT_EQ(a.end_steps, 1);
    EXPECT_EQ(c.end_steps, 1);
    // Each state moved by its derivative 1 over the group's whole span.
    ASSERT_NE(scene.group_states[0], nullptr);
    EXPECT_EQ(scene.group_states[0]->capacity, 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(scene.group_states[0]->x.data[i], 3 * H, 1e-12);
    }
    EXPECT_NEAR(scene.group_states[1]->x.data[0], 3 * H, 1e-12);
}

TEST(qzscene, StepModelsSkipsInactiveModelsAndLeavesTheirGroupAlone)
{
    countingcomponent a(2), b(2), c(1);
    modelscene scene;
    qzscenemodel* sleeping = AddModel(scene, {&a}, true, false);
    AddModel(scene, {&b}, true, false);
    qzscenemodel* parked = AddModel(scene, {&c}, false, true);
    sleeping->active = 0;
    scene.StepModels(0.0, 0.001, 4, 0.002, 2);
    EXPECT_TRUE(a.times.empty());
    EXPECT_TRUE(a.spans.empty());
    EXPECT_EQ(b.times.size(), 4u);
    // The inactive model takes no room, so b starts at 0 and not at 2.
    EXPECT_EQ(b.offsets, std::vector<int32_t>{0});
    EXPECT_EQ(c.times.size(), 2u);

    // A group of inactive models keeps its integrator state as it was.
    qzscene_integratorstate* before = scene.group_states[1];
    ASSERT_NE(before, nullptr);
    const double x = before->x.data[0];
    // This was the one model in group 1, so the second call has nothing to step there: c stays at
    // the 2 times and 1 end of step of the first call.
    parked->active = 0;
    scene.StepModels(0.004, 0.001, 4, 0.002, 2);
    EXPECT_EQ(scene.group_states[1], before);
    EXPECT_EQ(before->x.data[0], x);
    EXPECT_EQ(c.times.size(), 2u);
    EXPECT_EQ(c.end_steps, 1);
}

TEST(qzscene, StepModelsReusesTheIntegratorStateUntilTheGroupGrows)
{
    countingcomponent a(4), b(2), c(3);
    modelscene scene;
    qzscenemodel* first = AddModel(scene, {&a}, true, false);
    scene.StepModels(0.0, 0.001, 1, 0.002, 1);
    qzscene_integratorstate* state = scene.group_states[0];
    ASSERT_NE(state, nullptr);
    const double* x = state->x.data;
    EXPECT_EQ(state->work.count, qzscene_integratorstate::GetWorkCount(4));
    EXPECT_EQ(state->tolerance_a.data[3], 0.001);
    EXPECT_EQ(state->iwork.count, 64u);

    // Fewer states fit: the same arrays.
    first->active = 0;
    AddModel(scene, {&b}, true, false);
    scene.StepModels(0.0, 0.001, 1, 0.002, 1);
    EXPECT_EQ(scene.group_states[0], state);
    EXPECT_EQ(scene.group_states[0]->x.data, x);

    // More states than room: a new state of the new size.
    first->active = 1;
    AddModel(scene, {&c}, true, false);
    scene.StepModels(0.0, 0.001, 1, 0.002, 1);
    ASSERT_NE(scene.group_states[0], nullptr);
    // 4 + 2 + 3 values, with c after a and b at 6. Capacity is the thing to compare, since a new
    // state could land on the old one's address.
    EXPECT_EQ(scene.group_states[0]->capacity, 9u);
    EXPECT_EQ(c.offsets, std::vector<int32_t>{6});
}

TEST(qzscene, StepModelsRecordsDebugLinesDuringGroupZeroOnly)
{
    countingcomponent a(1), b(1);
    modelscene scene;
    AddModel(scene, {&a}, true, false);
    AddModel(scene, {&b}, false, true);
    qzdebugdraw& debugDraw = qzdebugdraw::Get();
    debugDraw.SetOn(true);
    debugDraw.SetRecording(true);
    debugDraw.AppendLine({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, qzdebugdraw_colour());
    ASSERT_EQ(debugDraw.GetVertexCount(), 2u);
    // The line added above must be gone afterwards. Recording is on for group 0, then off for
    // group 1 and on return, although it was on before the call.
    scene.StepModels(0.0, 0.001, 2, 0.002, 2);
    EXPECT_EQ(debugDraw.GetVertexCount(), 0u);
    EXPECT_EQ(a.recording, (std::vector<bool>{true, true}));
    EXPECT_EQ(b.recording, (std::vector<bool>{false, false}));
    EXPECT_FALSE(debugDraw.IsRecording());
    debugDraw.SetOn(false);
}

// A body falling from rest under semi-implicit Euler: v_k = -g h k and x_n = -g h² n(n+1)/2.
TEST(qzscene, StepModelsLetsARigidBodyFallByTheSemiImplicitClosedForm)
{
    rigidbody body;
    body.Initialise();
    modelscene scene;
    AddModel(scene, {&body}, true, false);
    const double h = 0.001;
    const int32_t n = 40;
    scene.StepModels(0.0, h, n, h, 0);
    // For n = 40 the factor n(n + 1)/2 is 820. Moving the body before updating its velocity would
    // give 780, so the order of the two is checked too.
    const double expected = -rigidbody::kGravity * h * h * n * (n + 1) / 2.0;
    EXPECT_NEAR(body.GetPosition().z, expected, 1e-12 * std::fabs(expected));
    EXPECT_EQ(body.GetPosition().x, 0.0);
}
