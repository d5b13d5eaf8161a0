#include "file/qzfile.h"
#include "flight/qzflight_harness.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/model/qzmessagepump.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_sceneryhost.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

// Every sample aircraft dropped and flown into the ground of both sample sceneries, at the frame rates a software
// renderer gives: the ground holds each one, and the hard cases crash. The gear alone cannot hold a model that
// falls fast; the airframe's hulls must, and they report the crash.
namespace
{
const std::string kData = std::string(QZ_SOURCE_DIR) + "/data";

constexpr double kFrames[] = {1.0 / 120.0, 1.0 / 25.0, 1.0 / 4.0}; // s
constexpr double kMaxFlight = 10.0;                                // s of simulation a case may take
constexpr double kRestSpeed = 0.05;                                // m/s
constexpr double kRestTime = 0.5;                                  // s at rest that ends a case
constexpr double kGroundSlack = 0.01;                              // m the reference point may dip under the surface

struct sample
{
    const char* folder;
    double cruise;              // m/s
    bool crashes_at_3_m_per_s;  // dropped from 0.5 m
    bool crashes_at_10_m_per_s; // dropped from 5 m
    bool crashes_in_dive;       // flown into the ground nose down at cruise speed
};

// The glider has no gear to spare: its belly meets the ground at 3 m/s, which its fuselage hull takes as a crash.
// The quadcopter's controller brakes any fall with the throttle at idle, so it lands on its legs. The floatplane's
// float tips meet the ground first in a dive and lever it level onto its floats.
constexpr sample kSamples[] = {
    {"trainer40", 20.0, false, true, true},        {"trainer40glow", 20.0, false, true, true},
    {"trainer40floats", 20.0, false, true, false}, {"glider2m", 15.0, true, true, true},
    {"trainerheli", 12.0, false, true, true},      {"trainerquad", 12.0, false, false, true},
};

// One of the sample sceneries' collision world, loaded as the program loads it, the working folder the data folder.
class scenery_ground
{
public:
    explicit scenery_ground(const char* name)
    {
        qzfile::RegisterTypes();
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(kData);
        m_Scene.make_geometry = [](const std::string& path, qzxglscene& scene) {
            qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(path.size(), path.c_str()), nullptr, false, nullptr,
                               scene);
        };
        loaded = qzscenery::Load(qzstring::ConstructFromChars(64, name)) == 1 && qzsim::GetScenery() != nullptr &&
                 qzcollision_GetCurrent() != nullptr;
        std::filesystem::current_path(previous);
        if (loaded)
        {
            start = qzsim::GetScenery()->start_positions[0].acft_position;
        }
    }

    ~scenery_ground() { qzsim::SetScenery(nullptr); }

    scenery_ground(const scenery_ground&) = delete;
    scenery_ground& operator=(const scenery_ground&) = delete;

    // The top surface under a point.
    static double Height(const qzvector3d& p) { return qzcollision_GetCurrent()->GetHeight(p, true).height; }

    bool loaded = false;
    qzvector3d start;

private:
    qztest_sceneryhost m_Host;
    qztest_sceneryscene m_Scene;
};

struct outcome
{
    double depth = -1e9; // m the reference point came under the ground, at its worst
    bool crashed = false;
    bool rests = false; // at rest on the ground when the case ended
};

// A sample over the scenery's ground: its first rigid body (the airframe) and its telemetry hub.
class grounded_sample
{
public:
    explicit grounded_sample(const sample& s)
    {
        loaded = flight.Load(kData + "/aircraft/" + s.folder, s.folder);
        for (qzuniverse* component : flight.model.GetComponents())
        {
            if (m_Body == nullptr)
            {
                m_Body = qzuniverse_As<rigidbody>(component);
            }
            if (m_Hub == nullptr)
            {
                m_Hub = qzuniverse_As<telemetry>(component);
            }
        }
        loaded = loaded && m_Body != nullptr && m_Hub != nullptr;
    }

    // Engine and rotor idle, sticks centred, placed as asked, flown until at rest or out of time.
    outcome Fly(const qzvector3d& at, double pitch, double speed, double path, double frame)
    {
        flight.controller.Set("Throttle", -1.0f);
        flight.controller.Set("Pitch", -1.0f);
        flight.Place(at, pitch, speed, path);
        qzmessagepump pump;
        m_Hub->WriteMessages(pump); // clears a crash of the case before
        outcome result;
        double still = 0.0;
        while (flight.GetTime() < kMaxFlight && still < kRestTime)
        {
            flight.Frame(frame);
            const qzvector3d p = m_Body->GetPosition();
            const double ground = scenery_ground::Height(p);
            result.depth = std::max(result.depth, ground - p.z);
            result.crashed = result.crashed || m_Hub->GetCrash();
            const qzvector3d v = m_Body->GetVelocity();
            const bool resting = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < kRestSpeed && p.z - ground < 1.0;
            still = resting ? still + std::min(frame, qzflight_harness::kMaxBaseSteps * qzflight_harness::kMaxBaseStep)
                            : 0.0;
        }
        result.rests = still >= kRestTime;
        return result;
    }

    qzflight_harness flight;
    bool loaded = false;

private:
    rigidbody* m_Body = nullptr;
    telemetry* m_Hub = nullptr;
};

void CheckSceneries(const std::function<void(const sample&, grounded_sample&, const qzvector3d& start)>& check)
{
    for (const char* name : {"default-field", "sand-field"})
    {
        for (const sample& s : kSamples)
        {
            SCOPED_TRACE(testing::Message() << name << " " << s.folder);
            grounded_sample model(s); // its flat ground goes first: the scenery's world is current after it
            scenery_ground ground(name);
            ASSERT_TRUE(model.loaded);
            ASSERT_TRUE(ground.loaded);
            check(s, model, ground.start);
        }
    }
}
} // namespace

TEST(collisionhull, SamplesDroppedAtTheStartStayOnTheGroundAndHardDropsCrash)
{
    CheckSceneries(
        [](const sample& s, grounded_sample& model, const qzvector3d& start)
        {
            for (double frame : kFrames)
            {
                for (double height : {0.5, 5.0, 50.0})
                {
                    SCOPED_TRACE(testing::Message() << "frame " << frame << " s, dropped from " << height << " m");
                    const outcome o = model.Fly({start.x, start.y, height}, 0.0, 0.0, 0.0, frame);
                    EXPECT_LT(o.depth, kGroundSlack);
                    if (height == 0.5)
                    {
                        EXPECT_EQ(o.crashed, s.crashes_at_3_m_per_s);
                    }
                    else if (height == 5.0)
                    {
                        EXPECT_EQ(o.crashed, s.crashes_at_10_m_per_s);
                    }
                }
            }
        });
}

TEST(collisionhull, SamplesDroppedAllOverTheFieldStayOnTheGround)
{
    CheckSceneries(
        [](const sample& s, grounded_sample& model, const qzvector3d& start)
        {
            for (double distance : {150.0, 400.0})
            {
                for (int direction = 0; direction < 4; ++direction)
                {
                    const double angle = direction * 3.14159265358979323846 / 2.0;
                    const qzvector3d at = {start.x + distance * std::cos(angle), start.y + distance * std::sin(angle),
                                           5.0};
                    SCOPED_TRACE(testing::Message() << "at " << at.x << " " << at.y);
                    const outcome o = model.Fly(at, 0.0, 0.0, 0.0, 1.0 / 25.0);
                    EXPECT_LT(o.depth, kGroundSlack);
                    EXPECT_EQ(o.crashed, s.crashes_at_10_m_per_s);
                    EXPECT_TRUE(o.rests);
                }
            }
        });
}

TEST(collisionhull, SamplesFlownIntoTheGroundAtCruiseSpeedStayOnIt)
{
    CheckSceneries(
        [](const sample& s, grounded_sample& model, const qzvector3d& start)
        {
            for (double frame : {kFrames[0], kFrames[2]})
            {
                SCOPED_TRACE(testing::Message() << "frame " << frame << " s");
                // Nose down 45 degrees from 1.5 m: the ground comes before any pull-out.
                const outcome o = model.Fly({start.x, start.y, 1.5}, -0.8, s.cruise, -0.8, frame);
                EXPECT_LT(o.depth, kGroundSlack);
                EXPECT_EQ(o.crashed, s.crashes_in_dive);
            }
        });
}
