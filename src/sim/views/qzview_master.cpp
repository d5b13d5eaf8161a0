/*
 * Flies a camera freely over the field or orbits it around m_LookAtPoint. Outside the orbit mode,
 * keys, clicks and drags only store inputs or a target pose; Update uses the inputs up, glides
 * towards the target and applies the limits. In orbit mode a drag moves the position itself, and
 * Update only keeps it above the ground and aims it. Wherever the pose jumps, the target has to
 * jump with it, or the next glide would undo the jump. After FinishUpdate the pose is saved to the
 * configuration from time to time, and the constructor reads it back.
 */
#include "sim/views/qzview_master.h"

#include "physics/collision/qzcollision.h"
#include "shell/module_config.h"
#include "sim/views/qzview_math.h"
#include "system/qzsyskeycodes.h"

#include <algorithm>
#include <cmath>

using namespace qzview_math;

namespace
{
constexpr qzvector3d kVertical{0.0, 0.0, 1.0};
// A full key step turns by 9°, a fine one by 0.9°.
constexpr double kTurnUnit = 0.15707963267948966; // π/20
constexpr double kMaximumDistance = 50000.0;      // m from the followed model
constexpr double kCeiling = 15000.0;              // m
constexpr double kGroundClearance = 0.4;          // m
constexpr double kSaveInterval = 2.0;             // s
constexpr double kSaveDistanceSquared = 100.0;    // m²
constexpr double kClickRange = 20000.0;           // m
constexpr double kFineRange = 50.0;               // m marched in fine steps
constexpr double kFineStep = 0.01;                // m
constexpr double kCoarseStep = 1.0;               // m

// Shared by the master views of both pilots: they save to the same place.
double s_Time = 0.0;         // s
double s_LastSaveTime = 0.0; // s
qzvector3d s_LastSavedPosition;

// Rows forward, left, up: the stored form of a view's orientation.
qzmatrix3d RowsOf(const qzvector3d& forward, const qzvector3d& left, const qzvector3d& upward)
{
    qzmatrix3d m;
    const qzvector3d rows[3] = {forward, left, upward};
    for (int row = 0; row < 3; ++row)
    {
        // An element sits at 3 × column + row, so forward fills indices 0, 3 and 6. The
        // constructor reads forward back as row 0, so the two must change together.
        m.m[row] = rows[row].x;
        m.m[3 + row] = rows[row].y;
        m.m[6 + row] = rows[row].z;
    }
    return m;
}
} // namespace

qzview_master::qzview_master(qzcollision* collision, module_config* config)
    : qzview("view_master", "Master view")
    , m_Collision(collision)
    , m_Config(config)
{
    // Without a configuration the members keep their defaults. Of the stored orientation only
    // forward is used, since Update sets the up direction to vertical anyway.
    if (config != nullptr)
    {
        m_Position = config->GetViewPosition(GetId());
        const qzmatrix3d stored = config->GetViewDirection(GetId());
        m_Forward = Normalized(qzvector3d{stored.Get(0, 0), stored.Get(0, 1), stored.Get(0, 2)});
    }
    m_TargetPosition = m_Position;
    m_TargetForward = m_Forward;
}

void qzview_master::RestartSaveTimer()
{
    s_Time = 0.0;
    s_LastSaveTime = 0.0;
    // With the last saved position back at the origin, the next save needs a view more than 10 m
    // from there and more than 2 s of running time.
    s_LastSavedPosition = qzvector3d{};
}

void qzview_master::ClearInputs()
{
    m_MoveInput = 0.0;
    m_TurnInput = 0.0;
    m_VerticalInput = 0.0;
}

void qzview_master::Reset()
{
    const qzvector3d& p = m_LookAtPoint;
    // The eye goes 30 m back and 20 m up, about 36 m from the look-at point.
    m_Position = qzvector3d{p.x, p.y - 30.0, p.z + 20.0};
    m_TargetPosition = m_Position;
    m_Forward = Direction(m_Position, p);
    m_TargetForward = m_Forward;
    m_Up = kVertical;
    m_TargetUp = kVertical;
    ClearInputs();
    m_Zoom = window_width * 0.5;
}

bool qzview_master::ResetIfLost()
{
    // The comparison asks for the sound case, so a NaN coordinate fails it and leads to Reset.
    if (std::fabs(m_Position.x) <= kLostDistance && IsFinite(m_Position))
    {
        return false;
    }
    Reset();
    return true;
}

void qzview_master::Activate(int32_t)
{
    m_Position = position;
    m_TargetPosition = position;
    m_Forward = direction;
    m_TargetForward = direction;
    m_Up = up;
    m_TargetUp = up;
    ClearInputs();
    m_Zoom = window_width * 0.5;
}

void qzview_master::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 2.0, kZoomLow, kZoomHigh);
}

bool qzview_master::HandleKey(int32_t key, int32_t modifiers, int32_t modifiers2, int32_t extra)
{
    // Shift or Ctrl held: fine steps.
    const bool fine = (modifiers & 0xFF) != 0 || (modifiers2 & 0xFF) != 0 || (extra & 0xFF) != 0;
    // The size also selects the kind of step: Update scales moves above 0.5 with the height and
    // takes smaller ones as plain metres. Inputs are assigned, not added, so several presses
    // before one Update count as a single step.
    const double s = fine ? 0.1 : 1.0;
    if (key >= 'a' && key <= 'z')
    {
        key -= 'a' - 'A';
    }
    switch (key)
    {
    case 'W':
    case kKeyUp:
        m_MoveInput = s;
        return true;
    case 'S':
    case kKeyDown:
        m_MoveInput = -s;
        return true;
    case 'Q':
        m_TurnInput = s;
        return true;
    case 'E':
        m_TurnInput = -s;
        return true;
    case 'R':
        Reset();
        return true;
    case 'L':
        m_LookAt = !m_LookAt;
        return true;
    default:
        return false;
    }
}

void qzview_master::Click(double x, double y)
{
    if (m_Collision == nullptr)
    {
        return;
    }
    const double a = window_width * 0.5;
    const double r = window_height / window_width;
    const double sx = (2.0 * x - 1.0) * a;
    // Here y is measured in window widths and runs from 0 to r. With a window of 1 × 0.5, y = 0.25
    // gives sy = 0, the middle, and y = 0.5 gives 0.25, the upper edge.
    const double sy = (2.0 * y / r - 1.0) * r * a;
    const qzvector3d ray = Normalized(Subtract(Add(direction, Scale(up, sy)), Scale(left, sx)));
    // Fine steps near the eye so that close objects are found, coarse ones beyond; the sphere covers the gap.
    const int fineSteps = int(kFineRange / kFineStep);
    // That makes 5000 steps of 1 cm up to 50 m and 19950 steps of 1 m up to 20 km; step 5001 lies
    // at 51 m. A click that hits nothing runs through all of them and changes nothing.
    const int steps = fineSteps + int((kClickRange - kFineRange) / kCoarseStep);
    double before = 0.0;
    for (int i = 1; i <= steps; ++i)
    {
        const bool isFine = i <= fineSteps;
        const double step = isFine ? kFineStep : kCoarseStep;
        const double at = isFine ? i * kFineStep : kFineRange + (i - fineSteps) * kCoarseStep;
        if (m_Collision->TouchesSphere(Add(m_Position, Scale(ray, at)), 2.0 * step))
        {
            // A surface nearer than 0.2 m ends the search without moving the view.
            if (at >= 0.2)
            {
                // The goal stays short of the last point that touched nothing: a hit at 100 m has
                // before = 99 and gives 0.95 × 98.8 = 93.86 m. Only the target is set, so Update
                // glides there.
                m_TargetPosition = Add(m_Position, Scale(ray, 0.95 * (before - 0.2)));
                m_TargetForward = ray;
            }
            return;
        }
        before = at;
    }
}

void qzview_master::Drag(double dx, double dy)
{
    if (m_LookAt)
    {
        // Both turns act on the vector from the look-at point to the eye, so the orbit keeps its
        // distance.
        qzvector3d away = Turn(Subtract(m_Position, m_LookAtPoint), 5.0 * dx, kVertical);
        const qzvector3d side = Normalized(Cross(kVertical, Scale(away, -1.0)));
        away = Turn(away, -5.0 * dy, side);
        m_Position = Add(m_LookAtPoint, away);
        // Keeping the target on the eye prevents a glide when the orbit mode is switched off.
        m_TargetPosition = m_Position;
        return;
    }
    const qzvector3d side = Normalized(Cross(kVertical, m_TargetForward));
    m_TargetForward = Turn(m_TargetForward, -8.0 * dx, kVertical);
    m_TargetForward = Normalized(Turn(m_TargetForward, 8.0 * dy, side));
}

bool qzview_master::ApplyLimits(const qzview_groundquery& ground)
{
    bool limited = false;
    const qzvector3d away = Subtract(m_Position, m_LookAtPoint);
    const double distance = Length(away);
    if (distance > kMaximumDistance)
    {
        // Scaling pulls the eye back along its line to the look-at point: at 60000 m the factor is
        // 5/6.
        m_Position = Add(m_LookAtPoint, Scale(away, kMaximumDistance / distance));
        limited = true;
    }
    if (m_Position.z > kCeiling)
    {
        m_Position.z = kCeiling;
        limited = true;
    }
    // The ground check comes last so that it has the final word: lowering the eye to the ceiling
    // or pulling it inwards could otherwise leave it below the terrain.
    const double h = QueryGround(ground, m_Position, false);
    if (m_Position.z - h < kGroundClearance)
    {
        m_Position.z = h + kGroundClearance;
        limited = true;
    }
    return limited;
}

void qzview_master::Remember(double dt)
{
    // The clock is shared, so every master view that updates adds its own dt to it.
    s_Time += dt;
    const qzvector3d moved = Subtract(position, s_LastSavedPosition);
    // Both conditions must hold: more than 2 s since the last save and more than 10 m moved. The
    // negated form also rejects a NaN position, which would otherwise reach the configuration.
    if (!(s_Time > s_LastSaveTime + kSaveInterval) || !(Dot(moved, moved) > kSaveDistanceSquared))
    {
        return;
    }
    // The marks advance even without a configuration; only the writing is skipped.
    s_LastSaveTime = s_Time;
    s_LastSavedPosition = position;
    if (m_Config != nullptr)
    {
        m_Config->SetViewPosition(GetId(), position);
        m_Config->SetViewDirection(GetId(), RowsOf(direction, left, up));
    }
}

void qzview_master::Update(double aspect, double dt, qzview_groundquery ground)
{
    m_Up = kVertical;
    m_TargetUp = kVertical;
    double nearDistance = 0.25;
    double farDistance = 300000.0;
    if (m_LookAt)
    {
        const double h = QueryGround(ground, qzvector3d{m_Position.x, m_Position.y, m_Position.z + 1000.0}, true);
        if (m_Position.z - h < 0.2)
        {
            m_Position.z = h + 0.2;
        }
        // The aim is taken after the lift, so the look-at point stays centred when the ground
        // raises the eye.
        m_Forward = Direction(m_Position, m_LookAtPoint);
    }
    else
    {
        // The height belongs to the target before this frame's inputs; it sets the step sizes and,
        // further down, the near and far distances.
        const double height = m_TargetPosition.z - QueryGround(ground, m_TargetPosition, true);
        if (std::fabs(m_MoveInput) > 0.001)
        {
            // Large steps grow with the height, so a high view crosses the field as fast as a low one.
            const double g = std::fabs(m_MoveInput) > 0.5 ? std::max(0.2 * height, 0.2) * m_MoveInput : m_MoveInput;
            // At a height of 100 m a full step moves 20 m along the view and a fine one 0.1 m.
            // Clearing the input afterwards makes each press a single step.
            m_TargetPosition = Add(m_TargetPosition, Scale(direction, g));
            m_MoveInput = 0.0;
        }
        if (std::fabs(m_VerticalInput) > 0.001)
        {
            const double v = m_VerticalInput;
            m_TargetPosition.z += std::fabs(v) > 0.5 ? std::max(0.1 * height, 0.1) * v : v;
            m_VerticalInput = 0.0;
        }
        if (std::fabs(m_TurnInput) > 0.001)
        {
            m_TargetForward = Normalized(Turn(m_TargetForward, m_TurnInput * kTurnUnit, kVertical));
            m_TurnInput = 0.0;
        }
        // The cap of 0.25 applies from dt = 0.05 on, so a long frame cannot throw the eye all the
        // way to its target.
        m_Position = Approach(m_Position, m_TargetPosition, Clamp(5.0 * dt, 0.01, 0.25));
        const double k = Clamp(20.0 * dt, 0.01, 0.25);
        m_Forward = Normalized(Approach(m_Forward, m_TargetForward, k));
        m_Up = Normalized(Approach(m_Up, m_TargetUp, k));
        if (height > 100.0)
        {
            nearDistance = 1.0;
            farDistance = 500000.0;
        }
        if (ApplyLimits(ground))
        {
            // The target is pulled onto the limited position and the inputs are dropped; otherwise
            // the glide would push against the limit again in each following frame.
            m_TargetPosition = m_Position;
            ClearInputs();
        }
    }
    FinishUpdate(m_Position, m_Forward, kVertical, m_Zoom, aspect, nearDistance, farDistance);
    Remember(dt);
}
