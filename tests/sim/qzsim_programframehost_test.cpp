#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "scene/qzscene.h"
#include "scene/qzscenemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_programframehost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// A model of one 1 kg body carrying a collision sphere of radius 0.5 at its centre, high above any ground.
struct ballmodel
{
    ballmodel(qzscene& scene, double x, double y)
    {
        body.SetMass(1.0);
        body.SetInertia({{0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1}});
        body.Initialise();
        body.SetMotion({x, y, 100.0}, {}, body.GetOrientation(), {});
        sphere.SetBody(&body);
        sphere.SetShape(1000.0, 10.0, {}, 0.5);
        sphere.Initialise();
        model = new qzscenemodel(&scene, qzstring_u8("ball"));
        scene.AddSceneModel(model, 0, 0, 0, 0);
        model->components.PushBack(&body);
        model->components.PushBack(&sphere);
        scene.physics_groups[0].PushBack(model);
    }

    int32_t Partners() const { return sphere.GetSphereRecord()->GetPartnerCount(); }

    rigidbody body;
    collisionsphere sphere;
    qzscenemodel* model = nullptr; // owned by the scene
};

struct ballscene
{
    ballscene()
    {
        frame.SetHost(&host);
        frame.SetScene(&scene);
        frame.paused = false;
        frame.sub_step_count = 14; // a frame of about 10 ms
        frame.sub_step_size = 0.0007;
    }

    ~ballscene()
    {
        // The components belong to the test.
        for (qzscenemodel* model : scene.models)
        {
            model->components.Clear();
        }
        scene.physics_groups[0].Clear();
        while (scene.models.count != 0)
        {
            scene.RemoveSceneModel(scene.models.data[0]);
        }
    }

    qzscene scene{nullptr};
    qzsim_programframehost host{nullptr, &scene};
    qzsim_frame frame;
};
} // namespace

TEST(qzsim_programframehost, ModelsPushEachOtherApartWithEqualAndOppositeForces)
{
    ballscene s;
    auto a = std::make_unique<ballmodel>(s.scene, 0.0, 0.0);
    auto b = std::make_unique<ballmodel>(s.scene, 0.9, 0.0);
    s.frame.ComputeStep(0.0);
    EXPECT_EQ(a->Partners(), 1);
    EXPECT_EQ(b->Partners(), 1);
    EXPECT_LT(a->body.GetVelocity().x, -0.1);
    EXPECT_GT(b->body.GetVelocity().x, 0.1);
    EXPECT_NEAR(a->body.GetVelocity().x + b->body.GetVelocity().x, 0.0, 1e-12);
    EXPECT_NEAR(a->body.GetVelocity().z, b->body.GetVelocity().z, 1e-12);
    // Frame after frame they part, until nothing touches.
    for (int i = 0; i < 100; ++i)
    {
        s.frame.ComputeStep(0.0);
    }
    EXPECT_GT(b->body.GetPosition().x - a->body.GetPosition().x, 1.0);
    EXPECT_EQ(a->Partners(), 0);
    EXPECT_NEAR(a->body.GetVelocity().x + b->body.GetVelocity().x, 0.0, 1e-12);
}

TEST(qzsim_programframehost, EachPairOfModelsIsOfferedOncePerFrame)
{
    // Three overlapping models: each meets the other two once, so each sphere holds two partners.
    ballscene s;
    auto a = std::make_unique<ballmodel>(s.scene, 0.0, 0.0);
    auto b = std::make_unique<ballmodel>(s.scene, 0.8, 0.0);
    auto c = std::make_unique<ballmodel>(s.scene, 0.4, 0.7);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        s.frame.ComputeStep(0.0);
        EXPECT_EQ(a->Partners(), 2);
        EXPECT_EQ(b->Partners(), 2);
        EXPECT_EQ(c->Partners(), 2);
    }
    // A paused frame offers nothing and keeps the last contacts.
    s.frame.paused = true;
    s.frame.ComputeStep(0.0);
    EXPECT_EQ(a->Partners(), 2);
}

TEST(qzsim_programframehost, ADisplayOnlyModelStaysTangibleFrameAfterFrame)
{
    // A remote model is not stepped here, but a local model touching it is pushed off it every frame. The local
    // model meets the models of smaller id, so the remote one comes first.
    ballscene s;
    auto first = std::make_unique<ballmodel>(s.scene, 0.0, 0.0);
    auto second = std::make_unique<ballmodel>(s.scene, 0.9, 0.0);
    const bool firstIsLower = first->model->id < second->model->id;
    ballmodel* remote = firstIsLower ? first.get() : second.get();
    ballmodel* local = firstIsLower ? second.get() : first.get();
    remote->model->remote = 1;
    s.scene.physics_groups[0].Clear();
    s.scene.physics_groups[0].PushBack(local->model);
    for (int frame = 0; frame < 5; ++frame)
    {
        SCOPED_TRACE(frame);
        // Held overlapping, as a peer's position would put it.
        remote->body.SetMotion({local->body.GetPosition().x + 0.9, 0.0, local->body.GetPosition().z}, {},
                               remote->body.GetOrientation(), {});
        s.frame.ComputeStep(0.0);
        EXPECT_EQ(local->Partners(), 1);
        EXPECT_EQ(remote->Partners(), 1);
    }
    EXPECT_LT(local->body.GetVelocity().x, -0.5);
}
