#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "flight/qzflight_harness.h"
#include "physics/bodies/jointlinear.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const std::string kLimboFolder = std::string(QZ_SOURCE_DIR) + "/data/objects/limbo";
constexpr double kLimboFrame = 1.0 / 240.0; // s
constexpr double kBarHeight = 2.0;          // m
constexpr double kStrikerRadius = 0.1;      // m

// The limbo bar over the harness's ground and a loose 1 kg ball; each frame the ball's sphere is paired with the
// bar's spheres as the simulator's compute step pairs two models' records. Frames of a fast display: a pair's contact
// is taken once a frame, so that a long frame would hand a fast blow more than its momentum.
struct struck_bar
{
    struck_bar()
    {
        bar = flight.AddModel(kLimboFolder, "limbo_bar");
        if (bar == nullptr)
        {
            return;
        }
        body = qzuniverse_As<rigidbody>(bar->FindComponent(qzstring("Bar")));
        bar->Reset({0.0, 0.0, kBarHeight}, qzmatrix3d());
        const double i = 0.4 * 1.0 * kStrikerRadius * kStrikerRadius;
        striker.SetMass(1.0);
        striker.SetInertia({{i, 0, 0, 0, i, 0, 0, 0, i}});
        striker.Initialise();
        ball.SetBody(&striker);
        ball.SetShape(10000.0, 50.0, {}, kStrikerRadius);
        ball.Initialise();
        flight.AddObserver(striker);
        flight.AddObserver(ball);
        // Out of reach until it is thrown.
        striker.SetMotion({0.0, -100.0, kBarHeight}, {}, qzquaterniond(), {});
    }

    void Frame()
    {
        ball.ClearContacts();
        for (qzuniverse* component : bar->GetComponents())
        {
            component->ClearContacts();
        }
        qzcontactsolver* own = nullptr;
        ball.GetContactRecord(&own);
        for (qzuniverse* component : bar->GetComponents())
        {
            qzcontactsolver* record = nullptr;
            if (own != nullptr && component->GetContactRecord(&record) && record != nullptr)
            {
                qzcollision_PairHulls(own, record);
            }
        }
        flight.Frame(kLimboFrame);
    }

    void Fly(double seconds)
    {
        for (int frame = 0; frame < int(std::lround(seconds / kLimboFrame)); ++frame)
        {
            Frame();
        }
    }

    bool Intact() const
    {
        for (const char* name : {"PinLeft", "PinRight"})
        {
            const auto* pin = qzuniverse_As<jointlinear>(bar->FindComponent(qzstring::ConstructFromChars(1024, name)));
            if (pin == nullptr || pin->GetBreakState() != jointlinear::BreakState::Intact)
            {
                return false;
            }
        }
        return true;
    }

    qzflight_harness flight;
    qzmodel* bar = nullptr;
    rigidbody* body = nullptr;
    rigidbody striker;
    collisionsphere ball;
};
} // namespace

// At rest the bar lies on its pins; a 1 kg ball at 5 m/s across the flight path knocks it off, and it comes to rest
// on the ground within 2 s of the blow.
// At rest the bar lies on its pins. A 1 kg body at 5 m/s across the flight path, anywhere along the bar, knocks it off,
// and within 2 s of the blow it lies on the ground: for the last half second its spheres stay at the grass and it no
// longer travels. Placing the model mends the pins.
TEST(limbo_bar, StruckByAOneKilogramBodyAtFiveMetresPerSecondComesToLieOnTheGround)
{
    for (const double along : {0.0, 2.0, -3.5, 4.5}) // m from the middle
    {
        SCOPED_TRACE(along);
        qztest_logcapture log;
        struck_bar s;
        ASSERT_NE(s.bar, nullptr) << log.GetText();
        ASSERT_NE(s.body, nullptr);
        s.Fly(1.0);
        EXPECT_TRUE(s.Intact());
        EXPECT_NEAR(s.body->GetPosition().z, kBarHeight, 0.01);

        // 0.3 m before the bar; after the blow the body flies on, out of the bar's way.
        s.striker.SetMotion({along, -0.3, kBarHeight}, {0.0, 5.0, 0.0}, qzquaterniond(), {});
        s.Fly(0.2);
        s.striker.SetMotion({0.0, -100.0, kBarHeight}, {}, qzquaterniond(), {});
        EXPECT_FALSE(s.Intact());
        s.Fly(1.3);
        const qzvector3d settled = s.body->GetPosition();
        double highest = settled.z;
        for (int frame = 0; frame < int(0.5 / kLimboFrame); ++frame)
        {
            s.Frame();
            highest = std::max(highest, s.body->GetPosition().z);
        }
        const qzvector3d p = s.body->GetPosition();
        EXPECT_LT(highest, 0.1);
        EXPECT_LT(std::hypot(p.x - settled.x, p.y - settled.y), 0.25);

        // Placed again, as the contest puts it up for the next pass, it rests on its pins.
        s.bar->Reset({0.0, 0.0, kBarHeight}, qzmatrix3d());
        s.Fly(0.5);
        EXPECT_TRUE(s.Intact());
        EXPECT_NEAR(s.body->GetPosition().z, kBarHeight, 0.01);
    }
}

// What the limbo set-up places: everything but the course's own bar, the helper box shown only with the helpers.
TEST(limbo_course, HoldsItsPolesGroundFrameBarAndHelperBox)
{
    qzxglscene course;
    ASSERT_EQ(
        qzxgl_LoadGeometry(qzflight_harness::Path(kLimboFolder + "/limbo_course.qzb"), nullptr, false, nullptr, course),
        1);
    std::vector<std::string> names;
    for (const qzxglgeometry_base* geometry : course.geometries)
    {
        const qzstring_u8& name = geometry->GetName();
        names.emplace_back(name.GetData(), name.GetLength());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"pole_left", "pole_right", "frame_front", "frame_back", "frame_left",
                                               "frame_right", "limbo_stange", "helperbox"}));
}

TEST(limbo_bar, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("contest_objects_limbo");
    std::string errors;
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_CONTEST_OBJECTS_PATH, "'" + folder.GetPath().string() + "'", errors), 0)
        << errors;
    const std::string objects = std::string(QZ_SOURCE_DIR) + "/data/objects/";
    for (const char* name :
         {"limbo/limbo_course.qzb", "limbo/limbo_bar.qzb", "limbo/limbo_bar.qzd", "limbo/limbo_bar.qzc",
          "limbo/pole.bmp", "limbo/frame.bmp", "limbo/bar.bmp", "limbo/pin.bmp", "limbo/helper.bmp"})
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(objects + name)) << name;
    }
}
