/*
 * Checks a camera mounted on a model, which works either as a cockpit view with head movement and
 * view angles or as a plain follow view. Target feeds a view the model's camera point, attitude
 * and mounting offset and runs one Update; the tests then compare the public pose with the same
 * composition done in glm. The rest covers the numbered ids, the limits of the head offset, the
 * near distance and how steps and recentring change the angles.
 */
#include "sim/views/qzview_model.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr double kModelViewPi = 3.141592653589793;

// Three turns about different axes make the attitude general, so a mixed-up axis or order of
// multiplication changes the result.
const glm::dquat kCamera =
    glm::normalize(glm::angleAxis(-0.4, glm::dvec3(0.0, 0.0, 1.0)) * glm::angleAxis(0.25, glm::dvec3(0.0, 1.0, 0.0)) *
                   glm::angleAxis(-0.6, glm::dvec3(1.0, 0.0, 0.0)));
const glm::dvec3 kPoint(3.0, -4.0, 50.0);
// The offset has three different components, so swapping two of them would show up in the
// position.
const glm::dvec3 kOffset(0.5, 0.1, 0.2);

std::string NarrowId(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Keeps one char per character, which is exact for the plain ASCII ids and names compared
        // here.
        out.push_back(char(text[i]));
    }
    return out;
}

qzvector3d VectorFromGlm(const glm::dvec3& v)
{
    return qzvector3d{v.x, v.y, v.z};
}

void ExpectModelViewNear(const qzvector3d& actual, const glm::dvec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

qzview_model MakeView(double nearSize = 1.0)
{
    // Index 1 makes this a cockpit view; the 42 comes back as the camera tag.
    return qzview_model(1, 7, 42, qzview::kZoomMinimum, qzview::kZoomMaximum, nearSize);
}

// Sets the target and runs a single short frame, so the pose can be read straight after the call.
// The flag chooses between the cockpit view and the follow view.
void Target(qzview_model& view, bool closeView)
{
    view.SetTarget(closeView, VectorFromGlm(kPoint), {}, qzquaterniond{kCamera.w, kCamera.x, kCamera.y, kCamera.z},
                   qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, qzvector3d{1.0, 0.0, 0.0},
                   VectorFromGlm(kOffset));
    view.Update(1.0, 0.016, nullptr);
}
} // namespace

TEST(qzview_model, IdsAndNamesCarryTwoDigits)
{
    struct name_case
    {
        int32_t index;
        const char* id;
        const char* name;
    };

    // Index 0 has a display name of its own without a number, while its id still carries the two
    // digits; single-digit indices are padded with a zero.
    const name_case cases[] = {{0, "view_model_00", "Fixed follow view"},
                               {1, "view_model_01", "Cockpit view 01"},
                               {12, "view_model_12", "Cockpit view 12"}};
    for (const name_case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const qzview_model view(c.index, 0, 0, qzview::kZoomMinimum, qzview::kZoomMaximum, 1.0);
        EXPECT_EQ(NarrowId(view.GetId()), c.id);
        EXPECT_EQ(NarrowId(view.GetDisplayName()), c.name);
    }
}

TEST(qzview_model, CockpitCameraComposesItsTurnsAndOffsets)
{
    const double a = 0.1;
    const double b = -0.35;
    const double c = 0.2;
    // In metres this is (0.1, -0.2, 0.05), whereas the extra offset below is used unscaled.
    const glm::dvec3 head(0.5, -1.0, 0.25);   // units of 0.2 m
    const glm::dvec3 extra(0.05, 0.1, -0.02); // m along forward, left, up
    qzview_model view = MakeView();
    view.SetAngles(b, a);
    view.SetRoll(c);
    view.SetHeadOffset(VectorFromGlm(head));
    view.SetExtraOffset(VectorFromGlm(extra));
    Target(view, true);

    // The order matters: b turns about the camera's vertical axis, a about the lateral axis after
    // that turn, and c about the final line of sight. The angles are in half turns, so b = -0.35
    // gives +0.35 pi, to the left.
    const glm::dquat turned = kCamera * glm::angleAxis(-kModelViewPi * b, glm::dvec3(0.0, 0.0, 1.0)) *
                              glm::angleAxis(-kModelViewPi * a, glm::dvec3(0.0, 1.0, 0.0)) *
                              glm::angleAxis(kModelViewPi * c, glm::dvec3(1.0, 0.0, 0.0));
    ExpectModelViewNear(view.direction, turned * glm::dvec3(1.0, 0.0, 0.0));
    ExpectModelViewNear(view.up, turned * glm::dvec3(0.0, 0.0, 1.0));
    // The mounting offset follows the camera's attitude alone, while head and extra offsets follow
    // the turned view, so looking aside moves the eye but not the mounting point.
    ExpectModelViewNear(view.position, kPoint + kCamera * kOffset + turned * (0.2 * head) + turned * extra);
    EXPECT_TRUE(view.IsCloseView());
    EXPECT_EQ(view.GetCameraTag(), 42u);
}

TEST(qzview_model, FollowCameraIgnoresAnglesAndOffsets)
{
    qzview_model view = MakeView();
    // The values are set to something clearly not zero, so a leak of any of them into the follow
    // view would change the pose expected below.
    view.SetAngles(0.5, 0.25);
    view.SetRoll(0.5);
    view.SetHeadOffset(qzvector3d{1.0, 1.0, 1.0});
    view.SetExtraOffset(qzvector3d{1.0, 1.0, 1.0});
    Target(view, false);
    ExpectModelViewNear(view.direction, kCamera * glm::dvec3(1.0, 0.0, 0.0));
    ExpectModelViewNear(view.position, kPoint + kCamera * kOffset);
    EXPECT_FALSE(view.IsCloseView());
}

TEST(qzview_model, HeadOffsetStaysWithinOneUnitPerAxis)
{
    qzview_model view = MakeView();

    struct move_case
    {
        qzvector3d move;
        qzvector3d expected;
    };

    // The moves add up on one view, so the order of the cases matters. The second takes x from 0.5
    // to 1.25, held at 1; the third starts from there, so x goes to -2 and is held at -1, while z
    // goes from the held 1 to 0.75.
    const move_case cases[] = {{{0.5, -0.5, 0.0}, {0.5, -0.5, 0.0}},
                               {{0.75, -0.75, 2.0}, {1.0, -1.0, 1.0}},
                               {{-3.0, 0.5, -0.25}, {-1.0, -0.5, 0.75}}};
    for (const move_case& c : cases)
    {
        view.MoveHeadOffset(c.move);
        EXPECT_DOUBLE_EQ(view.GetHeadOffset().x, c.expected.x);
        EXPECT_DOUBLE_EQ(view.GetHeadOffset().y, c.expected.y);
        EXPECT_DOUBLE_EQ(view.GetHeadOffset().z, c.expected.z);
    }
}

TEST(qzview_model, CloseViewNearDistanceFollowsTheSizeFactor)
{
    // The near distance is 0.08 m times the factor: 3 gives 0.24. A factor of 0.1 would give
    // 0.008, which is raised to the minimum of 0.02.
    const std::pair<double, double> cases[] = {{1.0, 0.08}, {0.1, 0.02}, {3.0, 0.24}};
    for (const auto& [nearSize, expected] : cases)
    {
        SCOPED_TRACE(nearSize);
        qzview_model view = MakeView(nearSize);
        Target(view, true);
        EXPECT_DOUBLE_EQ(view.near_distance, expected);
    }
}

TEST(qzview_model, StepTurnsTheTargetAndRecenterKeepsTheYawAngle)
{
    qzview_model view = MakeView();
    Target(view, true);
    view.Step(1.0, 0.0); // a tenth of a half turn to the right
    // The view glides to its target, so ten seconds of frames are run until the remaining
    // difference is below the tolerance of 1e-12.
    for (int i = 0; i < 100; ++i)
    {
        view.Update(1.0, 0.1, nullptr);
    }
    const glm::dquat turned = kCamera * glm::angleAxis(-kModelViewPi / 10.0, glm::dvec3(0.0, 0.0, 1.0));
    ExpectModelViewNear(view.direction, turned * glm::dvec3(1.0, 0.0, 0.0));
    view.SetAngles(0.5, 0.25);
    // Recentring drops the angle a of 0.25 and keeps b at 0.5, which is why the expected direction
    // has a single turn of -pi / 2.
    view.Recenter();
    Target(view, true);
    // The earlier step of pi / 10 has no part in this turn, because SetAngles replaced it.
    const glm::dquat yawed = kCamera * glm::angleAxis(-kModelViewPi / 2.0, glm::dvec3(0.0, 0.0, 1.0));
    ExpectModelViewNear(view.direction, yawed * glm::dvec3(1.0, 0.0, 0.0));
}
