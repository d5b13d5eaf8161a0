/*
 * Exercises the copilot block on small models read from definition text, with one constant block
 * per bound input. Most tests place the body by hand, evaluate or step the copilot alone, and read
 * its outputs, hold flags and state derivatives. The derivatives matter because held aileron and
 * elevator commands reach the outputs through states 6 and 7, which are still 0 after a reset. The
 * last two tests close the loop: a point-mass aeroplane takes the outputs, and its motion is
 * written back to the body before each step. A pose has to be set before AfterReset for the
 * references to start there.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/signal/constant.h"
#include "physics/signal/copilot.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double kPilotPi = 3.141592653589793;
// Serves both as a broken input and as the result of an unknown probe, where it makes every
// comparison fail.
constexpr double kPilotNaN = std::numeric_limits<double>::quiet_NaN();

// An input of the copilot bound to a constant block named after it, and the constant's first value.
struct Binding
{
    // The copilot's member name. The constant block that feeds it is named "k" plus this key, so
    // Set can find it again later.
    const char* key;
    double value;
};

// The closing bracket is put straight after lines, so a non-empty lines has to end with a newline
// of its own.
std::string PilotComponent(const std::string& type, const std::string& name, const std::string& lines)
{
    return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + lines + ">\n";
}

std::string Number(double value)
{
    // Seventeen significant digits tell any two doubles apart, so the text does not round the
    // value: 0.1 is written as 0.10000000000000001. The longest such text has 24 characters, well
    // within the buffer.
    char text[64];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

// Where the body is and how it moves: heading from the world x axis toward y, pitch up and bank right (all
// angles in rad), speed along its x axis, angular velocity in the world.
struct Pose
{
    // Every argument has a default, so a table row can write {} for a level body at rest or {0.0,
    // 0.0, 0.0, 20.0} for level flight at 20 m/s. The position is not an argument and stays at its
    // initial value.
    Pose(double heading_ = 0.0, double pitch_ = 0.0, double bank_ = 0.0, double speed_ = 0.0,
         const qzvector3d& angularVelocity_ = {})
        : heading(heading_)
        , pitch(pitch_)
        , bank(bank_)
        , speed(speed_)
        , angularVelocity(angularVelocity_)
    {
    }

    double heading = 0.0;
    double pitch = 0.0;
    double bank = 0.0;
    double speed = 0.0;
    qzvector3d angularVelocity;
    // The same height as R0 in the definition text. It lies between the target altitudes 1000 and
    // 0 of the climb rows, so one pose serves for both climbing and descending.
    qzvector3d position = {0.0, 0.0, 100.0};
};

// Body axes of a pose: x forward, y to the left wing, z up; a right bank lifts y (its sine is y·ẑ).
qzmatrix3d Axes(const Pose& pose)
{
    // The forward axis comes from heading and pitch alone; the bank then turns the other two about
    // it. With heading and pitch 0 and a bank of 0.3, y becomes (0, 0.955, 0.296) and z becomes
    // (0, -0.296, 0.955), so the left wing is up and the lift axis leans to the right.
    const qzvector3d x = {std::cos(pose.pitch) * std::cos(pose.heading), std::cos(pose.pitch) * std::sin(pose.heading),
                          std::sin(pose.pitch)};
    const qzvector3d left = {-std::sin(pose.heading), std::cos(pose.heading), 0.0};
    const qzvector3d up = qzbodymath_Cross(x, left);
    const qzvector3d y =
        qzbodymath_Add(qzbodymath_Scale(left, std::cos(pose.bank)), qzbodymath_Scale(up, std::sin(pose.bank)));
    const qzvector3d z = qzbodymath_Cross(x, y);
    // The numbers list one axis after the other. Move reads column 0 of the result as the forward
    // axis, so this order and qzbodymath_Column have to agree.
    return qzmatrix3d{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}};
}

// A model of a body, a telemetry, the copilot and one constant block per bound input, read from definition
// text. The body is moved by hand (SetMotion), never integrated: only the copilot is stepped.
class copilot_flight
{
public:
    explicit copilot_flight(const std::vector<Binding>& inputs, const std::string& keys = "", bool withBody = true,
                            bool withTelemetry = true)
        : m_Run(Definition(inputs, keys, withBody, withTelemetry))
    {
        // The lookups go by the names that Definition writes. The hub stays null when the model
        // was asked for without a telemetry; the other two are what IsReady checks, so a test
        // asserts that before it uses them.
        pilot = m_Run.Find<copilot>("C");
        body = m_Run.Find<rigidbody>("B");
        hub = m_Run.Find<telemetry>("T");
        for (qzuniverse* component : m_Run.model.GetComponents())
        {
            // The components are connected by hand here, since the test steps the copilot directly
            // instead of running the whole model.
            component->SetAirData(m_Run.model.GetAirData());
            component->SetTelemetry(hub);
        }
        m_Stepper.Add(pilot);
        m_Stepper.Prepare();
        // The initial snapshot has to exist before the reset, because the reset brings states 0, 2
        // and 5 back from it and restarts the others.
        m_Run.model.CaptureInitialStates();
        m_Run.model.Reset({}, qzmatrix3d{});
    }

    bool IsReady() const { return m_Run.IsRead() && pilot != nullptr && body != nullptr; }

    qzmodel& GetModel() { return m_Run.model; }

    // The key has to be among the inputs given to the constructor: only those have a constant, and
    // the result of Find is dereferenced. The new value takes effect at the next evaluation.
    void Set(const std::string& key, double value) { SetConstant(*m_Run.Find<constant>(("k" + key).c_str()), value); }

    void Move(const Pose& pose)
    {
        const qzmatrix3d axes = Axes(pose);
        // The velocity is laid along the body's own x axis, so the body moves without sideslip
        // whatever its attitude. Only the body changes here; the copilot's references follow when
        // AfterReset is called.
        body->SetMotion(pose.position, qzbodymath_Scale(qzbodymath_Column(axes, 0), pose.speed),
                        qzquaterniond::FromMatrix3d(axes), pose.angularVelocity);
    }

    // One evaluation as the integrator makes it, leaving the states where they are.
    void Evaluate(double t = 0.0)
    {
        // The states are read and written back unchanged, so repeated calls advance the hold logic
        // but not the filters or integrators. y is overwritten by this line: a test that edits y
        // has to pass it to SetStates itself before calling Evaluate.
        pilot->GetStates(y.data());
        pilot->SetStates(t, y.data());
        pilot->Compute(t);
        pilot->GetDerivatives(t, y.data(), dy.data());
    }

    // Integrates the copilot by count steps of h seconds. y and dy keep the values of the last
    // Evaluate, so a test that wants fresh rates evaluates once more after stepping.
    void Step(double h, int count = 1) { m_Stepper.Step(h, count); }

    copilot* pilot = nullptr;
    rigidbody* body = nullptr;
    telemetry* hub = nullptr;
    // Tests address the entries by index: 3 and 4 are the bank and pitch references, 6 and 7 the
    // filtered aileron and elevator commands, and 8 the throttle integrator.
    std::array<double, copilot::kStateCount> y = {};
    std::array<double, copilot::kStateCount> dy = {};

private:
    // Static because it runs in the constructor's initializer list, where it makes the text that
    // m_Run is built from. A binding {"Engaged", 4} gives a constant kEngaged with the value 4 and
    // the copilot line <[input][Engaged][kEngaged.Output]>.
    static std::string Definition(const std::vector<Binding>& inputs, const std::string& keys, bool withBody,
                                  bool withTelemetry)
    {
        std::string text = "<[file][][]\n<[section][dynamics][]\n";
        text += PilotComponent("rigidbody", "B", "<[float64][Mass][1]>\n<[qzvector3d][R0][0 0 100]>\n");
        if (withTelemetry)
        {
            text += PilotComponent("telemetry", "T", "<[string8][Body][B]>\n");
        }
        // Only the copilot's reference to the body is left out. The body itself is still in the
        // model, so IsReady holds, and keys may then supply a Body line of its own that names
        // something else.
        std::string lines = withBody ? "<[string8][Body][B]>\n" : "";
        for (const Binding& input : inputs)
        {
            const std::string source = std::string("k") + input.key;
            text += PilotComponent("constant", source, "<[float64][Value][" + Number(input.value) + "]>\n");
            lines += "<[input][" + std::string(input.key) + "][" + source + ".Output]>\n";
        }
        text += PilotComponent("copilot", "C", lines + keys);
        // Closes the section and the file opened by the first line of the text.
        return text + ">\n>\n";
    }

    // Declared before the stepper and so destroyed after it, because the stepper has been given a
    // component of this model.
    qzmodel_testrun m_Run;
    body_stepper m_Stepper;
};

// What a row of the table reads after its evaluations.
enum class PilotProbe
{
    Aileron,
    Elevator,
    Rudder,
    Steering,
    Throttle,
    Throttle3,
    PropellerSpeed,
    PropellerSpeed1,
    Mode,
    Holds,       // 1 heading, 2 altitude, 4 speed, 8 vertical speed, 16 elevator override
    AileronRate, // dy6 = 4·(a − y6), y6 = 0 after a reset
    ElevatorRate // dy7 = 4·(e − y7)
};

double ReadPilot(copilot_flight& f, PilotProbe probe)
{
    copilot& c = *f.pilot;
    switch (probe)
    {
    case PilotProbe::Aileron:
        return c.GetOutputAileron();
    case PilotProbe::Elevator:
        return c.GetOutputElevator();
    case PilotProbe::Rudder:
        return c.GetOutputRudder();
    case PilotProbe::Steering:
        return c.GetOutputSteering();
    case PilotProbe::Throttle:
        return c.GetOutputThrottle(0);
    case PilotProbe::Throttle3:
        return c.GetOutputThrottle(3);
    case PilotProbe::PropellerSpeed:
        return c.GetOutputPropellerSpeed(0);
    case PilotProbe::PropellerSpeed1:
        return c.GetOutputPropellerSpeed(1);
    case PilotProbe::Mode:
        return c.GetOutputMode();
    // Each flag has its own bit, so one number checks which holds are active and which are not.
    // These bits are not those of Engaged: 4, 8, 16 and 32 there show up as 1, 2, 4 and 8 here.
    // Engaged 12 gives 1 + 2 + 16 = 19, as the altitude hold also takes over the elevator.
    case PilotProbe::Holds:
        return (c.IsHeadingHoldActive() ? 1 : 0) + (c.IsAltitudeHoldActive() ? 2 : 0) +
               (c.IsSpeedHoldActive() ? 4 : 0) + (c.IsVerticalSpeedHoldActive() ? 8 : 0) +
               (c.IsElevatorOverridden() ? 16 : 0);
    case PilotProbe::AileronRate:
        // Belongs to the last Evaluate. While state 6 is still 0 the rate is four times the
        // command, so a command of 0.25 reads 1.0.
        return f.dy[6];
    case PilotProbe::ElevatorRate:
        return f.dy[7];
    }
    return kPilotNaN;
}

// The pilot's sticks, trims and levers of most rows.
std::vector<Binding> Sticks(std::vector<Binding> more = {})
{
    // The two throttles and the two propeller speeds have different values, so a lever that reads
    // its neighbour's input gives a wrong number. Engaged is left out, which makes it an unbound
    // input unless the row adds it.
    std::vector<Binding> all = {{"InputAileron", 0.3},
                                {"InputElevator", -0.2},
                                {"InputRudder", 0.1},
                                {"InputAileronTrim", 0.1},
                                {"InputElevatorTrim", 0.05},
                                {"InputRudderTrim", -0.2},
                                {"InputThrottle", 0.7},
                                {"InputThrottle3", 0.2},
                                {"InputPropellerSpeed", 0.6},
                                {"InputPropellerSpeed1", 0.4},
                                {"InputTargetHeading", kPilotPi / 2},
                                {"InputTargetAltitude", 1000.0}};
    for (const Binding& extra : more)
    {
        auto same =
            std::find_if(all.begin(), all.end(), [&](const Binding& b) { return std::string(b.key) == extra.key; });
        if (same != all.end())
        {
            // A key that is already in the list is replaced and not added again, since a second
            // entry would put two constants of the same name, and two bindings of one input, into
            // the definition.
            same->value = extra.value;
        }
        else
        {
            all.push_back(extra);
        }
    }
    return all;
}

// Each stick with its trim: aileron 0.3 + 0.2·0.1, elevator −0.2 + 0.4·0.05, rudder 0.1 + 0.2·(−0.2).
constexpr double kTrimmedAileron = 0.32;
// Pulling is negative here: in the flight tests the aeroplane gains lift from a negative elevator.
constexpr double kTrimmedElevator = -0.18;
constexpr double kTrimmedRudder = 0.06;

struct PilotRow
{
    const char* what;
    std::vector<Binding> inputs;
    // Further definition lines of the copilot, placed after its bindings. Each has to end with a
    // newline.
    std::string keys;
    Pose pose;
    // The number of evaluations before the probes are read. A row sets 1 to look at the copilot
    // before the heading and altitude holds can engage.
    int computes = 2;
    std::vector<std::pair<PilotProbe, double>> expected;
};
} // namespace

TEST(copilot, TypeRecordMembersAndStates)
{
    // The object is made by name through the base type's record, as a definition reader would need
    // it; 7 is the length of the name. The cast below relies on that name, and the type is
    // compared right after it.
    qztyped_pointer made = qzuniverse::GetType().CreateByName("copilot", 7);
    ASSERT_NE(made.object, nullptr);
    auto* c = static_cast<copilot*>(made.object);
    EXPECT_EQ(made.type, &copilot::GetType());
    EXPECT_EQ(c->GetContinuousStateCount(), 11);
    EXPECT_EQ(c->GetDiscreteStateSize(), 0);
    // Zeroed first, so an entry that DescribeStates does not write fails the comparison.
    int32_t kinds[11] = {};
    c->DescribeStates(kinds);
    for (int32_t kind : kinds)
    {
        EXPECT_EQ(kind, 0x20000);
    }

    // Compared position by position, so the order counts as well: a member added, removed or moved
    // in the copilot's record needs the same change here.
    const std::pair<const char*, uint32_t> expected[] = {
        {"Body", 0x10000},
        {"Engaged", 0x4000000},
        {"InputThrottle", 0x4000000},
        {"InputThrottle1", 0x4000000},
        {"InputThrottle2", 0x4000000},
        {"InputThrottle3", 0x4000000},
        {"InputThrottle4", 0x4000000},
        {"InputPropellerSpeed", 0x4000000},
        {"InputPropellerSpeed1", 0x4000000},
        {"InputPropellerSpeed2", 0x4000000},
        {"InputPropellerSpeed3", 0x4000000},
        {"InputPropellerSpeed4", 0x4000000},
        {"InputAileron", 0x4000000},
        {"InputElevator", 0x4000000},
        {"InputRudder", 0x4000000},
        {"InputAileronTrim", 0x4000000},
        {"InputElevatorTrim", 0x4000000},
        {"InputRudderTrim", 0x4000000},
        {"OutputThrottle", 0x8000000},
        {"OutputThrottle1", 0x8000000},
        {"OutputThrottle2", 0x8000000},
        {"OutputThrottle3", 0x8000000},
        {"OutputThrottle4", 0x8000000},
        {"OutputAileron", 0x8000000},
        {"OutputElevator", 0x8000000},
        {"OutputRudder", 0x8000000},
        {"OutputSteering", 0x8000000},
        {"OutputMode", 0x8000000},
        {"OutputPropellerSpeed", 0x8000000},
        {"OutputPropellerSpeed1", 0x8000000},
        {"OutputPropellerSpeed2", 0x8000000},
        {"OutputPropellerSpeed3", 0x8000000},
        {"OutputPropellerSpeed4", 0x8000000},
        {"InputAirspeed", 0x4000000},
        {"TargetSpeed", 0},
        {"Glider", 0},
        {"Easy", 0},
        {"PitchDamping", 0},
        {"RollDamping", 0},
        {"RollGain", 0},
        {"ControlOutputSpeed", 0},
        {"MaximumBankAngle", 0},
        {"InputTargetAltitude", 0x4000000},
        {"InputTargetHeading", 0x4000000},
        {"InputTargetSpeed", 0x4000000},
        {"InputTargetVerticalSpeed", 0x4000000},
    };
    const auto& members = copilot::GetType().GetMembers();
    // The loop below indexes the expected table by the member count, so a different count has to
    // end the test here.
    ASSERT_EQ(members.GetCount(), std::size(expected));
    for (uint64_t i = 0; i < members.GetCount(); ++i)
    {
        const qzstring_view& name = members[i]->GetName();
        EXPECT_EQ(std::string(name.text, name.length), expected[i].first);
        EXPECT_EQ(members[i]->GetFlags(), expected[i].second) << expected[i].first;
    }
    // The plain members' initial values, as the definition writer would write them.
    const std::pair<const char*, double> values[] = {{"TargetSpeed", 50.0},       {"PitchDamping", 0.0},
                                                     {"RollDamping", 2.0},        {"RollGain", 4.0},
                                                     {"ControlOutputSpeed", 0.5}, {"MaximumBankAngle", 0.52}};
    for (const auto& [key, value] : values)
    {
        const qzmemberbase* member = copilot::GetType().FindProperty(key, std::strlen(key));
        ASSERT_NE(member, nullptr) << key;
        // The address is taken inside the object made above, so this reads what construction left
        // there. The cast is valid only for members that hold a double; the two bool members have
        // a loop of their own.
        EXPECT_EQ(*static_cast<const double*>(member->GetAddress(c)), value) << key;
    }
    for (const char* key : {"Glider", "Easy"})
    {
        const qzmemberbase* member = copilot::GetType().FindProperty(key, std::strlen(key));
        ASSERT_NE(member, nullptr) << key;
        EXPECT_FALSE(*static_cast<const bool*>(member->GetAddress(c))) << key;
    }
    // The type record created the object, so it is given back through qzmemory_Destroy and not
    // with delete.
    qzmemory_Destroy(c);
}

// The edge cases of the component, each on a model placed at the row's pose and evaluated as often as the row
// says (a heading or altitude hold needs two evaluations to engage).
TEST(copilot, CasesOverAKinematicBody)
{
    // A positive rate about the left wing's axis lowers the nose. With a damping of 0.5 the
    // elevator goes 0.5·0.2 = 0.1 further to the pulling side, from -0.18 to -0.28.
    const qzvector3d pitchRate = {0.0, 0.2, 0.0}; // about y_b of a level body at heading 0
    // Taken along the z axis of a body banked by 0.3, the same bank as in the row that uses it, so
    // the whole rate is yaw and no part of it shows up as pitch rate. It adds 2·0.1 = 0.2 to the
    // rudder of that row.
    const qzvector3d yawRate = qzbodymath_Scale(qzbodymath_Column(Axes({0.0, 0.0, 0.3}), 2), 0.1); // about z_b
    const double passThrough[] = {kTrimmedAileron, kTrimmedElevator, kTrimmedRudder};
    // What the copilot gives when no hold is active. The rows for an Engaged of 0, -1, 2.9 and
    // 1e10 and for an unbound one share it, so they prove that these values select nothing. The
    // steering works from the plain rudder 0.1, not from the trimmed 0.06.
    const auto pilotInputs = [&](double mode)
    {
        return std::vector<std::pair<PilotProbe, double>>{
            {PilotProbe::Aileron, passThrough[0]},
            {PilotProbe::Elevator, passThrough[1]},
            {PilotProbe::Rudder, passThrough[2]},
            {PilotProbe::Steering, 0.5 * 0.1 * 1.01}, // at rest: (0.1 + 0.4)·d·(1 + d²)
            {PilotProbe::Throttle, 0.7},
            {PilotProbe::Throttle3, 0.2},
            {PilotProbe::PropellerSpeed, 0.6},
            {PilotProbe::PropellerSpeed1, 0.4},
            {PilotProbe::Mode, mode},
            {PilotProbe::Holds, 0},
        };
    };
    // The wing leveller's answer to a bank of 0.1 is about 0.02 and passes unclamped. A bank of
    // 0.3 would ask for 0.2·0.296 = 0.059, which is why the row with that bank expects 0.05.
    const double leveller = 0.2 * std::sin(0.1);
    // clang-format off
    const PilotRow rows[] = {
        {"engaged 0: the pilot's inputs with their trims", Sticks({{"Engaged", 0.0}}), "", {}, 2, pilotInputs(0.0)},
        {"engaged -1 selects nothing, whatever its bits", Sticks({{"Engaged", -1.0}}), "", {}, 2, pilotInputs(0.0)},
        {"engaged unbound", Sticks(), "", {}, 2, pilotInputs(0.0)},
        {"pitch damping against the pitch rate", Sticks({{"Engaged", 0.0}}), "<[float64][PitchDamping][0.5]>\n",
         {0.0, 0.0, 0.0, 0.0, pitchRate}, 2, {{PilotProbe::Elevator, kTrimmedElevator - 0.5 * 0.2}}},
        {"easy: leveller clamped at 0.05, coordinated rudder, propeller curve", Sticks({{"Engaged", 0.0}}),
         "<[bool][Easy][true]>\n", {0.0, 0.0, 0.3, 0.0, yawRate}, 2,
         {{PilotProbe::Aileron, kTrimmedAileron - 0.05}, {PilotProbe::Rudder, kTrimmedRudder + 0.2 * 0.3 + 2.0 * 0.1},
          {PilotProbe::Elevator, kTrimmedElevator}, {PilotProbe::PropellerSpeed, 2.0 * 0.7 - 0.49},
          {PilotProbe::PropellerSpeed1, 0.0}, {PilotProbe::Throttle, 0.7}}},
        {"easy: a small left bank gets a little right aileron", Sticks({{"Engaged", 0.0}}), "<[bool][Easy][true]>\n",
         {0.0, 0.0, -0.1}, 2, {{PilotProbe::Aileron, kTrimmedAileron + leveller}}},
        {"easy: the coordinated rudder is clamped to 1", Sticks({{"Engaged", 0.0}, {"InputRudderTrim", 5.0}}),
         "<[bool][Easy][true]>\n", {}, 2, {{PilotProbe::Rudder, 1.0}}},
        {"engaged 4.7: heading hold", Sticks({{"Engaged", 4.7}}), "", {}, 2,
         {{PilotProbe::Holds, 1}, {PilotProbe::Aileron, 0.0}, {PilotProbe::Elevator, kTrimmedElevator}}},
        {"engaged 2.9: nothing", Sticks({{"Engaged", 2.9}}), "", {}, 2, pilotInputs(0.0)},
        {"engaged 12: heading and altitude", Sticks({{"Engaged", 12.0}}), "", {}, 2,
         {{PilotProbe::Holds, 1 + 2 + 16}, {PilotProbe::Aileron, 0.0}, {PilotProbe::Elevator, 0.0}}},
        {"engaged 36: heading and vertical speed", Sticks({{"Engaged", 36.0}}), "", {}, 2,
         {{PilotProbe::Holds, 1 + 8 + 16}, {PilotProbe::Aileron, 0.0}, {PilotProbe::Elevator, 0.0}}},
        {"engaged 1e10 is past the mode word: nothing", Sticks({{"Engaged", 1e10}}), "", {}, 2, pilotInputs(0.0)},
        {"heading hold waits for the second evaluation", Sticks({{"Engaged", 4.0}}), "", {}, 1,
         {{PilotProbe::Holds, 0}, {PilotProbe::Aileron, kTrimmedAileron}}},
        {"altitude hold waits for the second evaluation", Sticks({{"Engaged", 8.0}}), "", {}, 1,
         {{PilotProbe::Holds, 0}, {PilotProbe::Elevator, kTrimmedElevator}}},
        {"speed hold after a reset starts every throttle at 0.5", Sticks({{"Engaged", 16.0}}), "", {}, 1,
         {{PilotProbe::Holds, 4}, {PilotProbe::Throttle, 0.5}, {PilotProbe::Throttle3, 0.5}, {PilotProbe::Elevator, kTrimmedElevator}}},
        {"easy without speed hold: throttle 0.5 gives propeller speed 0.75", {{"InputThrottle", 0.5}},
         "<[bool][Easy][true]>\n", {}, 2, {{PilotProbe::PropellerSpeed, 0.75}}},
        {"easy with speed hold: the curve of the held throttle on every lever", Sticks({{"Engaged", 16.0}}),
         "<[bool][Easy][true]>\n", {}, 1, {{PilotProbe::PropellerSpeed, 0.75}, {PilotProbe::PropellerSpeed1, 0.75}}},
        {"steering at rest, rudder 1", {{"InputRudder", 1.0}}, "", {}, 2, {{PilotProbe::Steering, 1.0}}},
        {"steering at 20 m/s without yaw rate, rudder 1", {{"InputRudder", 1.0}}, "", {0.0, 0.0, 0.0, 20.0}, 2,
         {{PilotProbe::Steering, 0.6}}},
        {"steering at 20 m/s: yaw damping", {{"InputRudder", 0.0}}, "", {0.0, 0.0, 0.0, 20.0, {0.0, 0.0, 0.25}}, 2,
         {{PilotProbe::Steering, 4.0 * 0.5 * 0.25}}},
        // The target 90° to the left saturates the bank command: the aileron command is -limit·RollGain.
        {"bank limit 0.174 at V = 10 m/s", Sticks({{"Engaged", 4.0}}), "<[float64][RollGain][0.4]>\n", {}, 2,
         {{PilotProbe::AileronRate, -4.0 * 0.174 * 0.4}}},
        {"bank limit MaximumBankAngle at 100 m/s", Sticks({{"Engaged", 4.0}}), "<[float64][RollGain][0.4]>\n",
         {0.0, 0.0, 0.0, 100.0}, 2, {{PilotProbe::AileronRate, -4.0 * 0.52 * 0.4}}},
        {"bank limit of a lower MaximumBankAngle", Sticks({{"Engaged", 4.0}}),
         "<[float64][RollGain][0.4]>\n<[float64][MaximumBankAngle][0.3]>\n", {0.0, 0.0, 0.0, 100.0}, 2,
         {{PilotProbe::AileronRate, -4.0 * 0.3 * 0.4}}},
        // Level at 20 m/s far from the target: the climb command is the band's edge, e = c/20.
        {"climb band: +2.54 far below the target", Sticks({{"Engaged", 8.0}}), "", {0.0, 0.0, 0.0, 20.0}, 2,
         {{PilotProbe::ElevatorRate, 4.0 * 2.54 / 20.0}}},
        {"climb band: -2.54 far above the target", Sticks({{"Engaged", 8.0}, {"InputTargetAltitude", 0.0}}), "",
         {0.0, 0.0, 0.0, 20.0}, 2, {{PilotProbe::ElevatorRate, -4.0 * 2.54 / 20.0}}},
        {"climb band: a positive target widens the upper side",
         Sticks({{"Engaged", 8.0}, {"InputTargetVerticalSpeed", 4.0}}), "", {0.0, 0.0, 0.0, 20.0}, 2,
         {{PilotProbe::ElevatorRate, 4.0 * 4.0 / 20.0}}},
        {"climb band: ... and keeps the lower side",
         Sticks({{"Engaged", 8.0}, {"InputTargetVerticalSpeed", 4.0}, {"InputTargetAltitude", 0.0}}), "",
         {0.0, 0.0, 0.0, 20.0}, 2, {{PilotProbe::ElevatorRate, -4.0 * 2.54 / 20.0}}},
        {"climb band: a negative target narrows the lower side",
         Sticks({{"Engaged", 8.0}, {"InputTargetVerticalSpeed", -1.0}, {"InputTargetAltitude", 0.0}}), "",
         {0.0, 0.0, 0.0, 20.0}, 2, {{PilotProbe::ElevatorRate, -4.0 * 1.0 / 20.0}}},
        {"climb band: ... and keeps the upper side", Sticks({{"Engaged", 8.0}, {"InputTargetVerticalSpeed", -1.0}}),
         "", {0.0, 0.0, 0.0, 20.0}, 2, {{PilotProbe::ElevatorRate, 4.0 * 2.54 / 20.0}}},
        {"vertical speed hold replaces the altitude law",
         Sticks({{"Engaged", 40.0}, {"InputTargetVerticalSpeed", -1.0}}), "", {0.0, 0.0, 0.0, 20.0}, 2,
         {{PilotProbe::Holds, 2 + 8 + 16}, {PilotProbe::ElevatorRate, -4.0 * 1.0 / 20.0}}},
        {"glider speed hold: the pilot's throttles, speed on the elevator",
         Sticks({{"Engaged", 16.0}, {"InputAirspeed", 25.0}, {"InputTargetSpeed", 20.0}}), "<[bool][Glider][true]>\n",
         {0.0, 0.0, 0.0, 20.0}, 1,
         {{PilotProbe::Holds, 4 + 16}, {PilotProbe::Throttle, 0.7}, {PilotProbe::Throttle3, 0.2}, {PilotProbe::Elevator, 0.0},
          {PilotProbe::ElevatorRate, 4.0 * 5.08 * 0.04}}},
        {"glider speed hold replaces the altitude law",
         Sticks({{"Engaged", 24.0}, {"InputAirspeed", 19.0}, {"InputTargetSpeed", 20.0}}), "<[bool][Glider][true]>\n",
         {0.0, 0.0, 0.0, 20.0}, 2, {{PilotProbe::Holds, 2 + 4 + 16}, {PilotProbe::ElevatorRate, 4.0 * -2.0 * 0.04}}},
        {"speed hold without Glider leaves the elevator alone", Sticks({{"Engaged", 16.0}}), "",
         {0.0, 0.0, 0.0, 20.0}, 1, {{PilotProbe::Holds, 4}, {PilotProbe::Elevator, kTrimmedElevator}}},
    };
    // clang-format on
    for (const PilotRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Every row gets a model of its own, so no latch or state carries over. The bank limit
        // rows lower RollGain to 0.4 through keys: with the initial 4, a limit of 0.174 would ask
        // for 0.696 of aileron, which is cut to 0.25 and hides the limit. With 0.4 even 0.52·0.4 =
        // 0.208 stays below that cut.
        copilot_flight f(row.inputs, row.keys);
        ASSERT_TRUE(f.IsReady());
        f.Move(row.pose);
        f.pilot->AfterReset(); // placed at the pose: the references start at its attitude
        for (int i = 0; i < row.computes; ++i)
        {
            // Nothing is integrated, so the outputs of an engaged hold still read 0 and only the
            // rates show its command. Level at 20 m/s, a climb command of 2.54 gives an elevator
            // command of 2.54/20 = 0.127 and a rate of 4·0.127 = 0.508.
            f.Evaluate();
        }
        // Only the listed probes are compared; what a row leaves out is not checked by it.
        for (const auto& [probe, value] : row.expected)
        {
            SCOPED_TRACE(static_cast<int>(probe));
            EXPECT_NEAR(ReadPilot(f, probe), value, 1e-12);
        }
    }
}

TEST(copilot, HeadingAndAltitudeHoldsLatchOnTheSecondEvaluationAndDropOnTheFirst)
{
    copilot_flight f(Sticks({{"Engaged", 0.0}}));
    ASSERT_TRUE(f.IsReady());

    // One model runs through the whole sequence, so each entry depends on those before it. A
    // request must last for two evaluations in a row: 8, 0, 8 starts the wait again. With 12 after
    // a single 4, the heading engages first (1) and the altitude one evaluation later (19). Going
    // on to 8 drops the heading at once and leaves 18.
    const struct
    {
        // The value is read as bits: 13 is 1 + 4 + 8, where the 1 adds no hold, and 256 + 4 acts
        // like 4. With 255 the speed and vertical speed holds engage in the same evaluation, which
        // gives 31.
        double engaged;
        int holds; // as PilotProbe::Holds
    } sequence[] = {
        {4.0, 0},   {4.0, 1},    {4.0, 1},         {0.0, 0},  {4.0, 0}, {12.0, 1}, {12.0, 1 + 2 + 16},
        {8.0, 18},  {0.0, 0},    {8.0, 0},         {0.0, 0},  {8.0, 0}, {8.0, 18}, {13.0, 18},
        {13.0, 19}, {255.0, 31}, {256.0 + 4.0, 1}, {-4.0, 0}, {4.0, 0},
    };

    int step = 0;
    for (const auto& entry : sequence)
    {
        // The position in the sequence tells entries apart, since the same value of Engaged occurs
        // several times.
        SCOPED_TRACE(step++);
        f.Set("Engaged", entry.engaged);
        f.Evaluate();
        EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), entry.holds) << entry.engaged;
        // An engaged heading hold takes the aileron from state 6, which stays at 0 because nothing
        // is stepped; otherwise the trimmed stick passes through. The output therefore shows which
        // of the two sources is in use.
        EXPECT_EQ(f.pilot->GetOutputAileron(), (entry.holds & 1) != 0 ? 0.0 : kTrimmedAileron);
    }

    // An active hold follows its targets: the other side of the heading turns the bank command around.
    f.Move({0.0, 0.0, 0.0, 20.0});
    f.Set("Engaged", 4.0);
    // Two evaluations engage the hold however the sequence above ended.
    f.Evaluate();
    f.Evaluate();
    EXPECT_LT(f.dy[6], 0.0);
    f.Set("InputTargetHeading", -kPilotPi / 2);
    // One evaluation is enough here, since the hold is already active and only its target has
    // changed.
    f.Evaluate();
    EXPECT_GT(f.dy[6], 0.0);
}

// Past the attitude limits a held command may only bring the model back, whatever the target asks.
TEST(copilot, AttitudeLimitsStopTheHeldCommandsGoingFurther)
{
    const struct
    {
        const char* what;
        double engaged;
        double targetAltitude;
        // An index into the copilot's states: 3 for the bank reference, 4 for the pitch reference.
        int state;      // the reference driven past its limit
        double value;   // its value
        int rate;       // the command whose rate is read
        // Proves that the command is at work before the limit is tried; otherwise a 0 past the
        // limit would say nothing. For the aileron it is 4·0.25 = 1.0.
        double free;    // that rate within the limits
        double limited; // and past them
    } cases[] = {
        // Heading hold toward the right: a = +0.25 from a level body; past 0.7 of right bank it stops at 0.
        {"right bank", 4.0, 0.0, 3, 0.71, 6, 1.0, 0.0},
        // Toward the left from a left bank past -0.7: a = -0.25 stops at 0.
        {"left bank", 4.0, 0.0, 3, -0.71, 6, -1.0, 0.0},
        // Climbing toward the target: e = +0.127 stops at 0 past 0.45 of nose up.
        {"nose up", 8.0, 1000.0, 4, 0.46, 7, 4.0 * 0.127, 0.0},
        // Descending: e = -0.127 stops at 0 past -0.17 of nose down.
        {"nose down", 8.0, 0.0, 4, -0.18, 7, -4.0 * 0.127, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts the target on the side to which the bank is already past its limit: right for a
        // positive value, left for a negative one. The two altitude cases do not engage the
        // heading hold, so it has no effect there.
        const double heading = c.value > 0.0 ? -kPilotPi / 2 : kPilotPi / 2;
        copilot_flight f(Sticks(
            {{"Engaged", c.engaged}, {"InputTargetHeading", heading}, {"InputTargetAltitude", c.targetAltitude}}));
        ASSERT_TRUE(f.IsReady());
        // The speed enters the expected rates: the climb command 2.54 over 20 m/s is the 0.127
        // used in the table.
        f.Move({0.0, 0.0, 0.0, 20.0});
        f.pilot->AfterReset();
        f.Evaluate();
        f.Evaluate();
        EXPECT_NEAR(f.dy[c.rate], c.free, 1e-12);
        // Evaluate has just filled y, so only this one state differs from the run before. States 6
        // and 7 are still 0, and a rate of 0 therefore means that the command itself is 0.
        f.y[c.state] = c.value;
        f.pilot->SetStates(0.0, f.y.data());
        f.Evaluate();
        EXPECT_EQ(f.dy[c.rate], c.limited);
    }
}

TEST(copilot, StatesSurviveSnapshotsAndResetRestartsTheHolds)
{
    copilot_flight f(Sticks({{"Engaged", 28.0}, {"InputAirspeed", 18.0}, {"InputTargetSpeed", 20.0}}));
    ASSERT_TRUE(f.IsReady());
    // Eleven different values, so two states exchanged by the snapshot would be noticed.
    const double values[copilot::kStateCount] = {1.5, 0.25, -3.0, 0.1, -0.05, 7.0, 0.3, -0.2, 0.8, 0.4, -0.6};
    f.pilot->SetStates(0.0, values);
    qzlist<qzuniverse*> list;
    list.PushBack(f.pilot);
    qzuniverse_state snapshot(list);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    // Wipes the states in between. Without this, a Restore that did nothing would pass.
    f.pilot->SetStates(0.0, std::array<double, copilot::kStateCount>{}.data());
    ASSERT_TRUE(snapshot.Restore(list));
    for (int32_t i = 0; i < copilot::kStateCount; ++i)
    {
        EXPECT_EQ(f.pilot->GetState(i), values[i]) << i;
    }

    // Through the model's reset: states 0, 2 and 5 come back from the initial snapshot, the others restart.
    f.GetModel().CaptureInitialStates();
    f.Move({0.0, 0.0, 0.0, 20.0});
    f.Evaluate();
    f.Evaluate();
    f.Step(0.01, 50);
    ASSERT_TRUE(f.pilot->IsHeadingHoldActive());
    ASSERT_TRUE(f.pilot->IsAltitudeHoldActive());
    // State 1 restarts at 0.5, so it has to differ from that before the reset for the comparison
    // below to mean something.
    ASSERT_NE(f.pilot->GetState(1), 0.5);
    f.GetModel().Reset({}, qzmatrix3d{});
    // States 1 and 8 restart at 0.5, and those that neither restart there nor come from the
    // snapshot restart at 0.
    const double reset[copilot::kStateCount] = {1.5, 0.5, -3.0, 0.0, 0.0, 7.0, 0.0, 0.0, 0.5, 0.0, 0.0};
    for (int32_t i = 0; i < copilot::kStateCount; ++i)
    {
        EXPECT_EQ(f.pilot->GetState(i), reset[i]) << i;
    }
    EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), 0);
    f.Evaluate();
    EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), 4); // speed at once, heading and altitude on the next evaluation
    // The held throttle comes from state 8, which the reset has put back to 0.5.
    EXPECT_EQ(f.pilot->GetOutputThrottle(0), 0.5);
    f.Evaluate();
    EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), 1 + 2 + 4 + 16);
}

TEST(copilot, ComputeCopiesTheBlockIntoTheTelemetry)
{
    copilot_flight f(Sticks({{"Engaged", 12.0}}));
    ASSERT_TRUE(f.IsReady());
    ASSERT_NE(f.hub, nullptr);
    // A pose away from level and from the targets, stepped for one second, moves states 6 and 7
    // off 0.
    f.Move({0.3, 0.05, 0.1, 20.0});
    f.Evaluate();
    f.Step(0.01, 100);
    const double aileron = f.pilot->GetOutputAileron();
    const double elevator = f.pilot->GetOutputElevator();
    // A telemetry entry that was not written could also read 0, so the comparisons below need
    // values other than 0.
    ASSERT_NE(aileron, 0.0);
    ASSERT_NE(elevator, 0.0);
    // A leftover value in the entry that should be 0 shows that the copilot writes this entry too.
    f.hub->SetDisplayValue(3, 9.0);
    // The copy is made during the evaluation, not by Step alone being over. The states do not move
    // here, so the aileron and elevator read above still apply.
    f.Evaluate();
    EXPECT_EQ(f.hub->GetDisplayValue(0), aileron);
    EXPECT_EQ(f.hub->GetDisplayValue(1), elevator);
    EXPECT_EQ(f.hub->GetDisplayValue(2), f.pilot->GetState(1));
    EXPECT_EQ(f.hub->GetDisplayValue(3), 0.0);

    // Without a telemetry the laws run the same and nothing is copied anywhere.
    copilot_flight alone(Sticks({{"Engaged", 12.0}}), "", true, false);
    ASSERT_TRUE(alone.IsReady());
    EXPECT_EQ(alone.pilot->GetTelemetry(), nullptr);
    alone.Move({0.3, 0.05, 0.1, 20.0});
    alone.Evaluate();
    alone.Step(0.01, 100);
    // Compared exactly, since both copilots went through the same evaluations and steps from the
    // same pose.
    EXPECT_EQ(alone.pilot->GetOutputAileron(), aileron);
    EXPECT_EQ(alone.pilot->GetOutputElevator(), elevator);
}

// A copilot whose Body names nothing warns once and stays inert: every output is the pilot's own input, without
// trims or any law, and the states stand still whatever the mode.
TEST(copilot, WithoutBodyPassesTheInputsThroughUnchanged)
{
    // Has to exist before the model is built, because the warning is expected by the time
    // construction is over.
    qztest_logcapture log;
    // Asks for the four holds at once (60 = 4 + 8 + 16 + 32), the easy mode and pitch damping, so
    // a law that still ran would change an output. The false leaves out the usual Body line, and
    // the keys name a body that does not exist.
    copilot_flight f(Sticks({{"Engaged", 60.0}, {"InputAirspeed", 30.0}, {"InputTargetSpeed", 20.0}}),
                     "<[string8][Body][Nobody]>\n<[bool][Easy][true]>\n<[float64][PitchDamping][1]>\n", false);
    ASSERT_TRUE(f.IsReady());
    EXPECT_EQ(log.Count("WARNING: copilot 'C' has no Body; "), 1) << log.GetText();
    // The looser text also counts a second warning in other words, which the check above would
    // miss.
    EXPECT_EQ(log.Count("has no Body"), 1) << log.GetText();

    f.y.fill(0.0);
    f.pilot->GetStates(f.y.data());
    const auto before = f.y;
    // Filled with 1 so that rates which are not written at all fail as well.
    f.dy.fill(1.0);
    f.Evaluate();
    f.Evaluate();
    for (double rate : f.dy)
    {
        EXPECT_EQ(rate, 0.0);
    }
    f.Step(0.01, 100);
    f.pilot->GetStates(f.y.data());
    EXPECT_EQ(f.y, before);
    EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), 0);
    // These are the plain sticks: aileron 0.3 instead of the trimmed 0.32, and steering equal to
    // the rudder input 0.1 instead of the 0.0505 that the steering law gives at rest.
    const std::pair<PilotProbe, double> outputs[] = {
        {PilotProbe::Aileron, 0.3},        {PilotProbe::Elevator, -0.2},       {PilotProbe::Rudder, 0.1},
        {PilotProbe::Steering, 0.1},       {PilotProbe::Throttle, 0.7},        {PilotProbe::Throttle3, 0.2},
        {PilotProbe::PropellerSpeed, 0.6}, {PilotProbe::PropellerSpeed1, 0.4}, {PilotProbe::Mode, 0.0},
    };
    for (const auto& [probe, value] : outputs)
    {
        EXPECT_EQ(ReadPilot(f, probe), value) << static_cast<int>(probe);
    }
}

// A broken source (NaN, infinity) reads as an unbound one: no hold engages from it, no state is poisoned.
TEST(copilot, NonFiniteInputsReadAsZero)
{
    copilot_flight f(Sticks(
        {{"Engaged", 0.0}, {"InputAirspeed", 20.0}, {"InputTargetSpeed", 20.0}, {"InputTargetVerticalSpeed", 1.0}}));
    ASSERT_TRUE(f.IsReady());
    f.Move({0.2, 0.05, 0.1, 20.0, {0.1, 0.2, 0.3}});
    for (const double bad : {kPilotNaN, std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(bad);
        f.Set("Engaged", bad);
        f.Evaluate();
        // The second evaluation matters: after only one, the heading and altitude holds would be
        // off even for a good value.
        f.Evaluate();
        EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), 0);
    }
    // Selects the four holds with finite targets still in place; the loop below then breaks every
    // bound input except Engaged.
    f.Set("Engaged", 4.0 + 8.0 + 16.0 + 32.0);
    for (const char* key :
         {"InputAileron", "InputElevator", "InputRudder", "InputAileronTrim", "InputElevatorTrim", "InputRudderTrim",
          "InputThrottle", "InputThrottle3", "InputPropellerSpeed", "InputPropellerSpeed1", "InputTargetHeading",
          "InputTargetAltitude", "InputAirspeed", "InputTargetSpeed", "InputTargetVerticalSpeed"})
    {
        f.Set(key, kPilotNaN);
    }
    // Two seconds of steps give a NaN time to spread, since a state that once becomes NaN does not
    // recover by integration.
    f.Step(0.01, 200);
    // Refreshes dy, which Step leaves alone, for the checks on the rates.
    f.Evaluate();
    EXPECT_EQ(ReadPilot(f, PilotProbe::Holds), 31);
    for (int32_t i = 0; i < copilot::kStateCount; ++i)
    {
        EXPECT_TRUE(std::isfinite(f.pilot->GetState(i))) << i;
        EXPECT_TRUE(std::isfinite(f.dy[i])) << i;
    }
    for (PilotProbe probe : {PilotProbe::Aileron, PilotProbe::Elevator, PilotProbe::Rudder, PilotProbe::Steering,
                             PilotProbe::Throttle, PilotProbe::PropellerSpeed})
    {
        EXPECT_TRUE(std::isfinite(ReadPilot(f, probe))) << static_cast<int>(probe);
    }

    // Off again, the pilot's broken inputs pass as 0.
    f.Set("Engaged", 0.0);
    // One evaluation is enough, because the holds drop as soon as they are no longer requested.
    // Stick and trim both read 0, so the sums are exactly 0.
    f.Evaluate();
    EXPECT_EQ(f.pilot->GetOutputAileron(), 0.0);
    EXPECT_EQ(f.pilot->GetOutputRudder(), 0.0);
    EXPECT_EQ(f.pilot->GetOutputThrottle(0), 0.0);
    EXPECT_EQ(f.pilot->GetOutputPropellerSpeed(1), 0.0);
}

// Unbound inputs read 0: the heading hold aims at heading 0 and a speed hold without an airspeed reading runs
// the throttle up to 1, its integrator never past it; a reset starts it at 0.5 again.
TEST(copilot, UnboundInputsReadZero)
{
    // Only these two are bound. The airspeed stays at 0 against a target of 20, so the speed error
    // does not close and the throttle keeps being driven upward.
    copilot_flight f({{"Engaged", 4.0 + 16.0}, {"InputTargetSpeed", 20.0}});
    ASSERT_TRUE(f.IsReady());
    // Heading 30° left of the world x axis: the hold banks right, as far as 0.174 allows, at full aileron rate.
    f.Move({kPilotPi / 6, 0.0, 0.0, 20.0});
    f.pilot->AfterReset();
    f.Evaluate();
    f.Evaluate();
    ASSERT_TRUE(f.pilot->IsHeadingHoldActive());
    // A positive rate is right aileron, the way back to heading 0; 0.25 is the largest command the
    // hold gives.
    EXPECT_NEAR(f.dy[6], 4.0 * 0.25, 1e-12);
    EXPECT_EQ(f.pilot->GetOutputRudder(), 0.0);
    EXPECT_EQ(f.pilot->GetOutputElevator(), 0.0);

    double highest = 0.0;
    for (int i = 0; i < 6000; ++i)
    {
        f.Step(0.01);
        // Taken after each of the 6000 steps (60 s), so an overshoot that later falls back is
        // caught too.
        highest = std::max(highest, f.pilot->GetState(8));
    }
    EXPECT_GT(f.pilot->GetOutputThrottle(0), 0.99);
    // Throttle 4 has no input bound and still follows the held throttle, as the hold drives every
    // lever.
    EXPECT_EQ(f.pilot->GetOutputThrottle(4), f.pilot->GetOutputThrottle(0));
    EXPECT_LE(highest, 1.0);

    f.GetModel().Reset({}, qzmatrix3d{});
    f.Evaluate();
    EXPECT_EQ(f.pilot->GetOutputThrottle(0), 0.5);
}

namespace
{
// A point-mass aeroplane flown by the copilot's outputs: it flies along its velocity, rolls at 1 rad/s per unit
// of aileron, carries lift along its z axis (what holds its flight path in a turn plus 2 g per unit of pulled
// elevator) and so turns from its bank; thrust up to 10 N against a drag that balances half throttle at
// 20 m/s. Mass 1 kg.
class copilot_pointmass
{
public:
    static constexpr double kGravity = 9.81;

    // Advances the aeroplane by h seconds. The speed must not be 0 and the flight path must not be
    // vertical, because the frame and the turn rate divide by lengths that vanish there.
    void Step(double h, double aileron, double elevator, double throttle)
    {
        const Frame f = GetFrame();
        const double cosPitch = std::hypot(f.x.x, f.x.y);
        // Dividing by the cosine of the roll keeps the vertical part of the lift equal to what the
        // path needs in a turn: at a roll of 0.174 the lift is 1.015 g. The floor of 0.3 keeps the
        // quotient finite near a roll of 90°. An elevator of -0.1 adds 0.2 g.
        const double lift = kGravity * (cosPitch / std::max(std::cos(m_Roll), 0.3) - 2.0 * elevator);
        const double speed = std::sqrt(qzbodymath_Dot(m_Velocity, m_Velocity));
        // At 20 m/s the drag is 0.0125·400 = 5 N, just what half throttle gives. Full throttle
        // balances it at about 28 m/s.
        const double push = 10.0 * throttle - 0.0125 * speed * speed;
        const qzvector3d acceleration = {f.x.x * push + f.z.x * lift, f.x.y * push + f.z.y * lift,
                                         f.x.z * push + f.z.z * lift - kGravity};
        // The roll rate about the flight direction plus the rate at which the velocity itself
        // turns, v × a / |v|². A right bank pulls the path to the right and gives a negative rate
        // about the world z axis.
        m_AngularVelocity =
            qzbodymath_Add(qzbodymath_Scale(f.x, aileron),
                           qzbodymath_Scale(qzbodymath_Cross(m_Velocity, acceleration), 1.0 / (speed * speed)));
        m_Roll += aileron * h;
        // The velocity is advanced first and the position then uses the new one. The frame and the
        // acceleration come from the state before the step.
        m_Velocity = qzbodymath_Add(m_Velocity, qzbodymath_Scale(acceleration, h));
        m_Position = qzbodymath_Add(m_Position, qzbodymath_Scale(m_Velocity, h));
    }

    void Place(rigidbody& body) const
    {
        const Frame f = GetFrame();
        // The same order of axes as in Axes above.
        const qzmatrix3d axes{{f.x.x, f.x.y, f.x.z, f.y.x, f.y.y, f.y.z, f.z.x, f.z.y, f.z.z}};
        body.SetMotion(m_Position, m_Velocity, qzquaterniond::FromMatrix3d(axes), m_AngularVelocity);
    }

    double GetSpeed() const { return std::sqrt(qzbodymath_Dot(m_Velocity, m_Velocity)); }

    // Lies between -π and π, so a difference of two headings has to be wrapped before it is
    // compared.
    double GetHeading() const { return std::atan2(m_Velocity.y, m_Velocity.x); }

    double GetHeight() const { return m_Position.z; }

    double GetBank() const { return GetFrame().y.z; } // sine

private:
    struct Frame
    {
        qzvector3d x, y, z;
    };

    Frame GetFrame() const
    {
        Frame f;
        // The nose points along the velocity, so this aeroplane has neither sideslip nor angle of
        // attack.
        f.x = qzbodymath_Scale(m_Velocity, 1.0 / GetSpeed());
        const qzvector3d side = qzbodymath_Cross({0.0, 0.0, 1.0}, f.x);
        // The cross product with the world's vertical is only as long as the cosine of the climb
        // angle and has to be brought back to length 1.
        const qzvector3d left = qzbodymath_Scale(side, 1.0 / std::sqrt(qzbodymath_Dot(side, side)));
        const qzvector3d up = qzbodymath_Cross(f.x, left);
        f.y = qzbodymath_Add(qzbodymath_Scale(left, std::cos(m_Roll)), qzbodymath_Scale(up, std::sin(m_Roll)));
        f.z = qzbodymath_Cross(f.x, f.y);
        return f;
    }

    // Starts at the height of the body in the definition and at the speed where half throttle
    // balances the drag.
    qzvector3d m_Position = {0.0, 0.0, 100.0};
    qzvector3d m_Velocity = {20.0, 0.0, 0.0};
    qzvector3d m_AngularVelocity;
    double m_Roll = 0.0; // rad, right wing down positive
};

// The copilot and the aeroplane in a loop of 5 ms steps; visit(time) after each.
template <typename Visit> void FlyPilot(copilot_flight& f, copilot_pointmass& plane, double seconds, Visit visit)
{
    constexpr double kStep = 0.005;
    // Rounded, because the quotient may come out just below a whole number and a plain cast would
    // then lose a step.
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 1; i <= steps; ++i)
    {
        // The copilot has to see the present motion and airspeed before it steps, and the
        // aeroplane then moves with the outputs of that same step. InputAirspeed must be bound in
        // the model, since Set looks for its constant. Both objects keep their state, so a further
        // call continues the flight, with the time starting again at 0.
        plane.Place(*f.body);
        f.Set("InputAirspeed", plane.GetSpeed());
        f.Step(kStep);
        plane.Step(kStep, f.pilot->GetOutputAileron(), f.pilot->GetOutputElevator(), f.pilot->GetOutputThrottle(0));
        visit(i * kStep);
    }
}
} // namespace

TEST(copilot, HeadingHoldTurnsToATargetNinetyDegreesAwayWithinTheBankLimit)
{
    // The airspeed's 0 is only a starting value: binding it creates the constant that FlyPilot
    // writes at each step. A throttle of 0.5 holds 20 m/s in level flight.
    copilot_flight f(
        {{"Engaged", 4.0}, {"InputTargetHeading", kPilotPi / 2}, {"InputThrottle", 0.5}, {"InputAirspeed", 0.0}});
    ASSERT_TRUE(f.IsReady());
    copilot_pointmass plane;
    // Placed before AfterReset, so the references start at the aeroplane's attitude.
    plane.Place(*f.body);
    f.pilot->AfterReset();
    double steepest = 0.0;
    double settled = -1.0; // when the error last came below 5°
    FlyPilot(f, plane, 60.0,
             [&](double t)
             {
                 steepest = std::max(steepest, std::fabs(plane.GetBank()));
                 // Wraps the difference to at most half a turn: a heading of -170° is 100° away
                 // from the target of 90°, not 260°.
                 const double error = std::fabs(std::remainder(plane.GetHeading() - kPilotPi / 2, 2.0 * kPilotPi));
                 if (error >= 5.0 * kPilotPi / 180.0)
                 {
                     // Leaving the 5° band clears the time, so what remains is the start of the
                     // last stay inside it. A flight that ends outside keeps -1 and fails the
                     // check below.
                     settled = -1.0;
                 }
                 else if (settled < 0.0)
                 {
                     settled = t;
                 }
             });
    EXPECT_GT(settled, 0.0);
    EXPECT_LT(settled, 60.0);
    // At 20 m/s the limit is 0.174; the bank follows its reference, which is held within it.
    EXPECT_LE(steepest, 0.174 + 1e-3);
    EXPECT_GT(steepest, 0.15); // it did turn at the limit
    // No altitude hold is engaged; the lift that grows with the bank keeps the aeroplane near its
    // height.
    EXPECT_NEAR(plane.GetHeight(), 100.0, 5.0);
}

TEST(copilot, AltitudeHoldSettlesAndTheThrottleIntegratorStaysInRange)
{
    copilot_flight f(
        {{"Engaged", 8.0 + 16.0}, {"InputTargetAltitude", 130.0}, {"InputTargetSpeed", 20.0}, {"InputAirspeed", 20.0}});
    ASSERT_TRUE(f.IsReady());
    copilot_pointmass plane;
    plane.Place(*f.body);
    f.pilot->AfterReset();
    // The two start at the opposite ends of the range, so the first value seen replaces both
    // unless it lies on an end itself.
    double lowest = 1.0;
    double highest = 0.0;
    const auto watch = [&](double)
    {
        lowest = std::min(lowest, f.pilot->GetState(8));
        highest = std::max(highest, f.pilot->GetState(8));
    };
    FlyPilot(f, plane, 120.0, watch);
    EXPECT_NEAR(plane.GetHeight(), 130.0, 2.0);
    EXPECT_NEAR(plane.GetSpeed(), 20.0, 1.0);

    // A speed the aeroplane cannot reach, then one far below: the integrator runs against both ends.
    f.Set("InputTargetSpeed", 40.0);
    FlyPilot(f, plane, 40.0, watch);
    EXPECT_GT(highest, 0.95);
    // Holding 12 m/s takes only 1.8 N, a throttle of 0.18, and slowing down to it takes less
    // still.
    f.Set("InputTargetSpeed", 12.0);
    FlyPilot(f, plane, 40.0, watch);
    // The extremes cover all three flights, as watch goes on collecting from one to the next.
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 1.0);
    EXPECT_LT(lowest, 0.3);
    EXPECT_NEAR(plane.GetHeight(), 130.0, 5.0);
}
