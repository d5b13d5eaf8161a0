/*
 * Writes or copies scenery definitions into a temporary folder, reads them with ReadDefinition,
 * and checks the scenery's members, the log, and what reached the fake scene and host. Reading
 * also writes values that belong to no single scenery, namely the water level and the shared
 * conditions, and these live on from test to test. Tests that look at them therefore set known
 * marks first. Hosts, scenes and listeners are created before the read, since that is when they
 * are called. The path tests at the end cover the rules that decide which file names a definition
 * may use.
 */
#include "core/qzlistener.h"
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/swimmer.h"
#include "physics/model/qzsimenvironment.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_sceneryhost.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzscenery_path.h"
#include "world/qzsceneryconditions_scenery.h"
#include "world/tonarrow_testing.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring SceneryText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// A sceneries' folder in a temporary place: fixture definitions copied in, or written from text, with
// placeholder geometry files (the fake scene reads none of their bytes).
class scenery_folder
{
public:
    scenery_folder()
        : m_Temp("qzscenery")
    {
        // Done in the constructor so that the types are known before a test reads its first
        // definition. The edge case test builds one folder per row, so this runs many times within
        // one process.
        qzfile::RegisterTypes();
    }

    // The closing slash matters: file names are joined directly to this text, and GroupNames cuts
    // off exactly this many characters.
    std::string GetFolder() const { return m_Temp.GetPath().string() + "/"; }

    void CopyFixture(const std::string& name)
    {
        // With an error code the copy does not throw, so a fixture that cannot be copied shows up
        // as a test failure with its name.
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::path(QZ_WORLD_TEST_DATA) / "scenery" / (name + ".tsc"),
                                   m_Temp.GetPath() / (name + ".tsc"), error);
        // This only leaves CopyFixture, and the calling test runs on. It then stops at its own
        // check of ReadDefinition, as the file is not there.
        ASSERT_FALSE(error) << name << ": " << error.message();
    }

    void WriteDefinition(const std::string& name, const std::string& blocks)
    {
        // Puts the blocks inside a root node, so callers write only the inner nodes. The stream is
        // a temporary that closes at the end of the statement, which puts the text on disk before
        // anything reads it.
        std::ofstream(m_Temp.File(name + ".tsc")) << "<[file][][]\n" << blocks << "\n>\n";
    }

    void WritePlaceholder(const std::string& relative)
    {
        // Needed for names such as "sub/tree.qzb", whose folder does not exist yet. An error is
        // ignored here because the file would then be missing, which the loading test notices.
        std::error_code ignored;
        std::filesystem::create_directories((m_Temp.GetPath() / relative).parent_path(), ignored);
        std::ofstream(m_Temp.File(relative)) << "placeholder";
    }

private:
    qztest_tempfolder m_Temp;
};

// Fresh shared values before each read, so that a test sees what the read wrote.
void ResetShared()
{
    // Water at 7.0, the name "before" and the time -1.0 all differ from the defaults that a read
    // leaves, which are no water at 0.0, an empty name and 0.4. A test can thus tell a value that
    // was written from one that was left alone.
    qzsimenvironment::SetSceneryWater(true, 7.0);
    qzsceneryconditions_scenery& scenery = qzsceneryconditions_scenery::Get();
    scenery.conditions = qzsceneryconditions();
    scenery.conditions.name = qzstring("before");
    scenery.presets.Clear();
    scenery.time_of_day = -1.0;
}

// Geometry names hold the full path, so the folder is cut off by its length. Each name must start
// with that folder, closing slash included; a name shorter than it would make substr throw.
std::vector<std::string> GroupNames(qzscenery& scenery, qzscenery::group which, const std::string& folder)
{
    std::vector<std::string> names;
    for (const qzxglgeometry_base* geometry : scenery.GetGroup(which).geometries)
    {
        const qzstring_u8& name = geometry->GetName();
        std::string text(name.GetData(), name.GetData() + name.GetLength());
        names.push_back(text.substr(folder.size()));
    }
    return names;
}

// The right-hand rotations about the axes, written out, for comparing the readers' products.
using matrix = std::array<std::array<double, 3>, 3>;

// Entries are addressed as row, then column, and the matrix is meant for column vectors. Axis 0 is
// x, 1 is y, and any other value gives z. Rotation(2, 90) therefore turns x onto y, as kXOntoY
// does, apart from rounding in the cosine.
matrix Rotation(int axis, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    if (axis == 0)
    {
        return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    }
    if (axis == 1)
    {
        return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    }
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// The right factor acts first on a vector. Product(Rotation(2, c), Product(Rotation(1, b),
// Rotation(0, a))) thus turns about x, then y, then z.
matrix Product(const matrix& a, const matrix& b)
{
    // The braces set all entries to zero, which the summing below needs.
    matrix out{};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            for (int k = 0; k < 3; ++k)
            {
                out[r][c] += a[r][k] * b[k][c];
            }
        }
    }
    return out;
}

// Goes through Get(row, column), so the comparison does not depend on how the matrix stores its
// numbers.
void ExpectRotation(const qzmatrix3d& actual, const matrix& expected)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(actual.Get(r, c), expected[r][c], 1e-12) << r << "," << c;
        }
    }
}

void ExpectRotation(const qzmatrix4d& actual, const matrix& expected)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Outside the 3 by 3 part the identity is expected, so a stray translation in the last
            // row or column fails the test too.
            const double want = r < 3 && c < 3 ? expected[r][c] : (r == c ? 1.0 : 0.0);
            EXPECT_NEAR(actual.Get(r, c), want, 1e-6) << r << "," << c; // float32 matrices widen
        }
    }
}

// Column 0 is (0, 1, 0), the image of the x axis. The numbers are written out, so checks against
// this matrix do not rely on Rotation being right.
const matrix kXOntoY = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};

// Counts the definitions it hears and checks what stands when it hears them.
class definition_listener : public qztest_quietlistener
{
public:
    void OnSceneryDefinition(qztree* definition) override
    {
        ++calls;
        // Both pointers are looked at, so a null definition is recorded as false and does not
        // crash the listener.
        heard_root = definition != nullptr && definition->root != nullptr;
        // Calling an empty std::function throws, and tests that only count calls leave check
        // unset.
        if (check)
        {
            check();
        }
    }

    int calls = 0;
    bool heard_root = false;
    // Runs in the middle of ReadDefinition, so whatever it captures by reference must still be
    // alive then.
    std::function<void()> check;
};
} // namespace

TEST(qzscenery, RootOnlyGivesTheDefaults)
{
    scenery_folder folder;
    folder.CopyFixture("root_only");
    ResetShared();
    qzscenery scenery(qzstring("root_only"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());

    EXPECT_EQ(scenery.start_positions.GetCount(), 0u);
    EXPECT_EQ(scenery.photo_spheres.GetCount(), 0u);
    EXPECT_EQ(scenery.dynamic_objects.GetCount(), 0u);
    EXPECT_EQ(scenery.wind_settings.GetCount(), 0u);
    EXPECT_EQ(scenery.windfields.GetCount(), 0u);
    EXPECT_EQ(scenery.descriptions_ml.GetCount(), 0u);
    EXPECT_EQ(scenery.time_of_day, 0.4);
    EXPECT_FALSE(scenery.has_ocean);
    // ResetShared had switched the water on at 7.0. A definition without an ocean must therefore
    // actively switch it off, or a scenery would inherit the water of the one read before it.
    EXPECT_FALSE(qzsimenvironment::HasSceneryWater());
    EXPECT_EQ(qzsimenvironment::GetSceneryWaterLevel(), 0.0);
    EXPECT_EQ(scenery.sun_backlight_strength, 1.0);
    EXPECT_TRUE(scenery.fixed_view_force_height);
    EXPECT_FALSE(scenery.f3a_grid);
    EXPECT_EQ(scenery.GetContestObjects(), nullptr); // no host: no contest objects

    const qzsceneryconditions_scenery& shared = qzsceneryconditions_scenery::Get();
    EXPECT_EQ(shared.time_of_day, 0.4);
    // Ends the test if the count is off, because the loop below reads presets 0 to 3.
    ASSERT_EQ(shared.presets.GetCount(), 4u);

    struct preset
    {
        const char* name;
        double visibility;
        double layers[6]; // cover and height of the three layers
    };

    // clang-format off
    const preset expected[] = {
        {"clear",  0.98, {0.0, 3000, 0.0, 4000, 0.25, 10000}},
        {"fine",   0.8,  {0.2, 3000, 0.0, 4000, 0.5,  10000}},
        {"cloudy", 0.5,  {0.5, 2500, 0.1, 4000, 0.75, 10000}},
        {"rainy",  0.3,  {0.8, 2500, 0.2, 4000, 0.95, 10000}},
    };
    // clang-format on
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const qzsceneryconditions& p = shared.presets[i];
        EXPECT_EQ(ToNarrow(p.name), expected[i].name);
        EXPECT_NEAR(p.visibility, expected[i].visibility, 1e-12);
        // Listed in the order of the table: density and then height for each layer, from cumulus
        // through cumulus mediocris to cirrus. A failure prints k, so k = 4 points to the cirrus
        // density.
        const double layers[6] = {
            p.clouds.cumulus_density,          p.clouds.cumulus_height, p.clouds.cumulus_mediocris_density,
            p.clouds.cumulus_mediocris_height, p.clouds.cirrus_density, p.clouds.cirrus_height};
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ(layers[k], expected[i].layers[k]) << k;
        }
        EXPECT_EQ(p.wind_thermal_max_height, 4000.0);
    }
    // The default conditions: reset, calm, with the clouds of "clear".
    EXPECT_TRUE(shared.conditions.name.IsEmpty());
    EXPECT_TRUE(shared.conditions.wind_setting_name.IsEmpty());
    EXPECT_EQ(shared.conditions.wind_speed, 0.0);
    EXPECT_EQ(shared.conditions.wind_thermal_max_height, 4000.0);
    // The visibility is not taken over together with the clouds: the "clear" preset has 0.98, the
    // default conditions 1.0.
    EXPECT_EQ(shared.conditions.visibility, 1.0);
    EXPECT_EQ(shared.conditions.clouds.cirrus_density, 0.25);
    EXPECT_EQ(shared.conditions.clouds.cumulus_height, 3000.0);
}

TEST(qzscenery, EveryKeyGroupReachesItsMember)
{
    scenery_folder folder;
    folder.CopyFixture("environment");
    ResetShared();
    // Declared before the scenery so that it outlives it; the host counts the extensions that the
    // scenery deletes at its end.
    qztest_sceneryhost host;
    // Set before the read, because the load screen text is sent during it. The text expected below
    // uses the German name of the place.
    host.language = "de";
    qzscenery scenery(qzstring("environment"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());

    ASSERT_EQ(scenery.descriptions_ml.GetCount(), 2u);
    EXPECT_EQ(ToNarrow(scenery.descriptions_ml[1].language), "en"); // an empty language is English
    EXPECT_EQ(ToNarrow(scenery.descriptions_ml[1].country), "Nowhere");
    EXPECT_EQ(ToNarrow(scenery.descriptions_ml[1].region), "Plain");
    EXPECT_EQ(ToNarrow(scenery.descriptions_ml[1].text), "A flat field for the tests.");
    ASSERT_EQ(host.load_screen_texts.size(), 1u);
    EXPECT_EQ(host.load_screen_texts[0], "loading scenery Flugfeld...");

    ASSERT_EQ(scenery.start_positions.GetCount(), 1u);
    EXPECT_EQ(scenery.start_positions[0].acft_position.y, 10.0);
    EXPECT_EQ(scenery.height_offset, 12.5);
    EXPECT_FALSE(scenery.fixed_view_force_height);
    EXPECT_EQ(scenery.sun_backlight_strength, 0.4);

    // Two ocean nodes: the first counts.
    EXPECT_TRUE(scenery.has_ocean);
    EXPECT_EQ(scenery.ocean_level_base, 3.5);
    EXPECT_EQ(scenery.ocean_level_delta, 0.6);
    EXPECT_TRUE(qzsimenvironment::HasSceneryWater());
    EXPECT_EQ(qzsimenvironment::GetSceneryWaterLevel(), 3.5);

    EXPECT_TRUE(scenery.f3a_grid);
    EXPECT_EQ(scenery.f3a_grid_angle, 35.0);
    EXPECT_EQ(scenery.f3a_grid_position.y, 150.0);

    ASSERT_EQ(scenery.windfields.GetCount(), 1u);
    const windfield& field = scenery.windfields[0];
    EXPECT_EQ(field.min.x, -500.0);
    EXPECT_EQ(field.max.z, 300.0);
    EXPECT_EQ(field.resolution, 10.0);
    EXPECT_EQ(field.max_ground_height, 80.0);
    EXPECT_EQ(field.probe_height, 120.0);
    EXPECT_TRUE(field.indoor);

    EXPECT_EQ(scenery.time_of_day, 0.55);
    const qzsceneryconditions_scenery& shared = qzsceneryconditions_scenery::Get();
    EXPECT_EQ(shared.time_of_day, 0.55);
    // Without fog this preset has 0.98, as the defaults test shows, so the fixture's own setting
    // has reached the shared presets.
    EXPECT_NEAR(shared.presets[0].visibility, 0.5, 1e-12);

    ASSERT_EQ(scenery.wind_settings.GetCount(), 2u);
    EXPECT_TRUE(scenery.wind_settings[1].name.IsEmpty());
    EXPECT_EQ(scenery.wind_settings[1].speed, 9.0);
    EXPECT_EQ(scenery.wind_settings[1].thermals_max_height, 4000.0);
    // The default conditions take the first preset's wind.
    const qzsceneryconditions& conditions = shared.conditions;
    EXPECT_EQ(ToNarrow(conditions.wind_setting_name), "breeze");
    // The same order as in expected, so the printed index names the member at fault: 2, for
    // instance, is the turbulence.
    const double wind[] = {conditions.wind_direction, conditions.wind_speed,    conditions.wind_turbulence,
                           conditions.wind_variation, conditions.wind_thermals, conditions.wind_thermal_max_height};
    const double expected[] = {270, 4, 0.3, 0.2, 0.5, 1500};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(wind[i], expected[i]) << i;
    }

    EXPECT_EQ(host.contest_reads, 1);
    EXPECT_EQ(host.course_reads, 1);
    EXPECT_NE(scenery.GetContestObjects(), nullptr);
    EXPECT_NE(scenery.GetHeliCourse(), nullptr);
    // One for the contest objects and one for the helicopter course, both created by the host.
    EXPECT_EQ(host.live_extensions, 2);
}

TEST(qzscenery, ExtensionsAreDeletedWithTheScenery)
{
    scenery_folder folder;
    folder.CopyFixture("environment");
    qztest_sceneryhost host;
    {
        // The inner scope destroys the scenery while the host is still alive, so the count can be
        // read afterwards.
        qzscenery scenery(qzstring("environment"), SceneryText(folder.GetFolder()));
        ASSERT_TRUE(scenery.ReadDefinition());
        ASSERT_TRUE(scenery.ReadDefinition()); // a second read replaces both
        // Still two and not four: the second read must delete the pair made by the first.
        EXPECT_EQ(host.live_extensions, 2);
    }
    EXPECT_EQ(host.live_extensions, 0);
}

TEST(qzscenery, EdgeCasesOfTheKeys)
{
    // Each check gets the scenery, but it may just as well look at the shared values, since it
    // runs right after the read.
    struct edge_case
    {
        const char* what;
        const char* blocks;
        std::function<void(const qzscenery&)> check;
    };

    // Builds a check for the visibility of the first preset, which lives in the shared conditions;
    // hence the unused scenery parameter. The number is captured by copy, because the outer
    // parameter is gone by the time the check runs.
    const auto clearVisibility = [](double expected)
    {
        return [expected](const qzscenery&)
        { EXPECT_NEAR(qzsceneryconditions_scenery::Get().presets[0].visibility, expected, 1e-12); };
    };
    const auto fieldCount = [](uint64_t expected)
    { return [expected](const qzscenery& s) { EXPECT_EQ(s.windfields.GetCount(), expected); }; };
    // For fog, 0.0025 gives a visibility of 0.5, while 0, -1 and 0.005 all give 0.95. A value of
    // the wrong type is ignored and leaves the preset's 0.98. For wind fields, a y extent given by
    // max 0.05 is too narrow and the field is dropped, while 0.2 is enough; a min beyond the
    // default max drops it too.
    const edge_case cases[] = {
        {"fog 0.0025", "<[float64][default_fog_strength][0.0025]>", clearVisibility(0.5)},
        {"fog 0.000001", "<[float64][default_fog_strength][0.000001]>", clearVisibility(0.998)},
        {"fog 0.005", "<[float64][default_fog_strength][0.005]>", clearVisibility(0.95)},
        {"fog 0", "<[float64][default_fog_strength][0]>", clearVisibility(0.95)},
        {"fog -1", "<[float64][default_fog_strength][-1]>", clearVisibility(0.95)},
        {"fog of another type", "<[int32][default_fog_strength][1]>", clearVisibility(0.98)},
        {"narrow wind field", "<[string8][windfield][]<[qzvector3d][max][100 0.05 50]>>", fieldCount(0)},
        {"wind field just wide enough", "<[string8][windfield][]<[qzvector3d][max][100 0.2 50]>>", fieldCount(1)},
        {"inverted wind field", "<[string8][windfield][]<[qzvector3d][min][100 100 0]>>", fieldCount(0)},
        {"photo water after ocean 0",
         "<[int32][ocean][0]<[float64][ocean_level_delta][0.4]>>\n<[float64][photo_water_level][2.25]>",
         [](const qzscenery& s)
         {
             // The photo water level switches the water on by itself, even after an ocean node
             // with the value 0. It also replaces that node's settings: the delta of 0.4 written
             // there ends up as 0.0.
             EXPECT_TRUE(s.has_ocean);
             EXPECT_EQ(s.ocean_level_base, 2.25);
             EXPECT_EQ(s.ocean_level_delta, 0.0);
             EXPECT_TRUE(qzsimenvironment::HasSceneryWater());
             EXPECT_EQ(qzsimenvironment::GetSceneryWaterLevel(), 2.25);
         }},
        {"ocean of another type", "<[float64][ocean][1]<[float64][ocean_level_base][4]>>",
         [](const qzscenery& s)
         {
             // The wrong type only keeps the ocean from being switched on. The level inside the
             // node is still read and passed on, so the environment reports 4.0 with no water.
             EXPECT_FALSE(s.has_ocean);
             EXPECT_EQ(s.ocean_level_base, 4.0);
             EXPECT_FALSE(qzsimenvironment::HasSceneryWater());
             EXPECT_EQ(qzsimenvironment::GetSceneryWaterLevel(), 4.0);
         }},
        {"grid of any type", "<[int32][f3a_grid][0]>", [](const qzscenery& s) { EXPECT_TRUE(s.f3a_grid); }},
    };
    for (const edge_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scenery_folder folder;
        folder.WriteDefinition("edge", c.blocks);
        // Repeated for each row, since a value left by the row before could otherwise make a check
        // pass.
        ResetShared();
        qzscenery scenery(qzstring("edge"), SceneryText(folder.GetFolder()));
        ASSERT_TRUE(scenery.ReadDefinition());
        c.check(scenery);
    }
}

TEST(qzscenery, StaticObjectsGoToTheGroupOfTheirKind)
{
    scenery_folder folder;
    folder.CopyFixture("static_objects");
    // These files must exist for their names to get as far as the scene. The fixture also names
    // "missing.qzb", which is left out here so that the read has to report it.
    for (const char* file : {"strip", "ground", "sub/tree", "pond", "marks", "helper", "reject_me", "hangar"})
    {
        folder.WritePlaceholder(std::string(file) + ".qzb");
    }
    // Without a scene no geometry is loaded at all, as the next test shows, so it is set up before
    // the read.
    qztest_sceneryscene scene;
    qztest_logcapture log;
    qzscenery scenery(qzstring("static_objects"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());

    using group = qzscenery::group;
    const std::string base = folder.GetFolder();
    // "sub\tree" as a scenery made on Windows writes it.
    EXPECT_EQ(GroupNames(scenery, group::static3d, base), (std::vector<std::string>{"strip.qzb", "sub/tree.qzb"}));
    EXPECT_EQ(GroupNames(scenery, group::general, base),
              (std::vector<std::string>{"ground.qzb", "sub/tree.qzb", "hangar.qzb"}));
    EXPECT_EQ(GroupNames(scenery, group::water, base), std::vector<std::string>{"pond.qzb"});
    EXPECT_EQ(GroupNames(scenery, group::decal, base), std::vector<std::string>{"marks.qzb"});
    EXPECT_EQ(GroupNames(scenery, group::virtual_objects, base), std::vector<std::string>{"helper.qzb"});

    // Eight geometries ended up in the groups above, and the ninth load is "reject_me", which the
    // scene turned down. Missing files and refused names never come this far.
    ASSERT_EQ(scene.loads.size(), 9u);
    EXPECT_TRUE(scene.loads[0].shifted);
    EXPECT_EQ(scene.loads[0].offset.x, 10.0);
    EXPECT_EQ(scene.loads[0].offset.y, -20.0);
    EXPECT_EQ(scene.loads[0].offset.z, 0.5);
    EXPECT_FALSE(scene.loads[1].shifted);

    EXPECT_EQ(log.Count("file '" + base + "missing.qzb' not found"), 1);
    EXPECT_EQ(log.Count("loading object '" + base + "reject_me.qzb'"), 1);
    for (const char* refused : {"'../outside'", "'/tmp/absolute'", "'sub\\..\\..\\outside'", "'c:tree'"})
    {
        EXPECT_EQ(log.Count(refused), 1) << refused;
    }
    EXPECT_EQ(log.Count("refused"), 4);
    // One for the missing file, one for the rejected object and four for the refused names.
    EXPECT_EQ(log.Count("ERROR:"), 6); // the block without geometry says nothing
}

TEST(qzscenery, WithoutASceneGeometryFilesLoadEmpty)
{
    scenery_folder folder;
    folder.CopyFixture("static_objects");
    folder.WritePlaceholder("strip.qzb");
    qzscenery scenery(qzstring("static_objects"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());
    // The file is there and the read succeeds. With no scene to load the geometry, the group just
    // stays empty, and this is not treated as a failure.
    EXPECT_TRUE(scenery.GetGroup(qzscenery::group::static3d).geometries.IsEmpty());
}

TEST(qzscenery, DynamicObjectsTakeTheirRotationFromMatrixOrAngles)
{
    scenery_folder folder;
    folder.CopyFixture("dynamic_objects");
    qztest_logcapture log;
    qzscenery scenery(qzstring("dynamic_objects"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());

    // Ends the test if the count is off, as entries 0 to 2 are read below. The object named
    // '../../etc' is not among them; it is refused and logged once.
    ASSERT_EQ(scenery.dynamic_objects.GetCount(), 3u);
    const dynamic_object& windsock = scenery.dynamic_objects[0];
    EXPECT_EQ(ToNarrow(windsock.name), "windsock");
    EXPECT_EQ(ToNarrow(windsock.qzd_filename), "windsock.qzd");
    EXPECT_EQ(windsock.position.z, 3.0);
    EXPECT_EQ(windsock.index, -1);
    {
        SCOPED_TRACE("the stored matrix equals xyz_angles (0, 0, 90)");
        ExpectRotation(windsock.orientation, kXOntoY);
        ExpectRotation(scenery.dynamic_objects[2].orientation, kXOntoY);
    }
    {
        SCOPED_TRACE("the angles replace the matrix");
        EXPECT_EQ(ToNarrow(scenery.dynamic_objects[1].name), "barn/door");
        // From the right: 30 degrees about x, then 40 about y, then 50 about z. Three different
        // angles are used so that swapping two axes or reversing the order changes the result.
        ExpectRotation(scenery.dynamic_objects[1].orientation,
                       Product(Rotation(2, 50), Product(Rotation(1, 40), Rotation(0, 30))));
    }
    EXPECT_EQ(log.Count("'../../etc'"), 1);
}

TEST(qzscenery, PhotoSpheresReadTheirKeysAndConventions)
{
    scenery_folder folder;
    folder.CopyFixture("photo_spheres");
    // This fake scene takes part in the outcome: it turns one sphere down and hands out the
    // numbers of the others.
    qztest_sceneryscene scene;
    qztest_logcapture log;
    qzscenery scenery(qzstring("photo_spheres"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());

    // Two more stand in the fixture: one with a name leading out of the folder, and one that the
    // scene turns down. The test without a scene, where only the name rule applies, keeps five.
    ASSERT_EQ(scenery.photo_spheres.GetCount(), 4u);
    const photo_sphere& first = scenery.photo_spheres[0];
    EXPECT_EQ(first.sphere_radius, 800.0);
    EXPECT_EQ(ToNarrow(first.texture_name), "pano/field");
    EXPECT_EQ(first.tile_x, 8);
    EXPECT_EQ(first.tile_y, 4);
    EXPECT_EQ(first.sphere_view_position.z, 1.7);
    EXPECT_EQ(first.eye_z_offset, 0.3);
    EXPECT_EQ(first.sphere_position.y, 2.0);
    EXPECT_TRUE(first.has_vr_look_direction);
    EXPECT_NEAR(first.vr_look_direction.x, 0.6, 1e-12);
    EXPECT_NEAR(first.vr_look_direction.y, 0.8, 1e-12);
    EXPECT_EQ(log.Count("use default vr look direction = "), 1);
    EXPECT_EQ(first.light_direction.z, 1.0);
    EXPECT_EQ(first.light_direction.w, 1.0);
    EXPECT_EQ(first.diffuse_color.y, 0.25);
    // The default is a float widened to double, which differs from 0.1 by about 1.5e-9. An exact
    // comparison with plain 0.1 would fail.
    EXPECT_EQ(first.ambient_color.x, double(0.1f)); // unread colours keep their defaults
    {
        SCOPED_TRACE("the matrix wins over both angle keys");
        ExpectRotation(first.sphere_transform, kXOntoY);
    }

    const photo_sphere& third = scenery.photo_spheres[1]; // the second was refused by the scene
    EXPECT_FALSE(third.has_vr_look_direction);
    {
        SCOPED_TRACE("zxy_angles (90, 0, 0) turns x onto y");
        ExpectRotation(third.sphere_transform, kXOntoY);
    }
    {
        SCOPED_TRACE("zxy_angles (30, 40, 50): Rz(30) Ry(50) Rx(40)");
        // The key lists its angles as z, x, y, so 40 belongs to x and 50 to y. They are applied in
        // the order x, y, z, the same order as for xyz_angles; only the place of each angle in the
        // key differs.
        ExpectRotation(scenery.photo_spheres[2].sphere_transform,
                       Product(Rotation(2, 30), Product(Rotation(1, 50), Rotation(0, 40))));
    }
    {
        SCOPED_TRACE("xyz_angles (30, 40, 50): Rz(50) Ry(40) Rx(30)");
        ExpectRotation(scenery.photo_spheres[3].sphere_transform,
                       Product(Rotation(2, 50), Product(Rotation(1, 40), Rotation(0, 30))));
    }
    // The numbers run on without a gap, so a sphere that was turned down does not use one up.
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scenery.photo_spheres[uint64_t(i)].index, i);
    }
    EXPECT_EQ(scene.accepted_spheres, 4); // the one leaving the folder never reached the scene
    EXPECT_EQ(scene.folders[0], folder.GetFolder());
    EXPECT_EQ(log.Count("'../elsewhere'"), 1);
}

TEST(qzscenery, WithoutASceneSpheresAreNumberedInFileOrder)
{
    scenery_folder folder;
    folder.CopyFixture("photo_spheres");
    qzscenery scenery(qzstring("photo_spheres"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());
    // One more than with the scene, since nobody turns a sphere down here.
    ASSERT_EQ(scenery.photo_spheres.GetCount(), 5u);
    EXPECT_EQ(scenery.photo_spheres[4].index, 4);
}

TEST(qzscenery, MissingFileChangesNothing)
{
    scenery_folder folder;
    // The marks set here are what the checks at the end look for: a failed read must leave every
    // one of them in place.
    ResetShared();
    qztest_sceneryhost host;
    definition_listener listener;
    qztest_logcapture log;
    qzscenery scenery(qzstring("absent"), SceneryText(folder.GetFolder()));
    EXPECT_FALSE(scenery.ReadDefinition());

    EXPECT_EQ(log.Count("ERROR opening file"), 1);
    EXPECT_EQ(log.Count("ERROR:"), 0); // a plain line
    EXPECT_EQ(log.Count("sim"), 1);
    EXPECT_TRUE(qzsimenvironment::HasSceneryWater());
    EXPECT_EQ(qzsimenvironment::GetSceneryWaterLevel(), 7.0);
    const qzsceneryconditions_scenery& shared = qzsceneryconditions_scenery::Get();
    EXPECT_EQ(ToNarrow(shared.conditions.name), "before");
    EXPECT_EQ(shared.presets.GetCount(), 0u);
    EXPECT_EQ(shared.time_of_day, -1.0);
    EXPECT_TRUE(host.load_screen_texts.empty());
    EXPECT_EQ(host.contest_reads, 0);
    EXPECT_EQ(listener.calls, 0);
    // The scenery's own time of day has its default from construction, while the shared one above
    // still shows the mark of -1.0.
    EXPECT_EQ(scenery.time_of_day, 0.4);
}

TEST(qzscenery, ListenersHearTheTreeOnceAfterEverythingElse)
{
    scenery_folder folder;
    folder.CopyFixture("environment");
    qztest_sceneryhost host;
    definition_listener listener;
    qzscenery scenery(qzstring("environment"), SceneryText(folder.GetFolder()));
    // Assigned after the scenery is built, because it refers to it. It runs inside ReadDefinition
    // and finds contest objects, course, presets and wind settings done, which fixes the
    // listeners' place at the end of the read.
    listener.check = [&]
    {
        EXPECT_EQ(host.contest_reads, 1);
        EXPECT_EQ(host.course_reads, 1);
        EXPECT_EQ(qzsceneryconditions_scenery::Get().presets.GetCount(), 4u);
        EXPECT_EQ(scenery.wind_settings.GetCount(), 2u);
    };
    ASSERT_TRUE(scenery.ReadDefinition());
    // Without this count the test would pass even if no listener were called, since the checks in
    // the lambda would never run.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(listener.heard_root);
}

TEST(qzscenery, DisplayNamePrefersTheLanguageThenTheLastEnglish)
{
    struct name_case
    {
        const char* current;
        std::vector<std::pair<const char*, const char*>> descriptions; // language, name
        const char* expected;
    };

    // In the current language the first entry wins, so "Feld" is taken and not "Zweites". Without
    // a match the last English entry is used, and with no English either the name is empty.
    // Languages are compared with regard to case, so "DE" does not find "de".
    const name_case cases[] = {
        {"fr", {{"de", "Feld"}, {"en", "Field"}}, "Field"},
        {"fr", {{"de", "Feld"}}, ""},
        {"de", {{"en", "Field"}, {"de", "Feld"}, {"de", "Zweites"}}, "Feld"},
        {"fr", {{"en", "First"}, {"en", "Last"}}, "Last"},
        {"DE", {{"de", "Feld"}}, ""},
    };
    for (const name_case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        scenery_info info;
        for (const auto& [language, name] : c.descriptions)
        {
            description entry;
            entry.language = SceneryText(language);
            entry.name = SceneryText(name);
            info.descriptions_ml.PushBack(entry);
        }
        EXPECT_EQ(ToNarrow(qzscenery::GetDisplayName(info, SceneryText(c.current))), c.expected);
    }
}

TEST(qzscenery, OceanLevelFloatsASwimmer)
{
    scenery_folder folder;
    folder.WriteDefinition("sea", "<[int32][ocean][1]<[float64][ocean_level_base][3.5]>>");
    qzscenery scenery(qzstring("sea"), SceneryText(folder.GetFolder()));
    ASSERT_TRUE(scenery.ReadDefinition());
    ASSERT_TRUE(qzsimenvironment::HasSceneryWater());
    ASSERT_EQ(qzsimenvironment::GetSceneryWaterLevel(), 3.5);

    // A 2 m × 2 m × 0.5 m box of 600 kg, dropped with its bottom on the water.
    const double mass = 600.0;
    qzlist<float> vertices;
    qzlist<int32_t> triangles;
    // The low bits of i choose the signs of x, y and z, so corner 6 is (-1, 1, 0.25). The face
    // list below counts on this numbering.
    for (int i = 0; i < 8; ++i)
    {
        vertices.PushBack((i & 1) != 0 ? 1.0f : -1.0f);
        vertices.PushBack((i & 2) != 0 ? 1.0f : -1.0f);
        vertices.PushBack((i & 4) != 0 ? 0.25f : -0.25f);
    }
    // clang-format off
    const int32_t faces[] = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
                             2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
    // clang-format on
    for (const int32_t index : faces)
    {
        triangles.PushBack(index);
    }
    rigidbody body;
    body.SetMass(mass);
    body.SetInertiaLength({2.0, 2.0, 0.5});
    body.Initialise();
    swimmer hull;
    ASSERT_TRUE(hull.SetHull(&body, vertices, triangles));
    hull.Initialise();
    // The centre is 0.25 above the underside, so 3.75 puts the underside exactly on the water at
    // 3.5.
    body.SetMotion({0.0, 0.0, 3.75}, {}, {}, {});
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&hull);
    // Called once both parts have been added and before the first step.
    stepper.Prepare();
    double sum = 0.0;
    int samples = 0;
    for (int step = 0; step < 30000; ++step)
    {
        stepper.Step(0.001);
        // The run covers 30 seconds in steps of a millisecond. The first 25 let the bobbing die
        // down, and the 5000 positions after that are averaged to even out what is left of it.
        if (step >= 25000)
        {
            // Subtracting half the box's height gives the level of its underside.
            sum += body.GetPosition().z - 0.25;
            ++samples;
        }
    }
    // A floating box displaces its own mass, so the depth is mass over density times the 4 m²
    // base. At a density of 1000 kg/m³ that would be 0.15 m.
    const double draft = mass / (swimmer::kWaterDensity * 4.0);
    EXPECT_NEAR(3.5 - sum / samples, draft, 0.003);
    // The water setting outlives the scenery, so it is switched off again for the tests that
    // follow.
    qzsimenvironment::SetSceneryWater(false, 0.0);
}

// Windows sceneries separate folders with "\": once made slashes, only what really leaves the folder is refused.
TEST(qzscenery_path, BackslashesSeparateFolders)
{
    const struct
    {
        const char* written;
        const char* slashed;
        bool inside;
    } cases[] = {
        {"tiles\\ground", "tiles/ground", true},
        {".\\a\\..\\b", "./a/../b", true},
        {"sub\\..\\..\\out", "sub/../../out", false},
        {"\\\\server\\share", "//server/share", false},
        {"c:\\tree", "c:/tree", false},
        {"ground", "ground", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        // The slashes have to be changed first: the folder check refuses any name that still has a
        // backslash, as "sub\ground" in the next test shows.
        const qzstring slashed = qzscenery_WithSlashes(SceneryText(c.written));
        EXPECT_EQ(slashed, SceneryText(c.slashed));
        EXPECT_EQ(qzscenery_IsInsideFolder(slashed), c.inside);
    }
}

TEST(qzscenery_path, RelativeNamesMustStayInsideTheirFolder)
{
    // What counts is whether the path ever climbs above its start. "a/.." comes back to the folder
    // itself and is accepted, while "a/../../b" goes one level further and is refused. An empty
    // name, a leading slash, a colon, a backslash and a control character are each enough for a
    // refusal.
    const std::pair<const char*, bool> cases[] = {
        {"ground", true},
        {"tiles/ground_01", true},
        {"./a/../b", true},
        {"a/..", true},
        {"", false},
        {"../ground", false},
        {"a/../../b", false},
        {"/etc/passwd", false},
        {"sub\\ground", false},
        {"c:ground", false},
        {"C:/ground", false},
        {"..", false},
        {"a/\x01/b", false},
    };
    for (const auto& [name, inside] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzscenery_IsInsideFolder(SceneryText(name)), inside);
    }
}
