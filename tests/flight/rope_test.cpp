#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "flight/qzflight_harness.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const std::string kGliderFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/glider2m";
const std::string kObjects = std::string(QZ_SOURCE_DIR) + "/data/objects/";
constexpr double kRopeG = rigidbody::kGravity;

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

qzvector3d Minus(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Norm(const qzvector3d& v)
{
    return std::sqrt(Dot(v, v));
}

void SetRopeProperty(rope& r, const char* name, const char* value)
{
    const qzmemberbase* member = rope::GetType().FindProperty(qzstring_u8::ConstructFromChars(64, name));
    ASSERT_NE(member, nullptr);
    member->FromText(&r, qzstring::ConstructFromChars(64, value));
}

// The parameter a of the catenary of length L over the span S: L = 2a sinh(S / 2a), by bisection.
double CatenaryParameter(double length, double span)
{
    double low = 1e-3;
    double high = 1e6;
    for (int i = 0; i < 200; ++i)
    {
        const double a = 0.5 * (low + high);
        (2.0 * a * std::sinh(span / (2.0 * a)) > length ? low : high) = a;
    }
    return 0.5 * (low + high);
}

// The work done on the glider's fuselage, integrated by the flight's own integrator as two extra states: the
// rope's at its hook, force · point velocity, and the air's, the rest of the force and torque on the body less its
// weight, over the body's velocity and spin. Joined after every model, so its Compute sees the finished sums.
class work_meter : public qzuniverse
{
public:
    work_meter(rigidbody& body, rope& line)
        : m_Body(body)
        , m_Rope(line)
    {
        SetContinuousStateCount(2);
    }

    void GetStates(double* y) override
    {
        y[0] = m_RopeWork;
        y[1] = m_AirWork;
    }

    void SetStates(double, const double* y) override
    {
        m_RopeWork = y[0];
        m_AirWork = y[1];
    }

    void Compute(double) override
    {
        const hook* held = m_Rope.GetHook0();
        const qzvector3d pull = held != nullptr ? m_Rope.GetElementForce(0) : qzvector3d{};
        const qzvector3d arm = held != nullptr ? Minus(held->GetPosition(), m_Body.GetPosition()) : qzvector3d{};
        const qzvector3d v = m_Body.GetVelocity();
        const qzvector3d w = m_Body.GetAngularVelocity();
        m_RopePower = Dot(pull, {v.x + Cross(w, arm).x, v.y + Cross(w, arm).y, v.z + Cross(w, arm).z});
        const qzvector3d force = m_Body.GetForce();
        const qzvector3d air = {force.x - pull.x, force.y - pull.y, force.z + kRopeG * m_Body.GetMass() - pull.z};
        const qzvector3d airTorque = Minus(m_Body.GetTorque(), Cross(arm, pull));
        m_AirPower = Dot(air, v) + Dot(airTorque, w);
        m_Pull = std::max(m_Pull, Norm(pull));
    }

    void GetDerivatives(double, const double*, double* dy) override
    {
        dy[0] = m_RopePower;
        dy[1] = m_AirPower;
    }

    void StepAccepted(double*) override { m_ReelSpeed = std::max(m_ReelSpeed, std::fabs(m_Rope.GetReelSpeed())); }

    void Reset()
    {
        m_RopeWork = 0.0;
        m_AirWork = 0.0;
        m_Pull = 0.0;
        m_ReelSpeed = 0.0;
    }

    double GetRopeWork() const { return m_RopeWork; }

    double GetAirWork() const { return m_AirWork; }

    double GetMaxPull() const { return m_Pull; }

    double GetMaxReelSpeed() const { return m_ReelSpeed; }

private:
    rigidbody& m_Body;
    rope& m_Rope;
    double m_RopeWork = 0.0; // J
    double m_AirWork = 0.0;  // J
    double m_RopePower = 0.0;
    double m_AirPower = 0.0;
    double m_Pull = 0.0;      // N, largest at the hook
    double m_ReelSpeed = 0.0; // m/s, largest
};

double Energy(const rigidbody& body)
{
    const qzvector3d& v = body.GetVelocity();
    return 0.5 * body.GetMass() * Dot(v, v) + 0.5 * Dot(body.GetAngularVelocity(), body.GetAngularMomentum()) +
           body.GetMass() * kRopeG * body.GetPosition().z;
}
} // namespace

// The tow rope between the tow hooks of two held gliders, 40 m apart and 20 m up, hangs as the catenary of its
// length and hands its whole weight to the two hooks.
TEST(rope, TowRopeHangsAsTheCatenaryAndTheHooksCarryItsWeight)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kGliderFolder, "glider2m"));
    qzmodel* other = flight.AddModel(kGliderFolder, "glider2m");
    qzmodel* line = flight.AddModel(kObjects + "rope", "rope");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(line, nullptr);
    rope* towRope = qzuniverse_As<rope>(line->FindComponent(qzstring("TheRope")));
    ASSERT_NE(towRope, nullptr);
    flight.Place({0.0, 0.0, 20.0}, 0.0, 0.0);
    other->Reset({40.0, 0.0, 20.0}, qzmatrix3d{});
    for (qzmodel* glider : {&flight.model, other})
    {
        rigidbody* body = qzuniverse_As<rigidbody>(glider->FindComponent(qzstring("Fuselage")));
        ASSERT_NE(body, nullptr);
        body->SetHeld(true);
    }
    ASSERT_TRUE(line->LinkObjectProperty(qzstring("TheRope.Hook0"), flight.model, qzstring("TowHook")));
    ASSERT_TRUE(line->LinkObjectProperty(qzstring("TheRope.Hook1"), *other, qzstring("TowHook")));
    line->SetValue(qzstring("TheRope.SetTotalLength"), 50.0);
    for (qzuniverse* component : line->GetComponents())
    {
        component->Refresh();
    }
    EXPECT_EQ(towRope->IsConnected(), 1.0);
    // Damped to rest: a larger share of the segments' damping across them brings the swing of the zigzag layout
    // near critical damping.
    SetRopeProperty(*towRope, "StabilityDamping", "0.05");
    flight.Fly(30.0);
    double fastest = 0.0;
    for (int32_t i = 0; i < towRope->GetElementCount(); ++i)
    {
        fastest = std::max(fastest, Norm(towRope->GetVelocity(i)));
    }
    EXPECT_LT(fastest, 1e-3);

    const int32_t n = towRope->GetElementCount();
    const qzvector3d start = towRope->GetPosition(0);
    const qzvector3d end = towRope->GetPosition(n - 1);
    const double span = Norm(Minus(end, start));
    const double a = CatenaryParameter(50.0, span);
    const double expected = a * (std::cosh(span / (2.0 * a)) - 1.0);
    const double middle = 0.5 * (towRope->GetPosition(n / 2 - 1).z + towRope->GetPosition(n / 2).z);
    const double sag = 0.5 * (start.z + end.z) - middle;
    std::printf("tow rope: span %.3f m, sag %.3f m (catenary %.3f m)\n", span, sag, expected);
    EXPECT_NEAR(span, 40.0, 0.5);
    EXPECT_NEAR(sag, expected, 0.02 * expected);

    double weight = 0.0;
    for (int32_t i = 0; i < n; ++i)
    {
        weight += towRope->GetElementMass(i) * kRopeG;
    }
    const double carried = -(towRope->GetElementForce(0).z + towRope->GetElementForce(n - 1).z);
    std::printf("tow rope: weight %.5f N, carried by the hooks %.5f N\n", weight, carried);
    EXPECT_NEAR(carried, weight, 0.01 * weight);
}

// A winch launch of the glider: its winch hook on the winch rope of the winch 200 m ahead, linked and set as the
// winch aid does it, switched on with some up elevator. The glider climbs on the line within its pull limits and
// the hook slides out once the line passes behind it; from lift-off to release its gain of energy equals the work
// of the rope at the hook and of the air.
TEST(rope, WinchLaunchClimbsAndReleasesAndTheEnergyBalances)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kGliderFolder, "glider2m"));
    qzmodel* winch = flight.AddModel(kObjects + "winch", "winch");
    ASSERT_NE(winch, nullptr);
    rope* line = qzuniverse_As<rope>(winch->FindComponent(qzstring("TheWinchRope")));
    ASSERT_NE(line, nullptr);
    flight.Place({0.0, 0.0, 0.1}, 0.0, 0.0);
    winch->Reset({200.0, 0.0, 0.0}, qzmatrix3d{});
    flight.Fly(1.0); // settled on its wheel
    rigidbody& body = flight.Body();
    const double groundZ = body.GetPosition().z;

    ASSERT_TRUE(winch->LinkObjectProperty(qzstring("TheWinchRope.Hook0"), flight.model, qzstring("WinchHook")));
    winch->SetValue(qzstring("TheWinchRope.SetSwitchedOn"), 0.0);
    winch->SetValue(qzstring("TheWinchRope.SetAircraftVMin"), 7.0);
    winch->SetValue(qzstring("TheWinchRope.SetAircraftMass"), 1.0);
    winch->SetValue(qzstring("TheWinchRope.SetAircraftWingspan"), 1.0);
    winch->SetValue(qzstring("TheWinchRope.SetDragSpeedRatio"), 1.5);
    for (qzuniverse* component : winch->GetComponents())
    {
        component->Refresh();
    }
    ASSERT_EQ(line->IsConnected(), 1.0);
    const double maxDragSpeed = 1.2 * 7.0 * 1.5;
    winch->SetValue(qzstring("TheWinchRope.SetSwitchedOn"), 1.0);
    flight.controller.Set("Elevator", -0.3f); // up elevator

    work_meter meter(body, *line);
    flight.AddObserver(meter);
    bool airborne = false;
    double startEnergy = 0.0;
    double top = 0.0;
    double frames = 0;
    while (line->GetHook0() != nullptr && frames < 60 * 60)
    {
        flight.Frame(1.0 / 60.0);
        ++frames;
        if (!airborne && body.GetPosition().z > groundZ + 0.5)
        {
            airborne = true;
            startEnergy = Energy(body);
            meter.Reset();
        }
        top = std::max(top, body.GetPosition().z);
    }
    ASSERT_TRUE(airborne);
    ASSERT_EQ(line->GetHook0(), nullptr) << "still on the line after a minute";
    const double gain = Energy(body) - startEnergy;
    const double work = meter.GetRopeWork() + meter.GetAirWork();
    std::printf("winch launch: released after %.1f s at %.1f m (top %.1f m), pull up to %.1f N, reel speed up to "
                "%.2f m/s; energy gain %.2f J, rope work %.2f J, air work %.2f J\n",
                frames / 60.0, body.GetPosition().z, top, meter.GetMaxPull(), meter.GetMaxReelSpeed(), gain,
                meter.GetRopeWork(), meter.GetAirWork());
    EXPECT_GT(top, 20.0);
    // Slid out, not torn off: the pull stayed below the line's MaximumForce and the winch still holds its end.
    EXPECT_LT(meter.GetMaxPull(), 200.0);
    EXPECT_EQ(line->GetBody1(), winch->FindComponent(qzstring("TheWinch")));
    EXPECT_LE(meter.GetMaxReelSpeed(), maxDragSpeed);
    EXPECT_NEAR(gain, work, 0.01 * std::fabs(gain));
}

// Each auxiliary model the launch aids take loads through the model loader with the components they link by name.
TEST(rope, TheLaunchAidModelsLoadWithTheirNamedComponents)
{
    const struct
    {
        const char* folder;
        const char* file;
        const char* components[2];
    } cases[] = {{"rope", "rope", {"TheRope", nullptr}},
                 {"winch", "winch", {"TheWinch", "TheWinchRope"}},
                 {"winch_large", "winch_large", {"TheWinch", "TheWinchRope"}},
                 {"winch", "pulley", {"ThePulley", nullptr}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        qzflight_harness flight;
        const qzmodel* aid = flight.AddModel(kObjects + c.folder, c.file);
        ASSERT_NE(aid, nullptr);
        for (const char* name : c.components)
        {
            if (name != nullptr)
            {
                EXPECT_NE(aid->FindComponent(qzstring::ConstructFromChars(64, name)), nullptr) << name;
            }
        }
        if (rope* line = qzuniverse_As<rope>(aid->FindComponent(qzstring("TheWinchRope"))))
        {
            // Held at the drum, free at the other end until the winch aid links a hook.
            EXPECT_EQ(line->GetBody1(), aid->FindComponent(qzstring("TheWinch")));
            EXPECT_EQ(line->IsConnected(), 0.0);
        }
    }
}

namespace
{
// Averages, over the accepted integrator steps while recording, of the balance along the glider's path: the rope's
// pull at its tow hook, the air's drag (the air's force against the path) and the weight's share along the path.
class tow_meter : public qzuniverse
{
public:
    tow_meter(rigidbody& body, rope& line)
        : m_Body(body)
        , m_Rope(line)
    {
    }

    void Compute(double) override
    {
        const qzvector3d pull = m_Rope.GetElementForce(m_Rope.GetElementCount() - 1);
        const qzvector3d v = m_Body.GetVelocity();
        const double speed = Norm(v);
        const qzvector3d path = {v.x / speed, v.y / speed, v.z / speed};
        const qzvector3d force = m_Body.GetForce();
        const double weight = m_Body.GetMass() * kRopeG;
        const qzvector3d air = {force.x - pull.x, force.y - pull.y, force.z + weight - pull.z};
        m_Along = Dot(pull, path);
        m_Drag = -Dot(air, path);
        m_Climb = weight * path.z;
    }

    void StepAccepted(double*) override
    {
        if (recording)
        {
            along += m_Along;
            drag += m_Drag;
            climb += m_Climb;
            ++count;
        }
    }

    bool recording = false;
    double along = 0.0;
    double drag = 0.0;
    double climb = 0.0;
    int64_t count = 0;

private:
    rigidbody& m_Body;
    rope& m_Rope;
    double m_Along = 0.0;
    double m_Drag = 0.0;
    double m_Climb = 0.0;
};

double PitchOf(const rigidbody& body)
{
    return std::asin(std::clamp(body.GetAxes().m[2], -1.0, 1.0));
}

double RollOf(const rigidbody& body) // right wing down positive
{
    return std::asin(std::clamp(body.GetAxes().m[5], -1.0, 1.0));
}
} // namespace

// The trainer tows the glider on the 20 m rope as the glider tow connects them, both flown by simple holds (the
// trainer at full throttle and a fixed pitch, the glider level with it). In the steady towed climb the rope's pull
// at the glider's hook along its path carries its drag and its weight's share along the climb.
TEST(rope, TowedClimbRopePullEqualsGliderDragPlusWeightAlongTheClimb)
{
    const std::string trainerFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40";
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(trainerFolder, "trainer40"));
    qzmodel* glider = flight.AddModel(kGliderFolder, "glider2m");
    qzmodel* line = flight.AddModel(kObjects + "rope", "rope");
    ASSERT_NE(glider, nullptr);
    ASSERT_NE(line, nullptr);
    qzflight_controller gliderStick;
    ASSERT_TRUE(qzmodel_AssignController(*glider, &gliderStick, 0));
    rope* towRope = qzuniverse_As<rope>(line->FindComponent(qzstring("TheRope")));
    rigidbody* gliderBody = qzuniverse_As<rigidbody>(glider->FindComponent(qzstring("Fuselage")));
    ASSERT_NE(towRope, nullptr);
    ASSERT_NE(gliderBody, nullptr);

    constexpr double kSpeed = 15.0;
    flight.Place({18.0, 0.0, 100.0}, 0.0, kSpeed);
    glider->Reset({0.0, 0.0, 100.0}, qzmatrix3d{});
    glider->SetVelocity({kSpeed, 0.0, 0.0}, {});
    ASSERT_TRUE(line->LinkObjectProperty(qzstring("TheRope.Hook0"), flight.model, qzstring("TowHook")));
    ASSERT_TRUE(line->LinkObjectProperty(qzstring("TheRope.Hook1"), *glider, qzstring("TowHook")));
    line->SetValue(qzstring("TheRope.SetTotalLength"), 20.0);
    for (qzuniverse* component : line->GetComponents())
    {
        component->Refresh();
    }
    ASSERT_EQ(towRope->IsConnected(), 1.0);

    tow_meter meter(*gliderBody, *towRope);
    flight.AddObserver(meter);
    rigidbody& trainer = flight.Body();
    constexpr double kFrame = 1.0 / 60.0;
    constexpr double kClimbPitch = 0.12; // rad
    const auto hold = [&]()
    {
        const qzvector3d tr = qzbodymath_MultiplyTransposed(trainer.GetAxes(), trainer.GetAngularVelocity());
        const qzvector3d gr = qzbodymath_MultiplyTransposed(gliderBody->GetAxes(), gliderBody->GetAngularVelocity());
        flight.controller.Set("Throttle", 1.0f);
        flight.controller.Set("Elevator",
                              float(std::clamp(-3.0 * (kClimbPitch - PitchOf(trainer)) - 0.5 * tr.y, -1.0, 1.0)));
        flight.controller.Set("Aileron", float(std::clamp(-2.0 * RollOf(trainer) - 0.3 * tr.x, -1.0, 1.0)));
        const double above = gliderBody->GetPosition().z - trainer.GetPosition().z;
        const double pitchTarget = PitchOf(trainer) - std::clamp(0.05 * above, -0.2, 0.2);
        gliderStick.Set("Elevator",
                        float(std::clamp(-3.0 * (pitchTarget - PitchOf(*gliderBody)) - 0.5 * gr.y, -1.0, 1.0)));
        gliderStick.Set("Aileron", float(std::clamp(-2.0 * RollOf(*gliderBody) - 0.3 * gr.x, -1.0, 1.0)));
    };
    const auto fly = [&](double seconds, std::vector<double>* speeds, std::vector<double>* climbs)
    {
        for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i)
        {
            hold();
            flight.Frame(kFrame);
            if (speeds != nullptr)
            {
                speeds->push_back(Norm(gliderBody->GetVelocity()));
                climbs->push_back(gliderBody->GetVelocity().z);
            }
        }
    };
    fly(25.0, nullptr, nullptr);
    std::vector<double> speeds;
    std::vector<double> climbs;
    meter.recording = true;
    fly(5.0, &speeds, &climbs);
    meter.recording = false;

    const auto [slow, fast] = std::minmax_element(speeds.begin(), speeds.end());
    const auto [low, high] = std::minmax_element(climbs.begin(), climbs.end());
    const double along = meter.along / double(meter.count);
    const double drag = meter.drag / double(meter.count);
    const double climb = meter.climb / double(meter.count);
    std::printf("towed climb: speed %.2f..%.2f m/s, climb %.3f..%.3f m/s; rope %.3f N, drag %.3f N + weight %.3f N\n",
                *slow, *fast, *low, *high, along, drag, climb);
    EXPECT_LT(*fast - *slow, 0.02 * *fast);
    EXPECT_LT(*high - *low, 0.02 * *high);
    EXPECT_GT(*low, 0.5);
    EXPECT_NEAR(along, drag + climb, 0.05 * along);
}
