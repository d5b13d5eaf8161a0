/*
 * Checks a landing pad from its derived values up to its use in a contest. The mode name gives the
 * kind, DeriveDirection turns a direction or a heading into unit axes, and IsClearOfPad combines
 * kind, height and distance into one answer. The later tests place real geometry in a scene and
 * read back the objects' enabled flags after SetVisible and Reset. The show_helpers flag is shared
 * beyond a single pad, so the test that switches it also puts it back.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "physics/collision/qzcollision_object.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

TEST(qz_scenery_landingpad, KindFromModeComparesTheNameExactly)
{
    struct mode_case
    {
        const char* mode;
        int32_t kind;
    };

    // The match is exact: "OneSided" differs from "onesided" only in case and still falls back to
    // 0, the value "linear" gives, as does the unknown "grass".
    const mode_case cases[] = {{"linear", 0}, {"onesided", 1}, {"circular", 2}, {"", 3}, {"OneSided", 0}, {"grass", 0}};
    for (const mode_case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(qz_scenery_landingpad::KindFromMode(qzstring::ConstructFromChars(~0ull, c.mode)), c.kind);
    }
}

TEST(qz_scenery_landingpad, AGivenDirectionGivesTheHeadingAndTheSideAxis)
{
    qz_scenery_landingpad pad;
    pad.landing_direction = {3.0, 3.0, 0.0};
    // A heading that must lose: the direction (3, 3) is long enough to count, so it is scaled to
    // unit length and the angle is replaced by 45.
    pad.angle = 10.0;
    pad.DeriveDirection(false);
    EXPECT_NEAR(pad.angle, 45.0, 1e-12);
    EXPECT_NEAR(pad.landing_direction.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(pad.landing_direction.y, std::sqrt(0.5), 1e-15);
    // The direction turned 90 degrees to the right.
    EXPECT_NEAR(pad.side_axis.x, std::sqrt(0.5), 1e-15);
    // A right turn maps (x, y) to (y, -x), so the y part changes sign here.
    EXPECT_NEAR(pad.side_axis.y, -std::sqrt(0.5), 1e-15);
    EXPECT_EQ(pad.kind, qz_scenery_landingpad::kLinear);
}

TEST(qz_scenery_landingpad, AnAutorotationPadTakesTheHeadingAndIsAsWideAsItsRange)
{
    qz_scenery_landingpad pad;
    pad.landing_direction = {0.0, 0.0005, 0.0}; // too short to count
    // Headings count clockwise from +y, so 90 degrees gives (sin 90, cos 90) = (1, 0), which
    // replaces the short vector above.
    pad.angle = 90.0;
    pad.landing_range = 7.0;
    pad.DeriveDirection(true);
    EXPECT_NEAR(pad.landing_direction.x, 1.0, 1e-15);
    EXPECT_NEAR(pad.landing_direction.y, 0.0, 1e-15);
    EXPECT_EQ(pad.kind, qz_scenery_landingpad::kAutorotation);
    EXPECT_EQ(pad.landing_width, 7.0);
    EXPECT_EQ(pad.side_axis.x, 0.0); // spot-landing pads only
    EXPECT_EQ(pad.side_axis.y, 0.0);
}

TEST(qz_scenery_landingpad, IsClearOfPadOnceHighEnoughAndOffTheLandingArea)
{
    // Every pad at (0, 0, 10), landed along +y, range 5 and width 5; required height 1, autorotation 20.
    // clang-format off
    const struct
    {
        // The limits themselves count as clear. Linear pads compare each axis, 2.5 aside or 5
        // along; circular ones compare the distance, so (3, 3) at 4.24 is inside and (3, 4) at 5
        // is out. Height is needed as well: 10.5 is only 0.5 over the pivot. For autorotation
        // height alone decides, so 50 m aside at 19.9 m up is still not clear.
        const char* what;
        int32_t kind;
        qzvector3d position;
        bool clear;
    } cases[] = {
        {"linear, too low beside the pad",      qz_scenery_landingpad::kLinear,       {9, 9, 10.5},    false},
        {"linear, high over the pad",           qz_scenery_landingpad::kLinear,       {2.4, 4.9, 12},  false},
        {"linear, half the width aside",        qz_scenery_landingpad::kLinear,       {-2.5, 0, 12},   true},
        {"linear, the range along",             qz_scenery_landingpad::kLinear,       {0, -5, 11},     true},
        {"one-sided, high over the pad",        qz_scenery_landingpad::kOneSided,     {0, -4, 12},     false},
        {"one-sided, the range short",          qz_scenery_landingpad::kOneSided,     {0, -5, 12},     true},
        {"circular, inside the range",          qz_scenery_landingpad::kCircular,     {3, 3, 12},      false},
        {"circular, at the range",              qz_scenery_landingpad::kCircular,     {3, 4, 12},      true},
        {"circular, at the range but low",      qz_scenery_landingpad::kCircular,     {3, 4, 10.5},    false},
        {"autorotation, below 20 m",            qz_scenery_landingpad::kAutorotation, {50, 0, 29.9},   false},
        {"autorotation, 20 m over the pivot",   qz_scenery_landingpad::kAutorotation, {0, 0, 30},      true},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qz_scenery_landingpad pad;
        pad.kind = c.kind;
        pad.landing_pivot = {0, 0, 10};
        pad.required_height = c.kind == qz_scenery_landingpad::kAutorotation ? 20.0 : 1.0;
        // The kind is set before this call; only a true argument replaces it, with autorotation.
        pad.DeriveDirection(c.kind == qz_scenery_landingpad::kAutorotation);
        EXPECT_EQ(pad.IsClearOfPad(c.position), c.clear);
    }
}

TEST(qz_scenery_landingpad, SetVisibleShowsTheHelpersOnlyWithTheShowHelpersFlagAndNeverMakesThePadSolid)
{
    // Declared before the geometries and the pad, so it is destroyed after them and still exists
    // when the pad's objects go.
    qzscene scene(nullptr);
    scene.create_meshes = [](qzxglgeometry&) {};
    const std::unique_ptr<qzxglgeometry> decal = MakeGridGeometry("decal", 3, 3, 5.0, 5.0);
    const std::unique_ptr<qzxglgeometry> helper = MakeGridGeometry("helper", 3, 3, 10.0, 10.0);
    qz_scenery_landingpad pad;
    ASSERT_TRUE(pad.pad_objects.EmplaceBack()->Place(decal.get(), qzmatrix4d(), false));
    ASSERT_TRUE(pad.helper_objects.EmplaceBack()->Place(helper.get(), qzmatrix4d(), false));
    // These references are taken once and read the live flags after each switch below.
    const qzscene_object& decalObject = *scene.FindObject(pad.pad_objects[0].GetSceneObjectId());
    const qzscene_object& helperObject = *scene.FindObject(pad.helper_objects[0].GetSceneObjectId());

    const struct
    {
        bool on, helpers;
        // Hiding the pad wins over the helpers flag: the last case asks for helpers and still gets
        // none.
        int decal, helper;
    } cases[] = {{true, false, 1, 0}, {true, true, 1, 1}, {false, true, 0, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", helpers " << c.helpers);
        qz_scenery_extras::show_helpers = c.helpers;
        pad.SetVisible(c.on);
        EXPECT_EQ(decalObject.enabled, c.decal);
        EXPECT_EQ(helperObject.enabled, c.helper);
        EXPECT_FALSE(pad.pad_objects[0].GetCollisionObject()->IsEnabled());
    }
    // Later tests in the same process would otherwise start with helpers shown.
    qz_scenery_extras::show_helpers = false;
}

TEST(qz_scenery_landingpad, ResetClearsTheScoresAndTheFirstTwoRacersStatesAndShowsThePad)
{
    qzscene scene(nullptr);
    scene.create_meshes = [](qzxglgeometry&) {};
    const std::unique_ptr<qzxglgeometry> decal = MakeGridGeometry("decal", 3, 3, 5.0, 5.0);
    qz_scenery_landingpad pad;
    ASSERT_TRUE(pad.pad_objects.EmplaceBack()->Place(decal.get(), qzmatrix4d(), false));
    for (int32_t racer = 0; racer < qz_scenery_contest::kRacerCount; ++racer)
    {
        pad.total[racer] = 10.0;
        pad.last[racer] = 5.0;
        pad.landing_state[racer] = 6;
    }
    pad.best = 80.0;
    pad.Reset();
    // Placed objects start hidden, so an enabled flag of 1 can only come from Reset.
    EXPECT_EQ(scene.FindObject(pad.pad_objects[0].GetSceneObjectId())->enabled, 1);
    for (int32_t racer = 0; racer < qz_scenery_contest::kRacerCount; ++racer)
    {
        EXPECT_EQ(pad.total[racer], 0.0);
        EXPECT_EQ(pad.last[racer], 0.0);
    }
    EXPECT_EQ(pad.landing_state[0], 0);
    EXPECT_EQ(pad.landing_state[1], 0);
    EXPECT_EQ(pad.landing_state[2], 6); // the landing contests fly two pilots at most
    // The best score outlives a reset, while total and last start again from zero.
    EXPECT_EQ(pad.best, 80.0);
}
