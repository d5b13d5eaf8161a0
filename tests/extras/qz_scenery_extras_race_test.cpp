/*
 * Checks how pylon race geometry is placed, shown, hidden and removed, and that a course stays
 * raceable when its model can't be used. A test sets up a race_world with sloped ground and a
 * scene, then builds a course with MakeGeometryCourse or reads one from a definition, and hands it
 * to LoadRaceGeometry. Results are read back from the gates' object lists, the scene's enabled
 * values and the object count of the collision world. The course is declared after the world, so
 * it is destroyed while the scene and the collision world still exist.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_race_testing.h"
#include "file/qzfile.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_players.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qz_scenery_extras_race_testing
{
// The kind list of the scene in which placed objects are counted; pylons, arrows and planes all
// land in it.
constexpr int32_t kRaceContestList = 6;

qzstring RaceText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Puts the source folder in front, so a course built by hand needs no change of working folder.
qzstring CoursePath(const char* relative)
{
    return RaceText(std::string(QZ_SOURCE_DIR) + "/data/" + relative);
}

// Sloped ground (z = 0.1 x + 2) of 400 m square under a scene that makes no renderer data.
struct race_world
{
    race_world()
        : ground(MakeSlopeTerrain({0.1, 0.0, 2.0}, 200.0, 10.0))
    {
        // Replaced by a callback that does nothing, so objects can enter the scene without meshes
        // being made for them.
        scene.create_meshes = [](qzxglgeometry&) {};
    }

    uint64_t SceneCount() const { return scene.GetKindListCount(kRaceContestList); }

    // The ground is one of these objects, so a world without a course counts 1, not 0.
    uint64_t WorldCount() const { return ground.world.GetObjectList().count; }

    // Returns -1 for an object the scene doesn't know, so a lost object can't pass for a hidden
    // one, which gives 0.
    int32_t Enabled(const qz_scenery_placedobject& placed) const
    {
        const qzscene_object* object = scene.FindObject(placed.GetSceneObjectId());
        return object != nullptr ? object->enabled : -1;
    }

    // Declared before the scene, so the ground is built first and destroyed last.
    qzsim_groundfixture ground;
    qzscene scene{nullptr};
};

// Adds the gates before BuildLapList, since the laps are made up of them. The gates differ only in
// kind, base and heading; the pylon height of 20 matters to the spacing of the guide arrows.
std::unique_ptr<qz_scenery_race> MakeGeometryCourse(std::initializer_list<qz_scenery_race_testgate> gates, int32_t laps,
                                                    const char* file = "objects/contest/race_course.qzb")
{
    auto course = std::make_unique<qz_scenery_race>();
    for (const qz_scenery_race_testgate& gate : gates)
    {
        course->AddGate(gate.base, gate.heading, 10.0, 10.0, gate.kind, 90.0, 90, 0.0);
    }
    course->number_of_laps = laps;
    course->pylon_height = 20.0;
    course->geometry_path = CoursePath(file);
    course->race_start_position = {0.0, -50.0, 5.0};
    course->BuildLapList(laps);
    return course;
}

// Counts from the side of the course, to be held against SceneCount, which counts the same objects
// from the side of the scene.
uint64_t AllObjects(const qz_scenery_race& course)
{
    uint64_t count = 0;
    for (const qz_scenery_gate* gate : course.gates)
    {
        count += gate->pylon_objects.count + gate->arrow_objects.count + gate->plane_objects.count;
    }
    return count;
}

// Restores the working folder and the pilot count a test changes.
class race_surroundings
{
public:
    // Only the folder returns to a remembered value; the pilot count and the helper flag go to 1
    // and false, which the other tests take as given. As a destructor it also runs when an ASSERT
    // leaves the test early.
    ~race_surroundings()
    {
        std::filesystem::current_path(m_Before);
        qzsim::SetActivePlayerCount(1);
        qz_scenery_extras::show_helpers = false;
    }

private:
    // Taken at construction, so the object has to be declared before the test changes the folder.
    std::filesystem::path m_Before = std::filesystem::current_path();
};
} // namespace qz_scenery_extras_race_testing

using namespace qz_scenery_extras_race_testing;

TEST(qz_scenery_extras, RacePylonsStandOnTheirPointsFacingEachOtherHiddenAndNotSolid)
{
    race_world world;
    qztest_logcapture log;
    // The height of -10000 lies far below the ground and gives way to the ground height. The start
    // line's 4 is kept, although the ground at x = 0 is at 2.
    auto course = MakeGeometryCourse({{"standard", {0, 0, -10000}, 0.0}, {"startline", {0, 30, 4}, 0.0}}, 1);
    ASSERT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course));
    EXPECT_TRUE(log.Contains("loading pylon race geometry '" + std::string(QZ_SOURCE_DIR)));

    const qz_scenery_gate& gate = *course->gates[0];
    ASSERT_EQ(gate.pylon_objects.count, 2u);
    // On the ground under each point; the base between them at their mean height.
    EXPECT_NEAR(gate.points[0].z, 1.5, 1e-4);
    // The points lie 5 m to either side of x = 0, so the slope gives 0.1 * -5 + 2 = 1.5 and 0.1 *
    // 5 + 2 = 2.5, with a mean of 2.0.
    EXPECT_NEAR(gate.points[1].z, 2.5, 1e-4);
    EXPECT_NEAR(gate.position.z, 2.0, 1e-4);
    const double turns[2][2] = {{1.0, 0.0}, {-1.0, 0.0}}; // the pylon's x axis: turned 0 and 180 degrees
    for (uint64_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        // Elements 0 and 1 hold the x axis of the pylon, elements 12 to 14 its place.
        const qzmatrix4d& m = gate.pylon_objects[k].GetTransform();
        EXPECT_NEAR(m.m[0], turns[k][0], 1e-6);
        EXPECT_NEAR(m.m[1], turns[k][1], 1e-6);
        EXPECT_NEAR(m.m[12], gate.points[k].x, 1e-9);
        EXPECT_NEAR(m.m[14], gate.points[k].z, 1e-9);
        EXPECT_TRUE(gate.pylon_objects[k].CastsShadow());
    }
    EXPECT_EQ(course->gates[1]->position.z, 4.0) << "a point with its height keeps it";
    ASSERT_EQ(course->gates[1]->pylon_objects.count, 1u);
    EXPECT_FALSE(course->gates[1]->pylon_objects[0].CastsShadow()) << "a start line casts no shadow";

    // Three pylons in the world beside the ground, all off and hidden until the course shows.
    EXPECT_EQ(world.WorldCount(), 4u);
    // A pylon has two separate switches, the collision object and the scene object, and loading
    // must leave both off.
    for (const qz_scenery_gate* g : course->gates)
    {
        for (const qz_scenery_placedobject& pylon : g->pylon_objects)
        {
            ASSERT_NE(pylon.GetCollisionObject(), nullptr);
            EXPECT_FALSE(pylon.GetCollisionObject()->IsEnabled());
            EXPECT_EQ(world.Enabled(pylon), 0);
        }
    }
    // For a gate pylon this turns both switches; a start line becomes visible but gets no
    // collision.
    course->SetVisible(true);
    EXPECT_TRUE(gate.pylon_objects[0].GetCollisionObject()->IsEnabled());
    EXPECT_EQ(world.Enabled(gate.pylon_objects[1]), 1);
    EXPECT_EQ(world.Enabled(course->gates[1]->pylon_objects[0]), 1);
    EXPECT_FALSE(course->gates[1]->pylon_objects[0].GetCollisionObject()->IsEnabled()) << "start lines never solid";
    EXPECT_EQ(world.Enabled(gate.arrow_objects[0]), 0) << "helpers only with Show Helpers";
    course->SetVisible(false);
    EXPECT_FALSE(gate.pylon_objects[0].GetCollisionObject()->IsEnabled());
    EXPECT_EQ(world.Enabled(gate.pylon_objects[0]), 0);
    EXPECT_FALSE(log.Contains("not found"));
}

// The course has no laps, so the guide arrows can only come from the order of the gates, not from
// a lap list.
TEST(qz_scenery_extras, GuideArrowsFollowTheCurveBetweenGates)
{
    race_world world;
    // Two gates 100 m apart straight on, pylon height 20: the step is 0.5, one arrow half way.
    auto course = MakeGeometryCourse({{"standard", {0, 0, 0}, 0.0}, {"standard", {0, 100, 0}, 0.0}}, 0);
    ASSERT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course));
    ASSERT_EQ(course->gates[0]->arrow_objects.count, 1u) << "its own arrow only";
    ASSERT_EQ(course->gates[1]->arrow_objects.count, 2u) << "its own arrow and one guide arrow";
    // A guide arrow belongs to the gate it leads to and follows that gate's own arrow at index 0.
    const qzmatrix4d& guide = course->gates[1]->arrow_objects[1].GetTransform();
    EXPECT_NEAR(guide.m[12], 0.0, 1e-9);
    EXPECT_NEAR(guide.m[13], 50.0, 1e-9);
    // The ground at x = 0 is at 2.0, so a height of 0.0 shows that the arrow follows the gates and
    // not the terrain.
    EXPECT_NEAR(guide.m[14], 0.0, 1e-9) << "at the gates' base height";
    EXPECT_NEAR(guide.m[5], 1.0, 1e-12) << "pointing along the curve";
    EXPECT_NEAR(guide.m[10], 1.0, 1e-12);
    EXPECT_EQ(world.Enabled(course->gates[1]->arrow_objects[1]), 0);
}

// SetVisible isn't called here: Reset and the two steps alone must bring the arrows and the plane
// to the expected state.
TEST(qz_scenery_extras, RaceHelpersShowOnlyAheadWithShowHelpersAndOnePilot)
{
    // clang-format off
    const struct
    {
        const char* what;
        bool helpers;
        int32_t pilots;
        // With one pilot the gate just passed goes dark and the next two are lit, so gate 4 stays
        // dark until the pilot gets further.
        int32_t arrows[4]; // gates 1 to 4 after gate 1 is passed
        int32_t plane;     // of the turn pylon, gate 2
    } cases[] = {
        {"one pilot with helpers",       true,  1, {0, 1, 1, 0}, 1},
        {"one pilot without helpers",    false, 1, {0, 0, 0, 0}, 0},
        {"two pilots: left as shown",    true,  2, {1, 1, 1, 1}, 1},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared first and so destroyed last, after the course and the world of this case.
        race_surroundings restore;
        race_world world;
        auto course = MakeGeometryCourse({{"standard", {0, 0, 0}, 0.0},
                                          {"turn_left", {0, 100, 0}, 0.0},
                                          {"standard", {0, 200, 0}, 0.0},
                                          {"standard", {0, 300, 0}, 0.0}},
                                         1);
        ASSERT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course));
        // Both conditions are set before Reset, so the reset and the steps run under them.
        qz_scenery_extras::show_helpers = c.helpers;
        qzsim::SetActivePlayerCount(c.pilots);
        course->Reset();
        int32_t next = 0;
        // This step ends short of gate 1, which stands at y = 0, and the next one ends beyond it.
        // The crossing is found between the two positions, and the result 2 is the gate now due.
        course->GetRacer(0)->Step({0, -1, 5}, qzmatrix3d(), next);
        ASSERT_EQ(course->GetRacer(0)->Step({0, 1, 5}, qzmatrix3d(), next), 2);
        for (int32_t g = 0; g < 4; ++g)
        {
            SCOPED_TRACE(g + 1);
            ASSERT_FALSE(course->gates[g]->arrow_objects.IsEmpty());
            // Guide arrows share the state of the gate they belong to, so one expected value
            // covers the whole list.
            for (const qz_scenery_placedobject& arrow : course->gates[g]->arrow_objects)
            {
                EXPECT_EQ(world.Enabled(arrow), c.arrows[g]);
            }
        }
        ASSERT_EQ(course->gates[1]->plane_objects.count, 1u);
        EXPECT_EQ(world.Enabled(course->gates[1]->plane_objects[0]), c.plane);
    }
}

TEST(qz_scenery_extras, DefaultFieldsPylonRacePlacesAPylonOnEveryGatePoint)
{
    race_surroundings restore;
    // The records hold paths relative to the data folder, such as objects/contest/race_course.qzb,
    // so that folder has to be the working folder.
    std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
    race_world world;
    qzfile::RegisterTypes();
    qzfile file;
    const qzfile_chunkref root = file.LoadText(RaceText("scenery/default-field.tsc"));
    ASSERT_NE(root.node, nullptr);
    const std::unique_ptr<qz_scenery_extras> extras(qz_scenery_extras::CreateFromDefinition(root));
    ASSERT_NE(extras, nullptr);
    // Started after the definition is read, so the log checks below see only what loading the
    // geometry writes.
    qztest_logcapture log;
    for (qz_scenery_race* course : {extras->current_pylon_race, extras->current_air_race})
    {
        ASSERT_NE(course, nullptr);
        SCOPED_TRACE(std::string(course->race_type.begin(), course->race_type.end()));
        ASSERT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course));
        for (const qz_scenery_gate* gate : course->gates)
        {
            EXPECT_EQ(gate->pylon_objects.count, gate->points.count);
        }
    }
    EXPECT_TRUE(log.Contains("loading pylon race geometry 'objects/contest/race_course.qzb'"));
    EXPECT_FALSE(log.Contains("not found")) << log.GetText();
    // A failed load gives its reason in parentheses, as in "not found or empty)", so a single "("
    // is enough to fail.
    EXPECT_FALSE(log.Contains("(")) << log.GetText();
}

TEST(qz_scenery_extras, ClearedRaceGeometryLeavesNothingInTheSceneOrTheWorld)
{
    race_world world;
    // Two laps don't double anything: the standard gate has two pylons, the turn and the start
    // line one each, which makes four.
    auto course = MakeGeometryCourse(
        {{"standard", {0, 0, 0}, 0.0}, {"turn_right", {0, 100, 0}, 0.0}, {"startline", {0, 150, 0}, 0.0}}, 2);
    ASSERT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course));
    const uint64_t placed = AllObjects(*course);
    EXPECT_GT(placed, 6u);
    // Arrows and planes count here but not in the world, where only the pylons have collision
    // objects.
    EXPECT_EQ(world.SceneCount(), placed);
    EXPECT_EQ(world.WorldCount(), 1u + 4u) << "the ground and four pylons";
    // A repeated load reports success and places nothing more.
    EXPECT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course)) << "loaded once";
    EXPECT_EQ(world.SceneCount(), placed);

    course->ClearGeometry();
    EXPECT_EQ(AllObjects(*course), 0u);
    EXPECT_EQ(world.SceneCount(), 0u);
    EXPECT_EQ(world.WorldCount(), 1u);
    EXPECT_EQ(course->course_geometry, nullptr);

    ASSERT_TRUE(qz_scenery_extras::LoadRaceGeometry(*course)) << "loads again after a clear";
    EXPECT_EQ(world.SceneCount(), placed);
    // Destroying the course must remove as much as ClearGeometry does, without that call being
    // made first.
    course.reset();
    EXPECT_EQ(world.SceneCount(), 0u);
    EXPECT_EQ(world.WorldCount(), 1u);
}

// A missing file makes the load fail, while a readable file without the parts still counts as
// loaded and only warns. Neither case places an object.
TEST(qz_scenery_extras, ARaceWithoutItsGeometryIsRacedUnseen)
{
    // clang-format off
    const struct
    {
        const char* what;
        const char* file;
        bool loaded;
        const char* logged;
    } cases[] = {
        {"a missing file",            "objects/contest/no_such_course.qzb", false, "not found or empty)"},
        {"a file without race parts", "objects/helpers/windarrow.qzb",      true,  "WARNING: part 'Pylon' not found"},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        race_world world;
        qztest_logcapture log;
        auto course =
            MakeGeometryCourse({{"standard", {0, 0, -10000}, 0.0}, {"standard", {0, 100, 0}, 0.0}}, 1, c.file);
        EXPECT_EQ(qz_scenery_extras::LoadRaceGeometry(*course), c.loaded);
        EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
        // The course wants several pylons, yet the missing part is reported a single time. With no
        // file at all, parts aren't looked up and the count is 0.
        EXPECT_EQ(log.Count("WARNING: part 'Pylon' not found"), c.loaded ? 1 : 0) << "once a name";
        EXPECT_EQ(AllObjects(*course), 0u);
        EXPECT_EQ(world.SceneCount(), 0u);
        // Setting the points on the ground must not depend on the model, because the race is
        // judged by them: 1.5 is the ground at x = -5.
        EXPECT_NEAR(course->gates[0]->points[0].z, 1.5, 1e-4) << "the points still stand on the ground";
        EXPECT_NEAR(course->gates[0]->position.z, 2.0, 1e-4);

        course->Reset();
        int32_t next = 0;
        course->GetRacer(0)->Step({0, -1, 5}, qzmatrix3d(), next);
        EXPECT_EQ(course->GetRacer(0)->Step({0, 1, 5}, qzmatrix3d(), next), 2) << "still raceable";
    }
}
