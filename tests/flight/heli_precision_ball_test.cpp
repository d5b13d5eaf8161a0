/*
 * Drops a ball on a rope in the flight harness and times its first ground contact against free
 * fall; a second test regenerates the contest objects and compares them with the data tree. The
 * drop polls the contact flag of the model's telemetry component after each frame, so the measured
 * time is a whole number of frames.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "flight/qzflight_harness.h"
#include "physics/bodies/rope.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
const std::string kBallFolder = std::string(QZ_SOURCE_DIR) + "/data/objects/heli_precision";
constexpr double kBallFrame = 1.0 / 60.0; // s
constexpr double kBallRadius = 0.04;      // m, as the generator makes it
} // namespace

// The red ball on its rope, its hook free, alone in the harness's integration: dropped with its lowest point 1 m over
// the flat ground it falls freely and reports the contact when it lands, after sqrt(2 h / g).
TEST(heli_precision_ball, DroppedOneMetreReportsContactAfterTheFreeFallTime)
{
    qzflight_harness flight;
    qztest_logcapture log;
    qzmodel* ball = flight.AddModel(kBallFolder, "balls", "rope_red_ball");
    ASSERT_NE(ball, nullptr) << log.GetText();
    telemetry* hub = nullptr;
    for (qzuniverse* component : ball->GetComponents())
    {
        // Keeps the first telemetry component found.
        if (hub == nullptr)
        {
            hub = qzuniverse_As<telemetry>(component);
        }
    }
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(qzuniverse_As<rope>(ball->FindComponent(qzstring("Rope1"))), nullptr);
    // The radius is added because the position is the ball's centre: at 1.04 m its lowest point is
    // 1 m up.
    ball->Reset({0.0, 0.0, 1.0 + kBallRadius}, qzmatrix3d());
    double touched = -1.0;
    // Stops at the first contact or after 2 s. Without a contact touched stays at -1, which fails
    // the check below.
    for (int frame = 1; frame <= 120 && touched < 0.0; ++frame)
    {
        flight.Frame(kBallFrame);
        if (hub->GetContactFlag())
        {
            touched = frame * kBallFrame;
        }
    }
    // The fall takes about 0.4515 s. Frame 27 (0.450 s) and frame 28 (0.467 s) lie within one
    // frame of that; 26 and 29 do not.
    EXPECT_NEAR(touched, std::sqrt(2.0 / 9.81), kBallFrame);
}

TEST(heli_precision_ball, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("contest_objects_generate");
    std::string errors;
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_CONTEST_OBJECTS_PATH, "'" + folder.GetPath().string() + "'", errors), 0)
        << errors;
    const std::string objects = std::string(QZ_SOURCE_DIR) + "/data/objects/";
    for (const char* name :
         {"heli_precision/balls.qzb", "heli_precision/balls.qzc", "heli_precision/rope_red_ball.qzd",
          "heli_precision/rope_blue_ball.qzd", "heli_precision/ball_red.bmp", "heli_precision/ball_blue.bmp",
          "heli_precision/rope.bmp", "flag/flagpole_mini.qzb", "flag/flagpole_mini.qzc", "flag/flag_mini_contest.qzd",
          "flag/flag_mini_finish.qzd", "flag/pole.bmp", "flag/flag_yellow.bmp", "flag/flag_red.bmp"})
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(objects + name)) << name;
    }
}
