#include "core/qzstring.h"
#include "core/qzstring_path.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_race.h"
#include "file/qzfile.h"
#include "physics/collision/qzcollision.h"
#include "qzdefaultfield.h"
#include "support/qztest_tempfolder.h"
#include "world/plant_list.h"
#include "world/qzscenery.h"
#include "world/start_position.h"
#include "world/wind_setting.h"
#include "xgl/qzxgl_loadgeometry.h"
#include "xgl/qzxglgeometry.h"
#include "xgl/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
const std::filesystem::path kCommitted = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "scenery";

// Every file of the sample sceneries, relative to the sceneries' folder, in name order; without the previews
// beside the definitions, which the preview tool draws.
std::vector<std::string> ListFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    {
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), folder);
        if (entry.is_regular_file() && !(relative.parent_path().empty() && relative.extension() == ".bmp"))
        {
            files.push_back(relative.generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ToolCommand(const std::filesystem::path& output)
{
    return std::string("'") + QZ_MAKE_DEFAULT_FIELD_PATH + "' '" + QZ_SOURCE_DIR +
           "/tools/make_default_field/recipes' '" + output.string() + "' > /dev/null 2>&1";
}
} // namespace

TEST(qzdefaultfield, ToolRegeneratesTheCommittedFilesByteForByte)
{
    qztest_tempfolder temp("qzdefaultfield");
    ASSERT_EQ(std::system(ToolCommand(temp.GetPath()).c_str()), 0);

    const std::vector<std::string> committed = ListFiles(kCommitted);
    EXPECT_EQ(ListFiles(temp.GetPath()), committed);
    // Per scenery: the definition, ground and runway meshes, two textures as bitmap and .ttx; the default field's
    // plant list.
    EXPECT_EQ(committed.size(), 15u);
    for (const std::string& file : committed)
    {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> expected = qztest_tempfolder::Read((kCommitted / file).string());
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(qztest_tempfolder::Read(temp.File(file)) == expected);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.GetPath() / "default-field.tsc.tmp"));
}

TEST(qzdefaultfield, SandFieldHasOneAirplaneStartOnItsCrossingGravelRunway)
{
    qzfile::RegisterTypes();
    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("sand-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    EXPECT_EQ(qzscenery::GetDisplayName(scenery, qzstring("en")), qzstring("Sand field"));
    ASSERT_EQ(scenery.start_positions.GetCount(), 2u);
    EXPECT_TRUE(scenery.start_positions[0].type_airplane);
    EXPECT_FALSE(scenery.start_positions[1].type_airplane);

    const std::string path = (kCommitted / qzdefaultfield::kSandName / "runway_gravel.qzb").string();
    qzxglscene scene;
    ASSERT_EQ(qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(path.size(), path.c_str()), nullptr, false, nullptr,
                                 scene),
              1);
    auto* geometry = dynamic_cast<qzxglgeometry*>(scene.geometries.data[0]);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(qzcollision_GetSurfaceKind(std::string(geometry->name.GetData(), geometry->name.GetLength())), 34);
    qzvector3d minimum, maximum;
    ASSERT_TRUE(geometry->GetTransformedBoundingBox(geometry->matrix, minimum, maximum));
    // The runway runs along y, and the start's heading (90 degrees clockwise from +x) points down it for 200 m.
    EXPECT_GT(maximum.y - minimum.y, 10.0 * (maximum.x - minimum.x));
    const start_position& start = scenery.start_positions[0];
    const double headingX = std::cos(start.acft_angle);
    const double headingY = std::sin(start.acft_angle);
    for (double along : {0.0, 200.0})
    {
        const double x = start.acft_position.x + headingX * along;
        const double y = start.acft_position.y + headingY * along;
        EXPECT_TRUE(x >= minimum.x && x <= maximum.x && y >= minimum.y && y <= maximum.y) << along;
    }
}

// The dynamic-soaring start is offered only on request, and brings its wind: a setting that must exist, blowing
// from ahead of the glider.
TEST(qzdefaultfield, SandFieldHasOneDynamicSoaringStartFacingItsWind)
{
    qzfile::RegisterTypes();
    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("sand-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    const start_position* soaring = nullptr;
    int count = 0;
    for (const start_position& start : scenery.start_positions)
    {
        if ((start.start_flags & start_position::kDynamicSoaring) != 0)
        {
            soaring = &start;
            ++count;
        }
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(soaring->start_flags, 0x10);
    EXPECT_TRUE(soaring->type_glider);
    const wind_setting* wind = nullptr;
    for (const wind_setting& setting : scenery.wind_settings)
    {
        wind = setting.name == soaring->dynamic_soaring_name ? &setting : wind;
    }
    ASSERT_NE(wind, nullptr);
    EXPECT_GT(wind->speed, 8.0);
    // Wind direction names where the wind comes from, clockwise from +y.
    const double fromX = std::sin(wind->direction * M_PI / 180.0);
    const double fromY = std::cos(wind->direction * M_PI / 180.0);
    EXPECT_GT(std::cos(soaring->acft_angle) * fromX + std::sin(soaring->acft_angle) * fromY, 0.95);
    // The scenery's own wind stays the first setting, the one it opens with.
    EXPECT_NE(scenery.wind_settings[0].name, soaring->dynamic_soaring_name);
}

TEST(qzdefaultfield, DefinitionReadsBackAsAScenery)
{
    qzfile::RegisterTypes();
    qzfile file;
    const std::string path = (kCommitted / "default-field.tsc").string();
    EXPECT_NE(file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str())).node, nullptr);

    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("default-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    ASSERT_EQ(scenery.descriptions_ml.GetCount(), 1u);
    EXPECT_EQ(qzscenery::GetDisplayName(scenery, qzstring("en")), qzstring("Default field"));
    ASSERT_EQ(scenery.start_positions.GetCount(), 2u);
    EXPECT_TRUE(scenery.start_positions[0].type_airplane);
    EXPECT_EQ(scenery.start_positions[0].start_flags, 0);
    EXPECT_TRUE(scenery.start_positions[1].type_glider);
    EXPECT_EQ(scenery.start_positions[1].start_flags, start_position::kWinch);
    ASSERT_EQ(scenery.wind_settings.GetCount(), 1u);
    EXPECT_EQ(scenery.wind_settings[0].speed, 3.0);
    EXPECT_EQ(scenery.time_of_day, 0.45);
    // The practice grid's pilot beside the airplane start, facing across the runway.
    EXPECT_TRUE(scenery.f3a_grid);
    EXPECT_EQ(scenery.f3a_grid_angle, 180.0);
    EXPECT_EQ(scenery.f3a_grid_position.x, 70.0);
    EXPECT_EQ(scenery.f3a_grid_position.y, -100.0);
}

TEST(qzdefaultfield, EveryStartStandsOnTheGroundAndTheAirplaneOnItsRunway)
{
    qzfile::RegisterTypes();

    struct surface
    {
        const char* file;
        int32_t kind;  // of the collision surface, from the geometry's name
        double height; // m
        qzvector3d minimum, maximum;
    };

    surface surfaces[] = {{"ground_gras.qzb", 35, 0.0, {}, {}}, {"runway_strip.qzb", 34, 0.03, {}, {}}};
    for (surface& s : surfaces)
    {
        SCOPED_TRACE(s.file);
        const std::string path = (kCommitted / qzdefaultfield::kName / s.file).string();
        qzxglscene scene;
        ASSERT_EQ(qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(path.size(), path.c_str()), nullptr, false,
                                     nullptr, scene),
                  1);
        ASSERT_EQ(scene.geometries.count, 1u);
        auto* geometry = dynamic_cast<qzxglgeometry*>(scene.geometries.data[0]);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(qzcollision_GetSurfaceKind(std::string(geometry->name.GetData(), geometry->name.GetLength())),
                  s.kind);
        ASSERT_TRUE(geometry->GetTransformedBoundingBox(geometry->matrix, s.minimum, s.maximum));
        EXPECT_NEAR(s.minimum.z, s.height, 1e-6); // flat
        EXPECT_NEAR(s.maximum.z, s.height, 1e-6);
    }

    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("default-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    const auto inside = [](const surface& s, double x, double y)
    { return x >= s.minimum.x && x <= s.maximum.x && y >= s.minimum.y && y <= s.maximum.y; };
    for (const start_position& start : scenery.start_positions)
    {
        EXPECT_TRUE(inside(surfaces[0], start.acft_position.x, start.acft_position.y));
    }
    // The airplane rolls along its heading (+x) on asphalt for at least 200 m.
    const qzvector3d airplane = scenery.start_positions[0].acft_position;
    EXPECT_TRUE(inside(surfaces[1], airplane.x, airplane.y));
    EXPECT_TRUE(inside(surfaces[1], airplane.x + 200.0, airplane.y));
}

TEST(qzdefaultfield, ContestRecordsReadWithoutErrorAndKeepClearOfTheRunwayAndTheWinchLine)
{
    qzfile::RegisterTypes();
    qzfile file;
    const std::string path = (kCommitted / "default-field.tsc").string();
    const qzfile_chunkref root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
    ASSERT_NE(root.node, nullptr);
    const std::unique_ptr<qz_scenery_extras> extras(qz_scenery_extras::CreateFromDefinition(root));
    for (int32_t kind = 0; kind < qz_scenery_extras::kListCount; ++kind)
    {
        EXPECT_EQ(extras->GetCount(kind), 1u) << kind;
    }
    EXPECT_EQ(file.GetErrorCount(), 0);

    // The runway strip (x 0 to 300 at its centre line y = -120) and the glider's winch line along x = 60.
    const auto onRunway = [](const qzvector3d& p)
    { return p.x > -30.0 && p.x < 270.0 && p.y > -130.0 && p.y < -110.0; };
    const auto onWinchLine = [](const qzvector3d& p) { return std::fabs(p.x - 60.0) < 5.0 && p.y > -155.0; };
    const qz_scenery_landingpad& spot = *extras->current_spot_landing;
    EXPECT_TRUE(onRunway(spot.landing_pivot));
    EXPECT_EQ(spot.kind, qz_scenery_landingpad::kLinear);
    EXPECT_EQ(spot.landing_direction.x, 1.0); // landed along the runway

    std::vector<qzvector3d> placed = {extras->current_autorot_landing->landing_pivot,
                                      extras->current_limbo_course->limbo_position};
    for (const qz_scenery_race* race : {extras->current_pylon_race, extras->current_air_race})
    {
        for (const qz_scenery_gate* gate : race->gates)
        {
            placed.insert(placed.end(), gate->points.begin(), gate->points.end());
        }
    }
    const qz_scenery_balloonfield& field = *extras->current_balloon_field;
    for (double corner : {-0.5, 0.5})
    {
        placed.push_back({field.contest_position.x + corner * field.contest_size.x,
                          field.contest_position.y + corner * field.contest_size.y, field.contest_position.z});
        placed.push_back({field.contest_position.x - corner * field.contest_size.x,
                          field.contest_position.y + corner * field.contest_size.y, field.contest_position.z});
    }
    for (const qzvector3d& p : placed)
    {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        EXPECT_FALSE(onRunway(p));
        EXPECT_FALSE(onWinchLine(p));
    }
    // Two laps of three turn pylons, a line of three gates and a chicane of four pylons flown once.
    EXPECT_EQ(extras->current_pylon_race->lap_list.GetCount(), 7u);
    EXPECT_EQ(extras->current_air_race->gates.GetCount(), 6u);
}

TEST(qzdefaultfield, TreesStandInRowsAlongTheEdgesAndInACopseBehindThePilot)
{
    qzfile::RegisterTypes();
    const std::string path = (kCommitted / "default-field" / "plants.tpl").string();
    plant_list plants;
    ASSERT_TRUE(plant_list::Load(plants, qzstring_path::ConstructFromChars(path.size(), path.c_str())));
    ASSERT_GT(plants.plants.GetCount(), 500u);
    // Runway coordinates: the runway's centre at (120, -120); the copse centre 190 m back and 70 m to the pilots'
    // side, behind the airplane start's pilot at (-15, -100).
    const qzvector3d copse{120.0 - 190.0, -120.0 + 70.0, 0.0};
    size_t inCopse = 0;
    size_t onEdges = 0;
    for (const plant& p : plants.plants)
    {
        const qzstring_u8 type = qzstring_u8::ConstructFromString(p.type);
        const std::string name(type.GetData(), type.GetLength());
        EXPECT_TRUE(name == "oak" || name == "pine") << name;
        EXPECT_GT(p.height, 5.0f);
        EXPECT_LE(std::max(std::fabs(p.position.x), std::fabs(p.position.y)), 985.0);
        const double dx = p.position.x - copse.x;
        const double dy = p.position.y - copse.y;
        if (std::sqrt(dx * dx + dy * dy) <= 16.0)
        {
            ++inCopse;
        }
        else
        {
            // Rows 20 m inside the ground's edges; nothing on the runway, its surroundings or the winch line.
            EXPECT_GE(std::max(std::fabs(p.position.x), std::fabs(p.position.y)), 975.0)
                << p.position.x << " " << p.position.y;
            ++onEdges;
        }
    }
    EXPECT_GE(inCopse, 30u);
    EXPECT_GT(onEdges, 4u * 100u);
}
