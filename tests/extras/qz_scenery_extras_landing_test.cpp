/*
 * Checks the landing pads and runways of a scenery in three parts: the score that EvaluateLanding
 * gives a touchdown, the list that ReadRunways builds from records, and the objects that
 * LoadPadGeometry puts into the scene. The scoring tests fill a pad in memory. The runway tests
 * write their records to a temporary file and parse it, so the text takes the path of a real
 * scenery. The geometry tests read the sample data and need a pad_world alive around them, since
 * it supplies the ground, the scene and the working folder.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "extras/qz_scenery_runway.h"
#include "file/qzfile.h"
#include "physics/collision/qzcollision_object.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "sim/qzsim_groundfixture.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace qz_scenery_extras_landing_testing
{
// A pad of range 5 and width 5 at the origin, landed along +y.
void MakeLandingPad(qz_scenery_landingpad& pad, int32_t kind)
{
    // Range, width and pivot keep the pad's own defaults. The direction is set before
    // DeriveDirection, which works from it.
    pad.kind = kind;
    pad.landing_direction = {0, 1, 0};
    pad.DeriveDirection(kind == qz_scenery_landingpad::kAutorotation);
}

// The model's longitudinal axis turned by degrees from the pad direction, with some pitch that must not count.
qzvector3d AxisOff(double degrees)
{
    // 0 degrees give (0, 1, 0.3), along the pad. Counted with its height and scaled to length 1,
    // that axis would have a squared cosine of 1 / 1.09 and score 75 instead of 100, so a full
    // score proves that z is left out.
    const double radians = degrees * std::numbers::pi / 180.0;
    return {std::sin(radians), std::cos(radians), 0.3};
}

// A scenery file from its text, read by the container as the scenery load reads it.
class runway_file
{
public:
    explicit runway_file(const std::string& records)
    {
        qzfile::RegisterTypes();
        const std::string text = "<[file][][]\n" + records + ">\n";
        const std::string path = m_Folder.File("runways.tsc");
        qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
        root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor. A failed parse is reported and the test goes on.
        EXPECT_NE(root.node, nullptr);
    }

    std::unique_ptr<qz_scenery_extras> Read()
    {
        // The container comes as a raw pointer and belongs to the caller from here on. Its
        // lifetime matters beyond memory: once it is destroyed, ListRunways has no runways to
        // give.
        return std::unique_ptr<qz_scenery_extras>(qz_scenery_extras::CreateFromDefinition(root));
    }

    qztest_tempfolder m_Folder{"qz_scenery_extras_landing"};
    // Kept beside root, which refers to a node of what this container has read.
    qzfile file;
    qzfile_chunkref root;
};

std::string RunwayKey(const char* type, const char* key, const std::string& value)
{
    // The arguments "float32", "length" and "250" give the key [float32][length][250] on a line of
    // its own. The value goes in as it stands, so a vector is three numbers with blanks between
    // them.
    return std::string("        <[") + type + "][" + key + "][" + value + "]>\n";
}

// A runway record: its corners, pivots and directions in that order, then the single keys.
std::string RunwayRecord(const std::string& name, const std::vector<std::string>& corners,
                         const std::vector<std::string>& pivots, const std::vector<std::string>& directions,
                         const std::string& extra = "")
{
    // The keys repeat under one name, so only their order ties a pivot to its direction: the first
    // goes with the first, the second with the second.
    std::string text = "    <[string8][runway][" + name + "]\n";
    for (const std::string& c : corners)
    {
        text += RunwayKey("qzvector3f", "corner", c);
    }
    for (const std::string& p : pivots)
    {
        text += RunwayKey("qzvector3f", "pivot", p);
    }
    for (const std::string& d : directions)
    {
        text += RunwayKey("qzvector3f", "direction", d);
    }
    // The record is still open here, so the single keys in extra land inside it.
    return text + extra + "    >\n";
}

// The sample data folder as the working folder, a sloped ground as the collision world and a scene without a
// renderer: what the pads are loaded into after a scenery load.
class pad_world
{
public:
    explicit pad_world(const qz_scenery_placedobject_slope& groundSlope)
        : slope(groundSlope)
        , ground(MakeSlopeTerrain(groundSlope, 60.0, 4.0))
    {
        // The scene has no renderer to build meshes with, so the callback does nothing.
        scene.create_meshes = [](qzxglgeometry&) {};
        // The working folder belongs to the whole process. It is saved before the change and put
        // back by the destructor, or later tests would look for their files in data.
        m_Before = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
    }

    ~pad_world() { std::filesystem::current_path(m_Before); }

    // A copy would put the folder back when it dies, while the original still needs it.
    pad_world(const pad_world&) = delete;
    pad_world& operator=(const pad_world&) = delete;

    const qzscene_object* SceneObject(const qz_scenery_placedobject& placed) const
    {
        return scene.FindObject(placed.GetSceneObjectId());
    }

    // Whether the placed object is hidden and not solid, and kept out of the collision world.
    void ExpectHiddenAndNotSolid(const qz_scenery_placedobject& placed) const
    {
        // A fatal failure here leaves only this method; the calling test carries on.
        ASSERT_NE(SceneObject(placed), nullptr);
        EXPECT_EQ(SceneObject(placed)->enabled, 0);
        // A placed object may have no collision object at all, and then there is nothing that
        // could be solid.
        if (placed.GetCollisionObject() != nullptr)
        {
            EXPECT_FALSE(placed.GetCollisionObject()->IsEnabled());
            // Find gives an index, and one that is not below count means that the object is not in
            // the list. The cast only drops the const that Find's parameter does not accept.
            EXPECT_GE(ground.world.GetObjectList().Find(const_cast<qzcollision_object*>(placed.GetCollisionObject())),
                      ground.world.GetObjectList().count);
        }
    }

    // Kept so that a test can ask for the ground's height at any point the pad covers.
    qz_scenery_placedobject_slope slope;
    qzsim_groundfixture ground;
    qzscene scene{nullptr};

private:
    std::filesystem::path m_Before;
};

qzvector3d PadWorldPoint(const qzmatrix4d& m, const float* v)
{
    // The matrix is stored column by column, so m[12] to m[14] are the translation. v is taken as
    // a point and gets it in full.
    return {m.m[0] * v[0] + m.m[4] * v[1] + m.m[8] * v[2] + m.m[12],
            m.m[1] * v[0] + m.m[5] * v[1] + m.m[9] * v[2] + m.m[13],
            m.m[2] * v[0] + m.m[6] * v[1] + m.m[10] * v[2] + m.m[14]};
}
} // namespace qz_scenery_extras_landing_testing

using namespace qz_scenery_extras_landing_testing;

TEST(qz_scenery_extras, EvaluateLandingScoresALinearAndAOneSidedPadByOffsetAndDistance)
{
    // clang-format off
    const struct
    {
        const char* what;
        int32_t kind;
        qzvector3d position;
        // Sideways the score is full up to half the width and falls to 0 at the whole of it: 3.75
        // / 5 = 0.75 gives 2 * (1 - 0.75), half the score. Lengthwise it falls from the pivot on,
        // 1 - 2.5 / 5, again half, and a one-sided pad gives nothing short of the pivot.
        double score;
    } cases[] = {
        {"on the pivot",                 qz_scenery_landingpad::kLinear,   {0, 0, 0},     100},
        {"2.5 m to the side",            qz_scenery_landingpad::kLinear,   {2.5, 0, 0},   100},
        {"3.75 m to the side",           qz_scenery_landingpad::kLinear,   {-3.75, 0, 0}, 50},
        {"5 m to the side",              qz_scenery_landingpad::kLinear,   {5, 0, 0},     0},
        {"2.5 m short",                  qz_scenery_landingpad::kLinear,   {0, -2.5, 0},  50},
        {"2.5 m long",                   qz_scenery_landingpad::kLinear,   {0, 2.5, 0},   50},
        {"one-sided, 2.5 m past",        qz_scenery_landingpad::kOneSided, {0, 2.5, 0},   50},
        {"one-sided, 2.5 m short",       qz_scenery_landingpad::kOneSided, {0, -2.5, 0},  0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new pad for each row, because the return value is the sum of the slot's landings and
        // would otherwise carry the earlier rows.
        qz_scenery_landingpad pad;
        MakeLandingPad(pad, c.kind);
        EXPECT_NEAR(qz_scenery_extras::EvaluateLanding(pad, c.position, AxisOff(0), 0), c.score, 1e-9);
        EXPECT_NEAR(pad.last[0], c.score, 1e-9);
    }
}

TEST(qz_scenery_extras, EvaluateLandingCountsTheModelsAxisAlongThePadInEitherSense)
{
    const struct
    {
        double degrees;
        // The factor is 3 times the squared cosine less 2, cut off at 0. 30 degrees give 3 * 0.75
        // - 2 = 0.25. It reaches 0 at a squared cosine of 2/3, near 35.26 degrees, which the rows
        // at 35.2 and 35.3 enclose. Squaring makes 180 count like 0 and -150 like 30.
        double score;
    } cases[] = {{0, 100},  {30, 25}, {35.2, 100 * (3 * std::pow(std::cos(35.2 * std::numbers::pi / 180), 2) - 2)},
                 {35.3, 0}, {90, 0},  {180, 100},
                 {-150, 25}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        qz_scenery_landingpad pad;
        MakeLandingPad(pad, qz_scenery_landingpad::kLinear);
        EXPECT_NEAR(qz_scenery_extras::EvaluateLanding(pad, {0, 0, 0}, AxisOff(c.degrees), 2), c.score, 1e-9);
    }
}

TEST(qz_scenery_extras, EvaluateLandingOnARoundPadCountsTheDistanceWithHeight)
{
    // clang-format off
    const struct
    {
        const char* what;
        qzvector3d position;
        // The score is full within 0.2 m of the pivot, then 1 - (d - 0.2) / 5 with d measured in
        // all three axes. (3, 4, 0) is 5 m away and gives 1 - 4.8 / 5 = 0.04, and (0.1, 0.1, 0.1)
        // is 0.173 m away, still inside.
        double score;
    } cases[] = {
        {"on the pivot",                       {0, 0, 0},      100},
        {"0.2 m up",                           {0, 0, 0.2},    100},
        {"within 0.2 m",                       {0.1, 0.1, 0.1}, 100},
        {"5 m away: 4.8 m beyond full score",  {3, 4, 0},      4},
        {"5.2 m up",                           {0, 0, 5.2},    0},
        {"far off",                            {30, 0, 0},     0},
    };

    // clang-format on
    for (const int32_t kind : {qz_scenery_landingpad::kCircular, qz_scenery_landingpad::kAutorotation})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            qz_scenery_landingpad pad;
            MakeLandingPad(pad, kind);
            // The axis lies across the pad's direction, which would score 0 on a linear pad, so
            // the full scores here show that a round one ignores the heading.
            EXPECT_NEAR(qz_scenery_extras::EvaluateLanding(pad, c.position, {1, 0, 0}, 3), c.score, 1e-9);
        }
    }
}

TEST(qz_scenery_extras, EvaluateLandingAddsUpEachRacerSlotAndLogsTheCriteria)
{
    qz_scenery_landingpad pad;
    MakeLandingPad(pad, qz_scenery_landingpad::kLinear);
    qztest_logcapture log;
    EXPECT_NEAR(qz_scenery_extras::EvaluateLanding(pad, {3.75, 0, 0}, AxisOff(0), 1), 50.0, 1e-9);
    // side_offset is the 3.75 m to the side over the width of 5, and direction_criterion is 1 for
    // an axis along the pad.
    EXPECT_TRUE(log.Contains("Landing: side_offset = 0.75, criterion = 0.00, direction_criterion = 1.00\n"))
        << log.GetText();
    // The call returns the slot's sum, 50 + 50, while last holds this landing alone. The landing
    // after it scores 0, which leaves the sum at 100 and sets last to 0.
    EXPECT_NEAR(qz_scenery_extras::EvaluateLanding(pad, {0, -2.5, 0}, AxisOff(180), 1), 100.0, 1e-9);
    EXPECT_NEAR(pad.last[1], 50.0, 1e-9);
    EXPECT_NEAR(qz_scenery_extras::EvaluateLanding(pad, {5, 0, 0}, AxisOff(0), 1), 100.0, 1e-9);
    EXPECT_EQ(pad.last[1], 0.0);
    EXPECT_EQ(pad.total[0], 0.0);
    EXPECT_EQ(pad.total[2], 0.0);

    // One past the last slot, with a landing that would score 100 in any other, so the 0 can only
    // come from the check of the slot.
    EXPECT_EQ(qz_scenery_extras::EvaluateLanding(pad, {0, 0, 0}, AxisOff(0), 4), 0.0);
    EXPECT_TRUE(log.Contains("racer 4 is not a slot 0 to 3")) << log.GetText();
}

TEST(qz_scenery_extras, ReadRunwaysMakesAnEntryPerPivotWithTheLengthOfItsStrip)
{
    // The pivots lie 10 m inside either end of a strip 120 m long, so the 100 m between them
    // cannot be mistaken for the paved length. The length of 0 in the record gives way to that
    // distance.
    runway_file runways(RunwayRecord(
        "strip", {"-10 -10 0", "110 -10 0", "110 10 0", "-10 10 0"}, {"0 0 0", "100 0 0"}, {"1 0 0", "-1 0 0"},
        RunwayKey("bool", "grounding", "false") + RunwayKey("float32", "descent_tan", "0.2") +
            RunwayKey("float32", "length", "0")));
    qztest_logcapture log;
    const std::unique_ptr<qz_scenery_extras> extras = runways.Read();
    EXPECT_EQ(runways.file.GetErrorCount(), 0);
    ASSERT_EQ(extras->runways.GetCount(), 2u);
    EXPECT_TRUE(log.Contains("found runway strip:  5 corners  pivot=(0.00 0.00 0.00)  dir=(1.00 0.00 0.00)  "
                             "length=100.00  grounding=0\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("found runway strip:  5 corners  pivot=(100.00 0.00 0.00)  dir=(-1.00 0.00 0.00)  "
                             "length=100.00  grounding=0\n"))
        << log.GetText();
    for (const qz_scenery_runway& runway : extras->runways)
    {
        EXPECT_EQ(runway.length, 100.0);
        EXPECT_EQ(runway.corners.GetCount(), 5u); // the first corner closes the outline
        EXPECT_EQ(runway.name, qzstring("strip"));
        EXPECT_FALSE(runway.grounding);
        // The record's value is a float32, which cannot hold 0.2 exactly, hence the tolerance.
        EXPECT_NEAR(runway.descent_tan, 0.2, 1e-7);
        EXPECT_NEAR(runway.width, 20.0, 1e-12);
    }
    // Each end's threshold: the paved strip begins 10 m before its pivot.
    EXPECT_NEAR(extras->runways[0].threshold.x, -10.0, 1e-6);
    EXPECT_NEAR(extras->runways[1].threshold.x, 110.0, 1e-6);
    EXPECT_EQ(extras->runways[1].direction.x, -1.0);
}

TEST(qz_scenery_extras, ListRunwaysGivesTheSimulatorEachEndOfTheCurrentRunways)
{
    // Three stale entries, so that an empty result shows that ListRunways clears what it is
    // handed.
    std::vector<qzsim_runway> listed(3);
    qz_scenery_extras::ListRunways(listed);
    EXPECT_TRUE(listed.empty()); // no container yet
    runway_file runways(RunwayRecord("strip", {"-10 -10 0", "110 -10 0", "110 10 0", "-10 10 0"}, {"0 0 0", "100 0 0"},
                                     {"1 0 0", "-1 0 0"}));
    // Reading makes the container the current one, without a further call.
    std::unique_ptr<qz_scenery_extras> extras = runways.Read();
    qz_scenery_extras::ListRunways(listed);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].centre.x, 100.0);
    EXPECT_EQ(listed[1].direction.x, -1.0);
    EXPECT_NEAR(listed[1].axis.y, 1.0, 1e-12); // the direction turned to the right
    EXPECT_EQ(listed[0].length, 100.0);
    EXPECT_NEAR(listed[0].width, 20.0, 1e-12);
    ASSERT_EQ(listed[0].outline.size(), 5u);
    EXPECT_EQ(listed[0].outline[2].x, 110.0);
    // With the container gone the list has to come back empty, not with the runways it held.
    extras.reset();
    qz_scenery_extras::ListRunways(listed);
    EXPECT_TRUE(listed.empty());
}

TEST(qz_scenery_extras, ReadRunwaysLogsRecordsWhosePivotsAndDirectionsDoNotPair)
{
    // clang-format off
    const struct
    {
        const char* what;
        std::vector<std::string> pivots, directions;
        // The smaller of the two counts: three pivots and one direction make 1 entry.
        uint64_t entries;
        bool noPivot, mismatch;
    } cases[] = {
        {"no pivot",                        {},                                {},                   0, true,  false},
        {"no pivot, a direction",           {},                                {"1 0 0"},            0, true,  true},
        {"three pivots, one direction",     {"0 0 0", "50 0 0", "90 0 0"},     {"1 0 0"},            1, false, true},
        {"one pivot, two directions",       {"0 0 0"},                         {"1 0 0", "0 1 0"},   1, false, true},
        {"a pivot without partner",         {"0 0 0", "60 0 0", "90 0 0"},     {"1 0 0", "-1 0 0", "1 0 0"}, 3, false, false},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        runway_file runways(RunwayRecord("r", {}, c.pivots, c.directions));
        qztest_logcapture log;
        const std::unique_ptr<qz_scenery_extras> extras = runways.Read();
        EXPECT_EQ(extras->runways.GetCount(), c.entries);
        EXPECT_EQ(log.Contains("runway without pivot\n"), c.noPivot) << log.GetText();
        EXPECT_EQ(log.Contains("number of pivots must match number of directions\n"), c.mismatch) << log.GetText();
        // One line for each entry, and none for a pivot or direction left over.
        EXPECT_EQ(log.Count("found runway r:  0 corners"), int(c.entries));
        // Pivots at 0, 60 and 90 m: the first two are partners 60 m apart, and the third gets
        // neither 0 nor the 30 m to its neighbour.
        if (c.entries == 3)
        {
            // The odd pivot has no partner: the strip's length found first stays.
            for (const qz_scenery_runway& runway : extras->runways)
            {
                EXPECT_EQ(runway.length, 60.0);
            }
        }
        if (c.entries == 1 && c.pivots.size() == 3)
        {
            EXPECT_EQ(extras->runways[0].length, 50.0); // from its partner, which itself has no entry
        }
    }
}

TEST(qz_scenery_extras, ReadRunwaysComesFirstAndStartsTheListAfresh)
{
    runway_file runways(RunwayRecord("a", {}, {"0 0 0"}, {"0 1 0"}, RunwayKey("float32", "length", "250")) +
                        RunwayRecord("b", {"1 1 1", "2 2 2", "3 3 3"}, {"5 0 0"}, {"0 -1 0"}) +
                        "    <[string8][spot_landing][pad]>\n");
    qztest_logcapture log;
    const std::unique_ptr<qz_scenery_extras> extras = runways.Read();
    ASSERT_EQ(extras->runways.GetCount(), 2u);
    // A single pivot has no partner to measure to, so the length in the record stands.
    EXPECT_EQ(extras->runways[0].length, 250.0);
    EXPECT_EQ(extras->runways[1].corners.GetCount(), 3u); // only four corners are closed
    const std::string text = log.GetText();
    // A runway line that is missing gives npos, the largest value, and fails the comparison as
    // well.
    EXPECT_LT(text.find("found runway a"), text.find("contest objects:")) << text;
    // Called again on the same root, the list is built anew and stays at 2, where appending would
    // make 4.
    extras->ReadRunways(runways.root);
    EXPECT_EQ(extras->runways.GetCount(), 2u);
}

TEST(qz_scenery_extras, LoadPadGeometryDrapesAnAutoPositionedPadOverTheSlopeWithItsHelperAtThePivot)
{
    pad_world world({0.1, -0.05, 2.0});
    qz_scenery_landingpad pad;
    MakeLandingPad(pad, qz_scenery_landingpad::kLinear);
    // The pivot is put on the slope itself, since the helper's height is measured from it below.
    pad.landing_pivot = {3.0, 4.0, world.slope.Height(3.0, 4.0)};
    pad.landing_direction = {1, 1, 0};
    pad.landing_width = 10.0;
    pad.landing_range = 15.0;
    // MakeLandingPad derived its values from the direction (0, 1, 0), so the new direction needs
    // them derived again.
    pad.DeriveDirection(false);
    pad.geometry_name = qzstring("contest/pad_spot");
    pad.helper_name = qzstring("helpers/helperplane");
    pad.autoposition = true;
    pad.decal_offset = 0.02;
    qztest_logcapture log;
    qz_scenery_extras::LoadPadGeometry(pad);
    EXPECT_TRUE(log.Contains("Loading Spot Landing Geometry 'objects/contest/pad_spot.qzb'\n")) << log.GetText();
    EXPECT_FALSE(log.Contains("not found")) << log.GetText();

    ASSERT_EQ(pad.pad_objects.GetCount(), 1u);
    const qz_scenery_placedobject& placed = pad.pad_objects[0];
    world.ExpectHiddenAndNotSolid(placed);
    EXPECT_FALSE(placed.CastsShadow());
    const qzxglgeometry& geometry = *placed.GetGeometry();
    qzvector3d low;
    qzvector3d high;
    ASSERT_TRUE(const_cast<qzxglgeometry&>(geometry).GetBoundingBox(low, high));
    EXPECT_NEAR(high.x, 5.0, 1e-5) << "5 m scaled to the width";
    EXPECT_NEAR(high.y, 7.5, 1e-5) << "and to the range";
    // Its y axis along the landing direction.
    EXPECT_NEAR(placed.GetTransform().m[4], std::sqrt(0.5), 1e-6);
    // (1, 1, 0) scaled to length 1 has 0.7071 in x and in y, so the direction's own length of
    // 1.414 does not stretch the pad.
    EXPECT_NEAR(placed.GetTransform().m[5], std::sqrt(0.5), 1e-6);
    uint64_t vertices = 0;
    for (const qzxglpatch& patch : geometry.patch_list)
    {
        const int32_t offset = patch.GetVectorOffset(qzxglpatch::kKindPosition);
        ASSERT_GE(offset, 0);
        for (uint64_t v = 0; v < patch.GetVertexCount(); ++v, ++vertices)
        {
            // The offset and vf_size count floats and not bytes, since they are added to a float
            // pointer.
            const qzvector3d p =
                PadWorldPoint(placed.GetTransform(), patch.vertices.data + v * uint64_t(patch.vf_size) + offset);
            // The pad has to lie 0.025 m above the slope at each vertex: the 0.02 of decal_offset
            // and a further 0.005. The ground is taken under the vertex's own x and y, so a level
            // pad over the tilted ground would fail.
            ASSERT_NEAR(p.z - world.slope.Height(p.x, p.y), 0.005 + 0.02, 1e-4) << "vertex " << v;
        }
    }
    // More than the 4 corners of a bare rectangle, which also guards against a loop that found no
    // vertices and so measured nothing.
    EXPECT_GT(vertices, 4u);

    ASSERT_EQ(pad.helper_objects.GetCount(), 1u);
    const qz_scenery_placedobject& helper = pad.helper_objects[0];
    world.ExpectHiddenAndNotSolid(helper);
    EXPECT_EQ(helper.GetTransform().m[12], 3.0);
    EXPECT_EQ(helper.GetTransform().m[13], 4.0);
    EXPECT_NEAR(helper.GetTransform().m[14], pad.landing_pivot.z + 1.0, 1e-12); // the plane lies 1 m up
}

TEST(qz_scenery_extras, LoadPadGeometryKeepsAFilesOwnPlacementHiddenAndWithoutCollision)
{
    pad_world world({0.0, 0.0, 0.0});
    qz_scenery_landingpad pad;
    MakeLandingPad(pad, qz_scenery_landingpad::kAutorotation);
    pad.landing_pivot = {10.0, -5.0, 0.0};
    // From the scenery folder, which is "scenery/" while no scenery is loaded.
    pad.geometry_name = qzstring("../objects/contest/pad_circle");
    pad.helper_name = qzstring("helpers/helpercylinder");
    qztest_logcapture log;
    qz_scenery_extras::LoadPadGeometry(pad);
    EXPECT_TRUE(log.Contains("Loading Spot Landing Geometry 'scenery/../objects/contest/pad_circle.qzb'\n"))
        << log.GetText();
    ASSERT_EQ(pad.pad_objects.GetCount(), 1u);
    world.ExpectHiddenAndNotSolid(pad.pad_objects[0]);
    EXPECT_EQ(pad.pad_objects[0].GetTransform().m[12], 0.0) << "the file's own placement";
    ASSERT_EQ(pad.helper_objects.GetCount(), 1u);
    world.ExpectHiddenAndNotSolid(pad.helper_objects[0]);
    // The helper goes to the pivot even though the pad, without autoposition, does not.
    EXPECT_EQ(pad.helper_objects[0].GetTransform().m[12], 10.0);

    // Loading again replaces what was placed.
    qz_scenery_extras::LoadPadGeometry(pad);
    EXPECT_EQ(pad.pad_objects.GetCount(), 1u);
    EXPECT_EQ(pad.helper_objects.GetCount(), 1u);
    // One pad and one helper: the objects of the first load have left the scene too, or the list
    // would hold 4.
    EXPECT_EQ(world.scene.kind_lists[6].GetCount(), 2u);
}

TEST(qz_scenery_extras, LoadPadGeometrySkipsEmptyNamesAndLeavesAFailedFileEmpty)
{
    pad_world world({0.0, 0.0, 0.0});

    const struct
    {
        const char* what;
        const char* geometry;
        const char* helper;
        // Whether a load is tried at all. An empty name is skipped without a line in the log,
        // while names without files log "not found" twice, once for the pad and once for the
        // helper.
        bool loading;
    } cases[] = {{"no names", "", "", false},
                 {"files that are not there", "contest/no_such_pad", "helpers/none", true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qz_scenery_landingpad pad;
        MakeLandingPad(pad, qz_scenery_landingpad::kLinear);
        pad.geometry_name = qzstring::ConstructFromChars(~0ull, c.geometry);
        pad.helper_name = qzstring::ConstructFromChars(~0ull, c.helper);
        pad.autoposition = true;
        qztest_logcapture log;
        qz_scenery_extras::LoadPadGeometry(pad);
        EXPECT_EQ(log.Contains("Loading Spot Landing Geometry"), c.loading) << log.GetText();
        EXPECT_EQ(log.Count("not found"), c.loading ? 2 : 0) << log.GetText();
        EXPECT_TRUE(pad.pad_objects.IsEmpty());
        EXPECT_TRUE(pad.helper_objects.IsEmpty());
        // The geometry read from the file is checked as well as the placed objects, because a
        // failed load must leave neither.
        EXPECT_EQ(pad.pad_geometry.geometries.GetCount(), 0u);
    }
}
