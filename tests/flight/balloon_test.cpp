/*
 * Flies the red contest balloon through the flight harness and checks its lift, its fall and its
 * bursting, then checks that the generator program still makes the stored balloon files.
 * flown_balloon loads the model and looks up its two components; a test then places the balloon,
 * sets the buoyancy factor by name and steps the simulation. Position is read from the Skin body
 * and the burst state from the Pop detector.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "flight/qzflight_harness.h"
#include "physics/bodies/buoyancy.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/popdetector.h"
#include "physics/model/qzmodel.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
const std::string kBalloonFolder = std::string(QZ_SOURCE_DIR) + "/data/objects/balloon_pop";
constexpr double kBalloonFrame = 1.0 / 60.0; // s

struct flown_balloon
{
    // When the model does not load, all three pointers stay null, as they do for a component that
    // is not found. The tests therefore assert on them before use.
    flown_balloon()
    {
        balloon = flight.AddModel(kBalloonFolder, "balloon", "balloon_red");
        if (balloon != nullptr)
        {
            skin = qzuniverse_As<rigidbody>(balloon->FindComponent(qzstring("Skin")));
            pop = qzuniverse_As<popdetector>(balloon->FindComponent(qzstring("Pop")));
        }
    }

    qzflight_harness flight;
    qzmodel* balloon = nullptr;
    rigidbody* skin = nullptr;
    popdetector* pop = nullptr;
};
} // namespace

// The contest sets the lift through the model's value by name; at factor 1 it carries the balloon's whole weight, so
// in calm air it stays where it was put.
TEST(balloon_red, AtBuoyancyFactorOneHoversInCalmAir)
{
    // The capture starts before the model is loaded, so its messages can be printed if loading
    // fails.
    qztest_logcapture log;
    flown_balloon b;
    ASSERT_NE(b.balloon, nullptr) << log.GetText();
    ASSERT_NE(b.skin, nullptr);
    ASSERT_NE(b.pop, nullptr);
    EXPECT_NEAR(b.skin->GetMass(), 0.02, 0.005);
    const qzvector3d start = {3.0, -2.0, 5.0};
    b.balloon->Reset(start, qzmatrix3d());
    b.balloon->SetValue(qzstring("Lift.SetBuoyancyFactor"), 1.0);
    b.flight.Fly(10.0, kBalloonFrame);
    const qzvector3d p = b.skin->GetPosition();
    // The straight-line distance from the start catches drift in any direction; 5 cm is allowed
    // after 10 s.
    EXPECT_LT(std::hypot(p.x - start.x, p.y - start.y, p.z - start.z), 0.05);
    EXPECT_EQ(b.pop->GetBurstState(), popdetector::BurstState::Intact);
}

// At factor 0 nothing holds it up: its first 0.3 s are free fall, and the ground bursts it.
TEST(balloon_red, AtBuoyancyFactorZeroFallsFreelyAndBurstsOnTheGround)
{
    flown_balloon b;
    ASSERT_NE(b.balloon, nullptr);
    const double height = 3.0;
    b.balloon->Reset({0.0, 0.0, height}, qzmatrix3d());
    b.balloon->SetValue(qzstring("Lift.SetBuoyancyFactor"), 0.0);
    // Frames are 1/60 s, so 0.3 s makes 18 of them; the small addition keeps rounding from
    // dropping the last.
    for (int frame = 1; frame * kBalloonFrame <= 0.3 + 1e-9; ++frame)
    {
        b.flight.Frame(kBalloonFrame);
        const double t = frame * kBalloonFrame;
        const double expected = 0.5 * rigidbody::kGravity * t * t;
        // The tolerance is 3 percent of the expected fall and so grows with it. At t = 0.3 the
        // expected fall is 0.045 times kGravity.
        EXPECT_NEAR(height - b.skin->GetPosition().z, expected, 0.03 * expected) << t;
    }
    EXPECT_EQ(b.pop->GetBurstState(), popdetector::BurstState::Intact);
    // From 3 m a free fall takes about 0.8 s, so one more second after the first 0.3 s is enough
    // to reach the ground.
    b.flight.Fly(1.0, kBalloonFrame);
    EXPECT_EQ(b.pop->GetBurstState(), popdetector::BurstState::Burst);
}

TEST(balloon_red, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("contest_objects_balloons");
    std::string errors;
    // The generator gets the temporary folder as its target, so the stored files are only read. A
    // nonzero exit code ends the test with the program's error text.
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_CONTEST_OBJECTS_PATH, "'" + folder.GetPath().string() + "'", errors), 0)
        << errors;
    const std::string objects = std::string(QZ_SOURCE_DIR) + "/data/objects/";
    for (const char* name :
         {"balloon_pop/balloon.qzb", "balloon_pop/balloon.qzc", "balloon_pop/balloon_red.qzd",
          "balloon_pop/balloon_yellow.qzd", "balloon_pop/balloon_white.qzd", "balloon_pop/balloon_red.bmp",
          "balloon_pop/balloon_yellow.bmp", "balloon_pop/balloon_white.bmp"})
    {
        // Whole file contents are compared, so a deliberate change to the generator also needs its
        // new output stored in the data folder.
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(objects + name)) << name;
    }
}
