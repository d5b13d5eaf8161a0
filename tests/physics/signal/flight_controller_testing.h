#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/signal/constant.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/signal/telemetry.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// An input of a controller bound to a constant block named after it ("k" + key), and the constant's first value.
struct fbw_binding
{
    const char* key;
    double value;
};

// Where the body is and how it moves: heading from the world x axis toward y, pitch up and bank right (rad), speed
// along its x axis (m/s), angular velocity (world, rad/s) and position (m).
struct fbw_pose
{
    fbw_pose(double heading_ = 0.0, double pitch_ = 0.0, double bank_ = 0.0, double speed_ = 0.0,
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
    qzvector3d position = {0.0, 0.0, 100.0};
};

// Body axes of a pose: x forward, y to the left wing, z up; a right bank lifts y (its sine is y·ẑ).
inline qzmatrix3d fbw_Axes(const fbw_pose& pose)
{
    const qzvector3d x = {std::cos(pose.pitch) * std::cos(pose.heading), std::cos(pose.pitch) * std::sin(pose.heading),
                          std::sin(pose.pitch)};
    const qzvector3d left = {-std::sin(pose.heading), std::cos(pose.heading), 0.0};
    const qzvector3d up = qzbodymath_Cross(x, left);
    const qzvector3d y =
        qzbodymath_Add(qzbodymath_Scale(left, std::cos(pose.bank)), qzbodymath_Scale(up, std::sin(pose.bank)));
    const qzvector3d z = qzbodymath_Cross(x, y);
    return qzmatrix3d{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}};
}

// A model of one rigid body B, a telemetry T, the controller C of type Controller and one constant block per bound
// input, read from definition text. The body is moved by hand (SetMotion), never integrated: only the controller
// is stepped.
template <typename Controller> class fbw_flight
{
public:
    static constexpr int32_t kStates = Controller::kStateCount;

    explicit fbw_flight(const std::vector<fbw_binding>& inputs, const std::string& keys = "<[string8][Body][B]>\n",
                        bool withTelemetry = true)
        : m_Run(Definition(inputs, keys, withTelemetry))
    {
        controller = m_Run.template Find<Controller>("C");
        body = m_Run.template Find<rigidbody>("B");
        hub = m_Run.template Find<telemetry>("T");
        for (qzuniverse* component : m_Run.model.GetComponents())
        {
            component->SetAirData(m_Run.model.GetAirData());
            component->SetTelemetry(hub);
        }
        m_Stepper.Add(controller);
        m_Stepper.Prepare();
        m_Run.model.CaptureInitialStates();
    }

    bool IsReady() const { return m_Run.IsRead() && controller != nullptr && body != nullptr; }

    qzmodel& GetModel() { return m_Run.model; }

    void Set(const std::string& key, double value)
    {
        SetConstant(*m_Run.template Find<constant>(("k" + key).c_str()), value);
    }

    void Move(const fbw_pose& pose)
    {
        const qzmatrix3d axes = fbw_Axes(pose);
        body->SetMotion(pose.position, qzbodymath_Scale(qzbodymath_Column(axes, 0), pose.speed),
                        qzquaterniond::FromMatrix3d(axes), pose.angularVelocity);
    }

    // Puts the states in place as the integrator would.
    void SetStates(const std::array<double, kStates>& values)
    {
        y = values;
        controller->SetStates(0.0, y.data());
    }

    // One evaluation as the integrator makes it, leaving the states where they are.
    void Evaluate(double t = 0.0)
    {
        controller->GetStates(y.data());
        controller->SetStates(t, y.data());
        controller->Compute(t);
        controller->GetDerivatives(t, y.data(), dy.data());
    }

    void Step(double h, int count = 1) { m_Stepper.Step(h, count); }

    Controller* controller = nullptr;
    rigidbody* body = nullptr;
    telemetry* hub = nullptr;
    std::array<double, kStates> y = {};
    std::array<double, kStates> dy = {};

private:
    static std::string Number(double value)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.17g", value);
        return text;
    }

    static std::string Component(const std::string& type, const std::string& name, const std::string& lines)
    {
        return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + lines + ">\n";
    }

    static std::string Definition(const std::vector<fbw_binding>& inputs, const std::string& keys, bool withTelemetry)
    {
        std::string text = "<[file][][]\n<[section][dynamics][]\n";
        text += Component("rigidbody", "B", "<[float64][Mass][1]>\n<[qzvector3d][R0][0 0 100]>\n");
        if (withTelemetry)
        {
            text += Component("telemetry", "T", "<[string8][Body][B]>\n");
        }
        std::string lines = keys;
        for (const fbw_binding& input : inputs)
        {
            const std::string source = std::string("k") + input.key;
            text += Component("constant", source, "<[float64][Value][" + Number(input.value) + "]>\n");
            lines += "<[input][" + std::string(input.key) + "][" + source + ".Output]>\n";
        }
        const qzstring_view& type = qztype::Get<Controller>().GetName();
        text += Component(std::string(type.text, type.length), "C", lines);
        return text + ">\n>\n";
    }

    qzmodel_testrun m_Run;
    body_stepper m_Stepper;
};

// A body flown by its surfaces alone: the roll and pitch accelerations are what the test makes of the surface
// commands (no damping, no gravity on the attitude), the yaw rate stays 0 and the body flies along its nose at a
// constant speed, so its climb rate is speed·sine of the pitch. Semi-implicit Euler; the axes are kept orthonormal.
class fbw_plant
{
public:
    explicit fbw_plant(double speed, double height = 100.0)
        : m_Speed(speed)
        , m_Position{0.0, 0.0, height}
    {
    }

    // rollAcceleration: of p = ω·x (positive rolls right); pitchAcceleration: of q = ω·y (positive nose down).
    void Step(double h, double rollAcceleration, double pitchAcceleration)
    {
        m_RollRate += h * rollAcceleration;
        m_PitchRate += h * pitchAcceleration;
        const qzvector3d omega = GetAngularVelocity();
        for (qzvector3d* axis : {&m_X, &m_Y})
        {
            *axis = qzbodymath_Add(*axis, qzbodymath_Scale(qzbodymath_Cross(omega, *axis), h));
        }
        m_X = qzbodymath_Scale(m_X, 1.0 / std::sqrt(qzbodymath_Dot(m_X, m_X)));
        m_Y = qzbodymath_Subtract(m_Y, qzbodymath_Scale(m_X, qzbodymath_Dot(m_X, m_Y)));
        m_Y = qzbodymath_Scale(m_Y, 1.0 / std::sqrt(qzbodymath_Dot(m_Y, m_Y)));
        m_Position = qzbodymath_Add(m_Position, qzbodymath_Scale(m_X, m_Speed * h));
    }

    void Place(rigidbody& body) const
    {
        const qzvector3d z = qzbodymath_Cross(m_X, m_Y);
        const qzmatrix3d axes{{m_X.x, m_X.y, m_X.z, m_Y.x, m_Y.y, m_Y.z, z.x, z.y, z.z}};
        body.SetMotion(m_Position, qzbodymath_Scale(m_X, m_Speed), qzquaterniond::FromMatrix3d(axes),
                       GetAngularVelocity());
    }

    double GetRollRate() const { return m_RollRate; }

    double GetPitchRate() const { return m_PitchRate; }

    double GetPitch() const { return m_X.z; } // sine

    double GetBank() const { return m_Y.z; } // sine

    double GetHeight() const { return m_Position.z; }

private:
    qzvector3d GetAngularVelocity() const
    {
        return qzbodymath_Add(qzbodymath_Scale(m_X, m_RollRate), qzbodymath_Scale(m_Y, m_PitchRate));
    }

    double m_Speed = 0.0; // m/s
    qzvector3d m_Position;
    qzvector3d m_X = {1.0, 0.0, 0.0};
    qzvector3d m_Y = {0.0, 1.0, 0.0};
    double m_RollRate = 0.0;  // rad/s
    double m_PitchRate = 0.0; // rad/s
};
