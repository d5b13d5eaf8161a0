#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// One keyframe of a scripted flight.
struct qztest_flightkey
{
    double time = 0.0;         // s from the script's start
    qzvector3d position;       // m, world, z up
    qzquaterniond orientation; // body (x nose, y left, z up) to world
    uint32_t flags = 0;        // qztest_flightscript::k*, from this key until the next
};

// A scripted model's state in one frame; velocity and angular rate are the differences to the frame before.
struct qztest_flightframe
{
    double time = 0.0; // s
    qzvector3d position;
    qzvector3d velocity; // m/s
    qzquaterniond orientation;
    qzvector3d angular_rate; // rad/s, world
    uint32_t flags = 0;
};

// A flight for headless contest tests: keyframes joined linearly in position and by slerp in attitude, the flags of
// a key holding until the next, the last key held for ever. Builders append keys, each starting where the previous
// ended. Headings are compass degrees (0 = north = +y, 90 = east = +x), pitch is nose up and roll right wing down;
// speeds in m/s, times in s. Tests only.
class qztest_flightscript
{
public:
    static constexpr uint32_t kGroundContact = 1;
    static constexpr uint32_t kCrashed = 2;
    static constexpr uint32_t kInLauncher = 4;   // held by the hand launcher, not released yet
    static constexpr uint32_t kAutorotation = 8; // the pilot's autorotation switch is on
    static constexpr double kFrameTime = 1.0 / 60.0;

    enum class side
    {
        left,
        right
    };

    struct attitude
    {
        double heading = 0.0; // degrees
        double pitch = 0.0;
        double roll = 0.0;
    };

    // Level at the start, at time 0.
    qztest_flightscript(const qzvector3d& start, double heading, uint32_t flags = 0)
        : m_Attitude{heading, 0.0, 0.0}
    {
        m_Keys.push_back({0.0, start, Attitude(m_Attitude), flags});
    }

    // A key duration after the end; the flags stay.
    qztest_flightscript& To(double duration, const qzvector3d& position, const attitude& pose)
    {
        m_Attitude = pose;
        m_Keys.push_back({GetEndTime() + duration, position, Attitude(pose), m_Keys.back().flags});
        return *this;
    }

    // Sets or clears flags from the end on.
    qztest_flightscript& Set(uint32_t flags, bool on)
    {
        qztest_flightkey key = m_Keys.back();
        key.flags = on ? key.flags | flags : key.flags & ~flags;
        if (key.flags != m_Keys.back().flags)
        {
            m_Keys.push_back(key);
        }
        return *this;
    }

    // Straight on along the heading, attitude kept.
    qztest_flightscript& Line(double speed, double duration)
    {
        return To(duration, Add(GetEndPosition(), Scale(Nose(m_Attitude.heading), speed * duration)), m_Attitude);
    }

    // A level arc at a speed above 0; keys close enough that the chords stray less than kChordSag from the circle.
    qztest_flightscript& Turn(double radius, double angle, side direction, double speed)
    {
        const double sign = direction == side::left ? -1.0 : 1.0;
        const double turn = std::abs(angle) * kRadians;
        const double maxStep =
            radius > kChordSag ? std::min(kMaxStep, 2.0 * std::acos(1.0 - kChordSag / radius)) : kMaxStep;
        const int32_t steps = std::max(1, int32_t(std::ceil(turn / maxStep)));
        const double heading0 = m_Attitude.heading;
        const qzvector3d centre = Add(GetEndPosition(), Scale(ToCentre(heading0, sign), radius));
        attitude pose = m_Attitude;
        for (int32_t k = 1; k <= steps; ++k)
        {
            pose.heading = heading0 + sign * (turn / kRadians) * k / steps;
            To(radius * turn / steps / speed, Add(centre, Scale(ToCentre(pose.heading, sign), -radius)), pose);
        }
        return *this;
    }

    // Along the heading while rising; leaves the ground first.
    qztest_flightscript& Climb(double speed, double verticalSpeed, double duration)
    {
        Set(kGroundContact, false);
        const qzvector3d run = Scale(Nose(m_Attitude.heading), speed * duration);
        return To(duration, Add(GetEndPosition(), {run.x, run.y, verticalSpeed * duration}), m_Attitude);
    }

    // Straight to the point, attitude kept; speed above 0.
    qztest_flightscript& MoveTo(const qzvector3d& point, double speed)
    {
        return To(Length(Sub(point, GetEndPosition())) / speed, point, m_Attitude);
    }

    // Straight to the touchdown point, turning level onto the heading; ground contact from touchdown on.
    qztest_flightscript& Landing(const qzvector3d& point, double heading, double speed)
    {
        To(Length(Sub(point, GetEndPosition())) / speed, point, {heading, 0.0, 0.0});
        return Set(kGroundContact, true);
    }

    // Stays where it is: a hover, or standing while on the ground.
    qztest_flightscript& Hover(double duration) { return To(duration, GetEndPosition(), m_Attitude); }

    // Turns on the spot, clockwise from above for a positive rate (degrees/s); keys 30 degrees apart at most so
    // that each slerp turns the right way round.
    qztest_flightscript& Pirouette(double yawRate, double duration)
    {
        const double total = yawRate * duration;
        const int32_t steps = std::max(1, int32_t(std::ceil(std::abs(total) / 30.0)));
        attitude pose = m_Attitude;
        const double heading0 = pose.heading;
        for (int32_t k = 1; k <= steps; ++k)
        {
            pose.heading = heading0 + total * k / steps;
            To(duration / steps, GetEndPosition(), pose);
        }
        return *this;
    }

    // Crashed from the end on.
    qztest_flightscript& Crash() { return Set(kCrashed, true); }

    // The frame at time; its velocity and rate are differences over frameTime to the frame before (after, at the
    // start).
    qztest_flightframe Frame(double time, double frameTime = kFrameTime) const
    {
        qztest_flightframe frame;
        frame.time = time;
        frame.flags = FlagsAt(time);
        const qztest_flightkey now = PoseAt(time);
        frame.position = now.position;
        frame.orientation = now.orientation;
        const bool forward = time - frameTime < m_Keys.front().time;
        const qztest_flightkey from = forward ? now : PoseAt(time - frameTime);
        const qztest_flightkey to = forward ? PoseAt(time + frameTime) : now;
        frame.velocity = Scale(Sub(to.position, from.position), 1.0 / frameTime);
        frame.angular_rate = Rate(from.orientation, to.orientation, frameTime);
        return frame;
    }

    // Frames at 0, frameTime, 2 frameTime ... up to the end.
    std::vector<qztest_flightframe> Sample(double frameTime = kFrameTime) const
    {
        std::vector<qztest_flightframe> frames;
        const int64_t last = int64_t(std::floor(GetEndTime() / frameTime + 1e-9));
        for (int64_t k = 0; k <= last; ++k)
        {
            frames.push_back(Frame(double(k) * frameTime, frameTime));
        }
        return frames;
    }

    double GetEndTime() const { return m_Keys.back().time; }

    const qzvector3d& GetEndPosition() const { return m_Keys.back().position; }

    const std::vector<qztest_flightkey>& GetKeys() const { return m_Keys; }

    // Heading about z, then pitch about the wing, then roll about the nose.
    static qzquaterniond Attitude(const attitude& pose)
    {
        const qzquaterniond yaw = AboutAxis((90.0 - pose.heading) * kRadians, {0.0, 0.0, 1.0});
        const qzquaterniond pitch = AboutAxis(-pose.pitch * kRadians, {0.0, 1.0, 0.0});
        const qzquaterniond roll = AboutAxis(pose.roll * kRadians, {1.0, 0.0, 0.0});
        return Multiply(Multiply(yaw, pitch), roll);
    }

private:
    static constexpr double kRadians = std::numbers::pi / 180.0;
    static constexpr double kChordSag = 1e-4;                   // m
    static constexpr double kMaxStep = std::numbers::pi / 18.0; // rad between turn keys

    // Position and orientation of the key record; time and flags unused.
    qztest_flightkey PoseAt(double time) const
    {
        const auto next = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
                                           [](double t, const qztest_flightkey& key) { return t < key.time; });
        if (next == m_Keys.begin())
        {
            return m_Keys.front();
        }
        if (next == m_Keys.end())
        {
            return m_Keys.back();
        }
        const qztest_flightkey& a = *(next - 1);
        const double s = (time - a.time) / (next->time - a.time);
        qztest_flightkey pose;
        pose.position = Add(a.position, Scale(Sub(next->position, a.position), s));
        pose.orientation = Slerp(a.orientation, next->orientation, s);
        return pose;
    }

    uint32_t FlagsAt(double time) const
    {
        const auto next = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
                                           [](double t, const qztest_flightkey& key) { return t < key.time; });
        return next == m_Keys.begin() ? m_Keys.front().flags : (next - 1)->flags;
    }

    static qzvector3d Add(const qzvector3d& a, const qzvector3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

    static qzvector3d Sub(const qzvector3d& a, const qzvector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

    static qzvector3d Scale(const qzvector3d& v, double f) { return {v.x * f, v.y * f, v.z * f}; }

    static double Length(const qzvector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

    static qzvector3d Nose(double heading) { return {std::sin(heading * kRadians), std::cos(heading * kRadians), 0.0}; }

    // Unit vector from the model to the centre of a turn (sign -1 left, 1 right).
    static qzvector3d ToCentre(double heading, double sign)
    {
        return {sign * std::cos(heading * kRadians), -sign * std::sin(heading * kRadians), 0.0};
    }

    static qzquaterniond AboutAxis(double angle, const qzvector3d& axis)
    {
        const double s = std::sin(angle / 2.0);
        return {std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
    }

    static qzquaterniond Multiply(const qzquaterniond& a, const qzquaterniond& b)
    {
        return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
    }

    static qzquaterniond Slerp(const qzquaterniond& a, qzquaterniond b, double s)
    {
        double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
        if (dot < 0.0)
        {
            b = {-b.w, -b.x, -b.y, -b.z};
            dot = -dot;
        }
        double fa = 1.0 - s;
        double fb = s;
        // Nearly equal rotations: the sines vanish, the straight blend is exact enough.
        if (dot < 1.0 - 1e-12)
        {
            const double theta = std::acos(dot);
            fa = std::sin(fa * theta) / std::sin(theta);
            fb = std::sin(fb * theta) / std::sin(theta);
        }
        qzquaterniond q{fa * a.w + fb * b.w, fa * a.x + fb * b.x, fa * a.y + fb * b.y, fa * a.z + fb * b.z};
        q.Normalize();
        return q;
    }

    // The world rate turning a into b in dt.
    static qzvector3d Rate(const qzquaterniond& a, const qzquaterniond& b, double dt)
    {
        qzquaterniond d = Multiply(b, {a.w, -a.x, -a.y, -a.z});
        if (d.w < 0.0)
        {
            d = {-d.w, -d.x, -d.y, -d.z};
        }
        const double sine = Length({d.x, d.y, d.z});
        if (sine < 1e-15)
        {
            return {};
        }
        return Scale({d.x, d.y, d.z}, 2.0 * std::atan2(sine, d.w) / (sine * dt));
    }

    std::vector<qztest_flightkey> m_Keys; // by time; keys of equal time change the flags
    attitude m_Attitude;                  // at the end
};
