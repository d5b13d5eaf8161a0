#include "core/numerics/qzmatrix3d.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstringhash.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_view.h"
#include "physics/signal/camera.h"
#include "physics/signal/camera_head.h"
#include "physics/signal/instrument_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kGravity = 9.81; // m/s², what the bodies feel
constexpr double kHeadStep = 0.0002;  // s

// A model of the 1 kg body "Fuselage" and a camera_head "Head" on it, resting at (0.2, 0, 0.1) and looking along
// the model's y, with extra key lines for the head and extra components.
struct head_model
{
    explicit head_model(const std::vector<std::string>& keys = {}, const std::string& more = {})
        : m(instrument_Component("camera_head", "Head", Lines(keys)) + more)
    {
    }

    static std::vector<std::string> Lines(const std::vector<std::string>& keys)
    {
        std::vector<std::string> lines = {"<[string8][Body][Fuselage]>", "<[vector3][R0][0.2 0 0.1]>",
                                          "<[vector3][X0][0 1 0]>"};
        lines.insert(lines.end(), keys.begin(), keys.end());
        return lines;
    }

    camera_head& Head() const { return *m.run.Find<camera_head>("Head"); }

    // The head's offset from its rest point along the body's axes, m.
    qzvector3d Offset() const
    {
        const qzvector3d out = Head().GetOutput();
        return {out.x - 0.2, out.y, out.z - 0.1};
    }

    instrument_model m;
};
} // namespace

TEST(camera_head, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(camera_head::GetType(), {{"Kf", 0, "float64"},
                                                      {"Df", 0, "float64"},
                                                      {"Kt", 0, "float64"},
                                                      {"Dt", 0, "float64"},
                                                      {"Body", 0x10000, "pointer"},
                                                      {"R0", 0x14, "vector3_float64"},
                                                      {"X0", 4, "vector3_float64"},
                                                      {"Y0", 4, "vector3_float64"},
                                                      {"Z0", 4, "vector3_float64"},
                                                      {"ID", 0, "uint32"},
                                                      {"InCockpit", 0, "bool"},
                                                      {"Description", 0, "string8"},
                                                      {"Output", 0x8000000, "vector3_float64()"}});
    EXPECT_EQ(camera_head::GetType().GetCategory(), 0u);
}

TEST(camera_head, MakesItsHeadOnceAndOnlyWithABody)
{
    rigidbody body;
    instrument_PrepareBody(body);
    camera_head head;
    head.SetName("Pilot");
    head.SetBody(&body);
    *static_cast<qzvector3d*>(camera_head::GetType().FindProperty("R0", 2)->GetAddress(&head)) = {0.3, 0.0, 0.2};
    *static_cast<qzvector3d*>(camera_head::GetType().FindProperty("Y0", 2)->GetAddress(&head)) = {0.0, 1.0, 0.0};
    head.Initialise();
    qzuniverse* made = head.CreateDependent();
    ASSERT_NE(made, nullptr);
    rigidbody* bead = qzuniverse_As<rigidbody>(made);
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(bead, head.GetHead());
    EXPECT_EQ(bead->GetName(), qzstring("PilotHead"));
    EXPECT_EQ(bead->GetMass(), 0.01);
    EXPECT_EQ(bead->GetR0().x, 0.3);
    EXPECT_EQ(bead->GetR0().z, 0.2);
    // Its frame is the camera's: x along the model's y, y along -x, z up.
    const qzmatrix3d& b0 = bead->GetB0();
    const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(b0.m[i], expected[i]) << i;
    }
    EXPECT_EQ(head.CreateDependent(), nullptr);
    qzmemory_Destroy(made);

    camera_head loose;
    loose.SetName("Loose");
    qztest_logcapture log;
    loose.Initialise();
    EXPECT_EQ(loose.CreateDependent(), nullptr);
    loose.Compute(0.0);
    EXPECT_EQ(log.Count("WARNING: camera_head 'Loose' has no Body; it makes no head\n"), 1) << log.GetText();
}

TEST(camera_head, TheSummaryListsACamerasNameAndAHeadsDescription)
{
    instrument_model m(
        instrument_Component("camera", "Nose", {"<[string8][Body][Fuselage]>", "<[string8][Description][Ahead]>"}) +
        instrument_Component("camera_head", "Bobble",
                             {"<[string8][Body][Fuselage]>", "<[string8][Description][Pilot's head]>"}));
    ASSERT_TRUE(m.run.IsRead());
    m.run.model.ComputeTotals();
    const qzlist<qzstring>& names = m.run.model.GetInformation().m_CameraNames;
    ASSERT_EQ(names.GetCount(), 2u);
    EXPECT_EQ(names[0], qzstring("Nose"));
    EXPECT_EQ(names[1], qzstring("Pilot's head"));
    qzlist<qzmodel_view, 4> views;
    m.run.model.CollectCameraViews(views);
    ASSERT_EQ(views.GetCount(), 2u);
    EXPECT_EQ(views[1].index, 1u);
    EXPECT_EQ(views[1].nameHash, qzstringhash::FromString(qzstring("Pilot's head")).value);
}

// The loader made the head once, where the springs are relaxed: on a held body it feels only its weight at first.
TEST(camera_head, StartsRelaxedAtItsRestPointWithTheCamerasAxes)
{
    head_model h;
    ASSERT_TRUE(h.m.run.IsRead());
    rigidbody* bead = h.Head().GetHead();
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(h.m.run.Find<rigidbody>("HeadHead"), bead);
    h.m.GetBody().SetHeld(true);
    h.m.run.model.Reset({0.0, 0.0, 50.0}, qzmatrix3d());
    EXPECT_NEAR(bead->GetPosition().x, 0.2, 1e-12);
    EXPECT_NEAR(bead->GetPosition().z, 50.1, 1e-12);
    h.m.run.Step(kHeadStep, 1);
    EXPECT_NEAR(bead->GetForce().x, 0.0, 1e-9);
    EXPECT_NEAR(bead->GetForce().y, 0.0, 1e-9);
    EXPECT_NEAR(bead->GetForce().z, -0.01 * kGravity, 1e-6);
    EXPECT_NEAR(bead->GetTorque().z, 0.0, 1e-9);
    const qzvector3d axisX = bead->GetAxisX();
    EXPECT_NEAR(axisX.y, 1.0, 1e-9);
}

// Hooke's law: settled, the head sits −m·(a − g)/Kf from its rest point, a the body's acceleration and g the
// gravity (0, 0, −9.81): on a held body 9.81 mm below it; on a body pushed along x while it falls, behind it by
// m·a/Kf and level with it. The body feels no reaction: pushed with F it accelerates with exactly F/m.
TEST(camera_head, SettlesWhereHookesLawPutsIt)
{
    const struct
    {
        const char* name;
        bool held;
        double push; // N along x on the 1 kg body
        const char* kf;
        qzvector3d offset; // m
    } cases[] = {
        {"held", true, 0.0, "10", {0.0, 0.0, -0.00981}},
        {"pushed 5 N", false, 5.0, "10", {-0.005, 0.0, 0.0}},
        {"pushed 8 N, Kf 40", false, 8.0, "40", {-0.002, 0.0, 0.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An unconnected force pushes with half its MaxForce.
        const std::string push =
            c.held ? std::string()
                   : instrument_Component("force", "Push",
                                          {"<[string8][Body][Fuselage]>",
                                           "<[float64][MaxForce][" + std::to_string(2.0 * c.push) + "]>"});
        head_model h({std::string("<[float64][Kf][") + c.kf + "]>"}, push);
        ASSERT_TRUE(h.m.run.IsRead());
        h.m.GetBody().SetHeld(c.held);
        h.m.run.model.Reset({0.0, 0.0, 1000.0}, qzmatrix3d());
        h.m.run.Step(kHeadStep, 10000);
        const qzvector3d offset = h.Offset();
        EXPECT_NEAR(offset.x, c.offset.x, 2e-6);
        EXPECT_NEAR(offset.y, c.offset.y, 2e-6);
        EXPECT_NEAR(offset.z, c.offset.z, 2e-6);
        if (!c.held)
        {
            // After 2 s: x = a t²/2.
            EXPECT_NEAR(h.m.GetBody().GetPosition().x, 0.5 * c.push * 4.0, 1e-3 * c.push);
            EXPECT_NEAR(h.m.GetBody().GetAcceleration().x, c.push, 1e-9);
        }
    }
}

// The damping ratio ζ = Df/(2·√(Kf·m)) tells the return: the defaults (ζ = 1.58) sink the head to its settled
// point without passing it; Df = 0.02 (ζ = 0.032) swings about it at √(Kf/m)·√(1 − ζ²).
TEST(camera_head, ReturnsAsItsDampingRatioPredicts)
{
    {
        head_model h;
        h.m.GetBody().SetHeld(true);
        h.m.run.model.Reset({}, qzmatrix3d());
        double lowest = 0.0;
        for (int i = 0; i < 10000; ++i)
        {
            h.m.run.Step(kHeadStep, 1);
            lowest = std::min(lowest, h.Offset().z);
        }
        EXPECT_NEAR(h.Offset().z, -0.00981, 1e-7);
        EXPECT_GE(lowest, -0.00981 - 1e-7);
    }
    {
        head_model h({"<[float64][Df][0.02]>"});
        h.m.GetBody().SetHeld(true);
        h.m.run.model.Reset({}, qzmatrix3d());
        // Downward passes through the settled point; the first ones time the swing.
        const double settled = -0.00981;
        std::vector<double> passes;
        double before = h.Offset().z - settled;
        for (int i = 1; i <= 8000 && passes.size() < 6; ++i)
        {
            h.m.run.Step(kHeadStep, 1);
            const double now = h.Offset().z - settled;
            if (before > 0.0 && now <= 0.0)
            {
                passes.push_back(i * kHeadStep - kHeadStep * now / (now - before));
            }
            before = now;
        }
        ASSERT_GE(passes.size(), 6u);
        const double zeta = 0.02 / (2.0 * std::sqrt(10.0 * 0.01));
        const double predicted = std::sqrt(10.0 / 0.01) * std::sqrt(1.0 - zeta * zeta);
        const double measured = 2.0 * 3.141592653589793 * 5.0 / (passes[5] - passes[0]);
        EXPECT_NEAR(measured / predicted, 1.0, 0.02) << measured << " rad/s against " << predicted;
    }
}

// Turned and spinning against its body, the head is pulled back by Kt·Σ aᵢ × tᵢ and braked by Dt·(ω_h − ω_b); pushed
// off its rest point, by −Kf·Δ − Df·Δv. Only the head feels them.
TEST(camera_head, PullsTheHeadBackAndLeavesTheBodyAlone)
{
    rigidbody body;
    instrument_PrepareBody(body);
    camera_head head;
    head.SetBody(&body);
    head.Initialise();
    rigidbody* bead = qzuniverse_As<rigidbody>(head.CreateDependent());
    ASSERT_NE(bead, nullptr);
    bead->Initialise();
    const double angle = 0.1; // rad about z
    bead->SetMotion({0.003, -0.002, 0.001}, {0.5, 0.0, 0.0},
                    qzquaterniond{std::cos(0.5 * angle), 0.0, 0.0, std::sin(0.5 * angle)}, {0.0, 0.0, 2.0});
    body.ClearAccumulators();
    bead->ClearAccumulators();
    head.Compute(0.0);
    // Defaults: Kf 10, Df 1, Kt 0.02, Dt 0.01.
    EXPECT_NEAR(bead->GetForce().x, -10.0 * 0.003 - 1.0 * 0.5, 1e-12);
    EXPECT_NEAR(bead->GetForce().y, 10.0 * 0.002, 1e-12);
    EXPECT_NEAR(bead->GetForce().z, -10.0 * 0.001, 1e-12);
    EXPECT_NEAR(bead->GetTorque().x, 0.0, 1e-12);
    EXPECT_NEAR(bead->GetTorque().y, 0.0, 1e-12);
    EXPECT_NEAR(bead->GetTorque().z, -0.02 * 2.0 * std::sin(angle) - 0.01 * 2.0, 1e-12);
    EXPECT_EQ(body.GetForce().x, 0.0);
    EXPECT_EQ(body.GetForce().z, 0.0);
    EXPECT_EQ(body.GetTorque().z, 0.0);
    qzmemory_Destroy(bead);
}
