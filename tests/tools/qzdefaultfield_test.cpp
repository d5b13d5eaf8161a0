#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_race.h"
#include "file/qzfile.h"
#include "physics/collision/qzcollision.h"
#include "qzdefaultfield.h"
#include "qzdefaultwindmill.h"
#include "support/qztest_tempfolder.h"
#include "world/dynamic_object.h"
#include "world/photo_sphere.h"
#include "world/plant_list.h"
#include "world/qzscenery.h"
#include "world/start_position.h"
#include "world/wind_setting.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_blockencoder.h"
#include "xgl/textures/qztexture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// Every file of an object's folder, in name order.
std::vector<std::string> ListObjectFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
        {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The tool with an objects folder as well, as `make default-field` runs it.
std::string ToolCommandWithObjects(const std::filesystem::path& sceneries, const std::filesystem::path& objects)
{
    return std::string("'") + QZ_MAKE_DEFAULT_FIELD_PATH + "' '" + QZ_SOURCE_DIR +
           "/tools/make_default_field/recipes' '" + sceneries.string() + "' '" + objects.string() +
           "' > /dev/null 2>&1";
}

// A panorama tile's top level as R, G, B texels, At(x, y) with y down from the top as the sphere shows it (the
// texture tool stores a picture's bottom row first); empty when the file cannot be read or holds a type other than
// the tool's two (uncompressed RGBA and four-colour BC1).
struct tile_picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::array<int32_t, 3>> texels;

    const std::array<int32_t, 3>& At(int32_t x, int32_t y) const
    {
        return texels[size_t(height - 1 - y) * size_t(width) + size_t(x)];
    }
};

tile_picture ReadTile(const std::filesystem::path& file)
{
    const std::string name = file.string();
    const qzstring_path path = qzstring_path::ConstructFromChars(name.size(), name.c_str());
    qzlist<uint8_t> none;
    qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 0, 0, 0, 0, true, 0, 0.0f, path, none);
    tile_picture picture;
    if (!qztexture_LoadTtx(path, texture))
    {
        return picture;
    }
    const uint8_t* data = texture.pixel_data.data;
    const auto width = size_t(texture.width);
    const auto height = size_t(texture.height);
    std::vector<std::array<int32_t, 3>> texels(width * height);
    if (texture.type == qztexture::kTypeRgba)
    {
        for (size_t i = 0; i < texels.size(); ++i)
        {
            texels[i] = {data[4 * i], data[4 * i + 1], data[4 * i + 2]};
        }
    }
    else if (texture.type == qztexture::kTypeRgbS3tcDxt1)
    {
        // Blocks of 4 × 4 texels row after row: two RGB565 end colours, then 2-bit indices from the lowest bits.
        const size_t blocksAcross = (width + 3) / 4;
        for (size_t by = 0; by < (height + 3) / 4; ++by)
        {
            for (size_t bx = 0; bx < blocksAcross; ++bx)
            {
                const uint8_t* block = data + (by * blocksAcross + bx) * qztexture_blockencoder::kBc1BlockBytes;
                const auto c0 = uint16_t(block[0] | block[1] << 8);
                const auto c1 = uint16_t(block[2] | block[3] << 8);
                std::array<std::array<int32_t, 3>, 4> colours{};
                qztexture_blockencoder::UnpackRgb565(c0, colours[0].data());
                qztexture_blockencoder::UnpackRgb565(c1, colours[1].data());
                for (size_t k = 0; k < 3; ++k)
                {
                    const int32_t a = colours[0][k];
                    const int32_t b = colours[1][k];
                    colours[2][k] = c0 > c1 ? (2 * a + b) / 3 : (a + b) / 2;
                    colours[3][k] = c0 > c1 ? (a + 2 * b) / 3 : 0;
                }
                const uint32_t indices =
                    uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
                for (size_t t = 0; t < 16; ++t)
                {
                    const size_t x = bx * 4 + t % 4;
                    const size_t y = by * 4 + t / 4;
                    if (x < width && y < height)
                    {
                        texels[y * width + x] = colours[(indices >> (2 * t)) & 3u];
                    }
                }
            }
        }
    }
    else
    {
        return picture;
    }
    picture.width = texture.width;
    picture.height = texture.height;
    picture.texels = std::move(texels);
    return picture;
}

// A panorama's tiles as the committed files hold them, tiles[column][row].
std::vector<std::vector<tile_picture>> ReadPanorama(int32_t panorama)
{
    const char* kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::vector<tile_picture>> tiles(qzdefaultfield::kPhotoTileX);
    for (int32_t column = 0; column < qzdefaultfield::kPhotoTileX; ++column)
    {
        for (int32_t row = 0; row < qzdefaultfield::kPhotoTileY; ++row)
        {
            const std::string name =
                qzdefaultfield::GetPhotoPanoramaName(panorama) + kDigits[column] + kDigits[row] + "c.ttx";
            tiles[size_t(column)].push_back(ReadTile(kCommitted / qzdefaultfield::kPhotoName / name));
        }
    }
    return tiles;
}

double ColourDifference(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b)
{
    return (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3.0;
}

// A straight line fitted through values at x = 0.5, 1.5, ...: its value and slope at x.
struct line_fit
{
    double at, slope;
};

line_fit FitLine(const std::vector<double>& values, double x)
{
    const auto n = double(values.size());
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double xi = double(i) + 0.5;
        sx += xi;
        sy += values[i];
        sxx += xi * xi;
        sxy += xi * values[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {(sy - slope * sx) / n + slope * x, slope};
}
} // namespace

TEST(qzdefaultfield, ToolRegeneratesTheCommittedFilesByteForByte)
{
    qztest_tempfolder temp("qzdefaultfield");
    ASSERT_EQ(std::system(ToolCommand(temp.GetPath()).c_str()), 0);

    const std::vector<std::string> committed = ListFiles(kCommitted);
    EXPECT_EQ(ListFiles(temp.GetPath()), committed);
    // Per scenery: the definition, ground and runway meshes, two textures as bitmap and .ttx; the pond's banks,
    // water and mud (bitmap and .ttx), and the coast's beach; the default field's air race strip and plant list;
    // the photo field's definition, hidden ground and runway, their texture (bitmap and .ttx) and the 2 × 8 × 4
    // panorama tiles.
    EXPECT_EQ(committed.size(), 14u + 5u + 2u + 5u + 64u);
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
    ASSERT_EQ(scenery.start_positions.GetCount(), 5u);
    EXPECT_TRUE(scenery.start_positions[0].type_airplane);
    for (uint64_t i = 1; i < scenery.start_positions.GetCount(); ++i)
    {
        EXPECT_FALSE(scenery.start_positions[i].type_airplane) << i;
    }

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
    ASSERT_EQ(scenery.start_positions.GetCount(), 4u);
    EXPECT_TRUE(scenery.start_positions[0].type_airplane);
    EXPECT_EQ(scenery.start_positions[0].start_flags, 0);
    EXPECT_TRUE(scenery.start_positions[1].type_glider);
    EXPECT_EQ(scenery.start_positions[1].start_flags, start_position::kWinch);
    EXPECT_TRUE(scenery.start_positions[2].type_floatplane);
    EXPECT_TRUE(scenery.start_positions[3].type_heli);
    EXPECT_FALSE(scenery.has_ocean);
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
        int32_t kind;    // of the collision surface, from the geometry's name
        double height;   // m
        bool shadowless; // a static object named so stays out of the shadow maps, which then skip their passes
        qzvector3d minimum, maximum;
    };

    surface surfaces[] = {{"ground_gras.qzb", 35, 0.0, false, {}, {}}, {"runway_strip.qzb", 34, 0.03, true, {}, {}}};
    for (surface& s : surfaces)
    {
        SCOPED_TRACE(s.file);
        const std::string path = (kCommitted / qzdefaultfield::kName / s.file).string();
        qzxglscene scene;
        ASSERT_EQ(qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(path.size(), path.c_str()), nullptr, false,
                                     nullptr, scene),
                  1);
        ASSERT_GE(scene.geometries.count, 1u);
        // The meadow comes in pieces around the pond: their box together.
        s.minimum = qzvector3d{1e9, 1e9, 1e9};
        s.maximum = qzvector3d{-1e9, -1e9, -1e9};
        for (qzxglgeometry_base* base : scene.geometries)
        {
            auto* geometry = dynamic_cast<qzxglgeometry*>(base);
            ASSERT_NE(geometry, nullptr);
            const std::string name(geometry->name.GetData(), geometry->name.GetLength());
            EXPECT_EQ(qzcollision_GetSurfaceKind(name), s.kind);
            if (s.shadowless)
            {
                EXPECT_NE(name.find("__noshadow"), std::string::npos) << name;
            }
            qzvector3d low, high;
            ASSERT_TRUE(geometry->GetTransformedBoundingBox(geometry->matrix, low, high));
            EXPECT_NEAR(low.z, s.height, 1e-6); // flat
            EXPECT_NEAR(high.z, s.height, 1e-6);
            s.minimum = qzvector3d{std::min(s.minimum.x, low.x), std::min(s.minimum.y, low.y), low.z};
            s.maximum = qzvector3d{std::max(s.maximum.x, high.x), std::max(s.maximum.y, high.y), high.z};
        }
    }

    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("default-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    const auto inside = [](const surface& s, double x, double y)
    { return x >= s.minimum.x && x <= s.maximum.x && y >= s.minimum.y && y <= s.maximum.y; };
    for (const start_position& start : scenery.start_positions)
    {
        EXPECT_TRUE(inside(surfaces[0], start.acft_position.x, start.acft_position.y));
        EXPECT_TRUE(inside(surfaces[0], start.viewer_matrix.m[12], start.viewer_matrix.m[13]));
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

    // From where the pilot stands at the pylon race's start, the first and the last turn pylons stand behind the
    // model.
    const qz_scenery_race& pylon = *extras->current_pylon_race;
    const auto bearing = [&pylon](const qzvector3d& p)
    { return std::atan2(p.y - pylon.viewer_position.y, p.x - pylon.viewer_position.x) * 180.0 / M_PI; };
    const auto distance = [&pylon](const qzvector3d& p)
    { return std::hypot(p.x - pylon.viewer_position.x, p.y - pylon.viewer_position.y); };
    ASSERT_EQ(pylon.gates.GetCount(), 3u);
    for (const uint64_t i : {uint64_t(0), uint64_t(2)})
    {
        SCOPED_TRACE(i);
        const qz_scenery_gate& turn = *pylon.gates[i];
        EXPECT_LT(std::fabs(bearing(turn.position) - bearing(pylon.race_start_position)), 15.0);
        EXPECT_GT(distance(turn.position), distance(pylon.race_start_position));
    }

    // The air race starts on its hard strip (x -90 to 40 along y = -380, 16 m wide), facing along it: a trainer's
    // wheels drag it round on the grass.
    const qz_scenery_race& air = *extras->current_air_race;
    EXPECT_GT(air.race_start_position.x, -90.0);
    EXPECT_LT(air.race_start_position.x, -40.0); // room to roll before the strip ends
    EXPECT_NEAR(air.race_start_position.y, -380.0, 2.0);
    EXPECT_EQ(air.race_start_direction, 90.0); // along +x, as the gates are flown
}

TEST(qzdefaultfield, ToolRegeneratesTheCommittedWindmillByteForByte)
{
    qztest_tempfolder temp("qzdefaultfield_windmill");
    ASSERT_EQ(std::system(ToolCommandWithObjects(temp.GetPath() / "scenery", temp.GetPath() / "objects").c_str()), 0);
    const std::filesystem::path committed =
        std::filesystem::path(QZ_SOURCE_DIR) / "data" / "objects" / qzdefaultwindmill::kFolder;
    const std::filesystem::path made = temp.GetPath() / "objects" / qzdefaultwindmill::kFolder;
    const std::vector<std::string> files = ListObjectFiles(committed);
    EXPECT_EQ(ListObjectFiles(made), files);
    // The definition, its information, the mesh; the tower's, the arms' and the marked arm's colours.
    EXPECT_EQ(files.size(), 6u);
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> expected = qztest_tempfolder::Read((committed / file).string());
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(qztest_tempfolder::Read((made / file).string()) == expected);
    }
}

TEST(qzdefaultfield, WindmillStandsBesideTheFieldFacingTheLightBreezeInTheAirplanesFollowView)
{
    qzfile::RegisterTypes();
    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("default-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    ASSERT_EQ(scenery.dynamic_objects.GetCount(), 1u);
    const dynamic_object& mill = scenery.dynamic_objects[0];
    EXPECT_EQ(mill.name, qzstring("windmill"));
    EXPECT_EQ(mill.qzd_filename, qzstring("windmill"));
    // 20 m along the runway from its centre (120, -120) and 50 m across on the pilots' side.
    EXPECT_EQ(mill.position.x, 140.0);
    EXPECT_EQ(mill.position.y, -70.0);

    // Its axis, the model's x, along the preset's wind, which blows towards -(sin d, cos d) for the direction d.
    ASSERT_EQ(scenery.wind_settings.GetCount(), 1u);
    const double d = scenery.wind_settings[0].direction * M_PI / 180.0;
    const qzvector3d axis = {mill.orientation.Get(0, 0), mill.orientation.Get(1, 0), mill.orientation.Get(2, 0)};
    EXPECT_GT(-axis.x * std::sin(d) - axis.y * std::cos(d), 0.999);

    // Ahead of the airplane start and within 25 degrees of its heading (+x): in the follow view as the model rolls.
    ASSERT_FALSE(scenery.start_positions.IsEmpty());
    const start_position& start = scenery.start_positions[0];
    const double ahead = mill.position.x - start.acft_position.x;
    const double aside = mill.position.y - start.acft_position.y;
    EXPECT_GT(ahead, 0.0);
    EXPECT_LT(std::atan2(std::fabs(aside), ahead), 25.0 * M_PI / 180.0);
    // Behind the pilot seen from the runway: nothing tall stands between the pilot and the strip.
    EXPECT_GT(mill.position.y, start.viewer_matrix.m[13]);
}

namespace
{
// The box of every geometry of a committed mesh file, with the geometries' names.
struct meshbox
{
    std::vector<std::string> names;
    std::vector<std::pair<qzvector3d, qzvector3d>> boxes;
    std::vector<double> heights; // of each geometry's matrix
};

meshbox LoadBoxes(const char* scenery, const char* file)
{
    meshbox found;
    const std::string path = (kCommitted / scenery / file).string();
    qzxglscene scene;
    qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(path.size(), path.c_str()), nullptr, false, nullptr, scene);
    for (qzxglgeometry_base* base : scene.geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        qzvector3d low, high;
        geometry->GetTransformedBoundingBox(geometry->matrix, low, high);
        found.names.emplace_back(geometry->name.GetData(), geometry->name.GetLength());
        found.boxes.emplace_back(low, high);
        found.heights.push_back(geometry->matrix.m[14]);
    }
    return found;
}

bool Overlaps(const std::pair<qzvector3d, qzvector3d>& a, const std::pair<qzvector3d, qzvector3d>& b)
{
    const double tolerance = 1e-6;
    return a.first.x < b.second.x - tolerance && b.first.x < a.second.x - tolerance &&
           a.first.y < b.second.y - tolerance && b.first.y < a.second.y - tolerance;
}
} // namespace

// The pond: its water group's surface 0.3 m below the grass at its matrix's height, the meadow open over it, bed
// and banks below the surface, and a floatplane start on it with the pilot on the grass.
TEST(qzdefaultfield, PondLiesOpenInTheMeadowWithAFloatplaneStartOnItsWater)
{
    qzfile::RegisterTypes();
    const meshbox water = LoadBoxes(qzdefaultfield::kName, "pond_water.qzb");
    ASSERT_EQ(water.boxes.size(), 1u);
    EXPECT_EQ(water.heights[0], -0.3); // the lake's level is its matrix's
    const auto& pond = water.boxes[0];
    EXPECT_NEAR(pond.second.x - pond.first.x, 100.0, 1e-6);
    EXPECT_NEAR(pond.second.y - pond.first.y, 50.0, 1e-6);
    const meshbox meadow = LoadBoxes(qzdefaultfield::kName, "ground_gras.qzb");
    ASSERT_EQ(meadow.boxes.size(), 4u);
    for (const auto& piece : meadow.boxes)
    {
        EXPECT_FALSE(Overlaps(piece, pond));
    }
    const meshbox banks = LoadBoxes(qzdefaultfield::kName, "pond_banks.qzb");
    ASSERT_EQ(banks.boxes.size(), 5u);
    for (size_t i = 0; i < banks.boxes.size(); ++i)
    {
        SCOPED_TRACE(banks.names[i]);
        EXPECT_EQ(qzcollision_GetSurfaceKind(banks.names[i]), qzcollision_GetSurfaceKind("ground_dirt"));
        EXPECT_LT(banks.boxes[i].first.z, -0.3);
        EXPECT_LE(banks.boxes[i].second.z, 1e-6);
    }

    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("default-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    const start_position* floatplane = nullptr;
    for (const start_position& start : scenery.start_positions)
    {
        floatplane = start.type_floatplane ? &start : floatplane;
    }
    ASSERT_NE(floatplane, nullptr);
    EXPECT_FALSE(floatplane->type_airplane);
    const qzvector3d& p = floatplane->acft_position;
    EXPECT_TRUE(p.x > pond.first.x + 10.0 && p.x < pond.second.x - 10.0 && p.y > pond.first.y + 10.0 &&
                p.y < pond.second.y - 10.0);
    const double viewerX = floatplane->viewer_matrix.m[12], viewerY = floatplane->viewer_matrix.m[13];
    EXPECT_FALSE(viewerX >= pond.first.x && viewerX <= pond.second.x && viewerY >= pond.first.y &&
                 viewerY <= pond.second.y);
    // Near enough for the pilot's view to offer it to a trainer-sized model.
    EXPECT_LT(std::hypot(viewerX - p.x, viewerY - p.y), 50.0);
}

// The sand field's coast: an ocean 0.5 m below the plain, the plain ending at the shore and a beach falling under
// the sea from it, and a floatplane start on the sea with the pilot on the plain.
TEST(qzdefaultfield, SandFieldEndsAtAnOceanWithAFloatplaneStartOffItsShore)
{
    qzfile::RegisterTypes();
    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("sand-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    EXPECT_TRUE(scenery.has_ocean);
    EXPECT_EQ(scenery.ocean_level_base, -0.5);
    EXPECT_EQ(scenery.ocean_level_delta, 0.2);
    const meshbox plain = LoadBoxes(qzdefaultfield::kSandName, "ground_sand_dirt.qzb");
    ASSERT_EQ(plain.boxes.size(), 1u);
    const double shore = plain.boxes[0].first.y;
    EXPECT_NEAR(shore, -550.0, 1e-6);
    const meshbox beach = LoadBoxes(qzdefaultfield::kSandName, "beach_sand_dirt.qzb");
    ASSERT_EQ(beach.boxes.size(), 1u);
    EXPECT_NEAR(beach.boxes[0].second.y, shore, 0.1);
    EXPECT_NEAR(beach.boxes[0].second.z, 0.0, 0.01);
    EXPECT_LT(beach.boxes[0].first.z, -0.5 - 0.2 - 1.0); // under the lowest sea
    const start_position* floatplane = nullptr;
    for (const start_position& start : scenery.start_positions)
    {
        floatplane = start.type_floatplane ? &start : floatplane;
    }
    ASSERT_NE(floatplane, nullptr);
    const qzvector3d& p = floatplane->acft_position;
    EXPECT_LT(p.y, shore - 10.0); // off the shore
    // Heading out to sea (-y): 90 degrees clockwise from +x.
    EXPECT_NEAR(std::sin(floatplane->acft_angle), -1.0, 1e-9);
    // The beach under it lies at least a metre below the lowest sea, so the floats never touch it.
    const double beachAtStart = (p.y - (shore - 60.0)) / 60.0 * 3.0 - 3.0;
    EXPECT_LT(beachAtStart, -0.5 - 0.2 - 0.3);
    const double viewerX = floatplane->viewer_matrix.m[12], viewerY = floatplane->viewer_matrix.m[13];
    EXPECT_GT(viewerY, shore); // on the plain
    EXPECT_LT(std::hypot(viewerX - p.x, viewerY - p.y), 50.0);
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

// Each sample scenery offers every kind of sample aircraft a start of its own kind, each near enough its pilot for a
// trainer-sized model: airplanes, gliders (on request only for dynamic soaring), helicopters and, where there is
// water, floatplanes.
TEST(qzdefaultfield, EverySampleSceneryHasAStartForEachKindOfAircraft)
{
    qzfile::RegisterTypes();

    struct kind_case
    {
        const char* scenery;
        const char* kind;
        bool start_position::*flag;
        int32_t sphere; // the photo sphere it must belong to, or -1
    };

    const kind_case cases[] = {
        {"default-field", "airplane", &start_position::type_airplane, -1},
        {"default-field", "glider", &start_position::type_glider, -1},
        {"default-field", "helicopter", &start_position::type_heli, -1},
        {"default-field", "floatplane", &start_position::type_floatplane, -1},
        {"sand-field", "airplane", &start_position::type_airplane, -1},
        {"sand-field", "glider", &start_position::type_glider, -1},
        {"sand-field", "helicopter", &start_position::type_heli, -1},
        {"sand-field", "floatplane", &start_position::type_floatplane, -1},
        {"photo-field", "airplane", &start_position::type_airplane, 0},
        {"photo-field", "glider", &start_position::type_glider, 0},
        {"photo-field", "helicopter", &start_position::type_heli, 0},
    };
    const std::string folder = kCommitted.string() + "/";
    for (const kind_case& c : cases)
    {
        SCOPED_TRACE(std::string(c.scenery) + " " + c.kind);
        qzscenery scenery(qzstring::ConstructFromChars(64, c.scenery),
                          qzstring::ConstructFromChars(folder.size(), folder.c_str()));
        ASSERT_TRUE(scenery.ReadDefinition());
        int found = 0;
        for (const start_position& start : scenery.start_positions)
        {
            // Starts for one mode (the dynamic-soaring start) are not the kind's everyday start.
            if (!(start.*c.flag) || start.type_all || (start.start_flags & 0x18) != 0)
            {
                continue;
            }
            double dx = start.viewer_matrix.m[12] - start.acft_position.x;
            double dy = start.viewer_matrix.m[13] - start.acft_position.y;
            if (c.sphere >= 0)
            {
                EXPECT_EQ(start.sphere, c.sphere);
                const photo_sphere& sphere = scenery.photo_spheres[uint64_t(c.sphere)];
                dx = sphere.sphere_view_position.x - start.acft_position.x;
                dy = sphere.sphere_view_position.y - start.acft_position.y;
            }
            // Near the pilot as the start search wants it for a model of about 1 m: 1.5 m to 50 m away.
            const double distance = std::hypot(dx, dy);
            EXPECT_GT(distance, 1.5);
            EXPECT_LT(distance, 50.0);
            ++found;
        }
        EXPECT_EQ(found, 1);
    }
}

// Side by side, two tiles of a panorama show the same colours along their common edge, row by row: a shape that
// crosses the edge is not cut into a step there. Block compression moves a texel by a few levels.
TEST(qzdefaultfield, PanoramaTilesSideBySideShareTheirEdgeColours)
{
    qzfile::RegisterTypes();
    constexpr double kCompression = 8.0; // levels, mean of R, G and B
    for (int32_t panorama = 0; panorama < qzdefaultfield::kPhotoPanoramas; ++panorama)
    {
        const std::vector<std::vector<tile_picture>> tiles = ReadPanorama(panorama);
        for (int32_t column = 0; column < qzdefaultfield::kPhotoTileX; ++column)
        {
            const int32_t next = (column + 1) % qzdefaultfield::kPhotoTileX;
            for (int32_t row = 0; row < qzdefaultfield::kPhotoTileY; ++row)
            {
                SCOPED_TRACE("panorama " + std::to_string(panorama) + ", columns " + std::to_string(column) + " and " +
                             std::to_string(next) + ", row " + std::to_string(row));
                const tile_picture& left = tiles[size_t(column)][size_t(row)];
                const tile_picture& right = tiles[size_t(next)][size_t(row)];
                ASSERT_FALSE(left.texels.empty());
                ASSERT_EQ(right.height, left.height);
                for (int32_t y = 0; y < left.height; ++y)
                {
                    EXPECT_LE(ColourDifference(left.At(left.width - 1, y), right.At(0, y)), kCompression)
                        << "texel row " << y;
                }
            }
        }
    }
}

// The runway, in the row of tiles below the horizon, runs on from tile to tile: where it crosses a seam, the height
// its asphalt covers in a texel column, the middle of that asphalt and the height its white stripe covers go on
// across the seam with the same value and the same slope, as lines fitted to the texel columns either side show.
// The asphalt covers a texel as far as its colour lies from the grass's green towards grey, the stripe as far as
// it is lighter than grass and asphalt. The texture tool places an edge to a quarter texel, which scatters the
// fitted slopes by up to about 0.05.
TEST(qzdefaultfield, PhotoRunwayRunsOnAcrossTileSeams)
{
    qzfile::RegisterTypes();
    constexpr int32_t kRow = qzdefaultfield::kPhotoTileY / 2;
    constexpr int32_t kFit = 12;                      // texel columns fitted either side of a seam
    constexpr double kStep = 0.2;                     // texels the fitted lines may lie apart at the seam
    constexpr double kTurn = 0.065;                   // texels per texel their slopes may differ
    constexpr double kGrass = 62.0;                   // green over blue: a little below the grass's least
    constexpr double kAsphalt = -4.0;                 // and the asphalt's
    constexpr double kLight = 110.0, kStripe = 200.0; // red: above the grass's and the asphalt's, and the stripe's

    enum measure : size_t
    {
        kAsphaltHeight,
        kAsphaltMiddle,
        kStripeHeight,
        kMeasures
    };

    struct measure_case
    {
        measure value;
        measure shown; // counted where this height is at least 0.3 texels in every fitted column
        const char* name;
    };

    const measure_case cases[] = {
        {kAsphaltHeight, kAsphaltHeight, "asphalt height"},
        {kAsphaltMiddle, kAsphaltHeight, "asphalt middle"},
        {kStripeHeight, kStripeHeight, "stripe height"},
    };
    for (int32_t panorama = 0; panorama < qzdefaultfield::kPhotoPanoramas; ++panorama)
    {
        const std::vector<std::vector<tile_picture>> tiles = ReadPanorama(panorama);
        const int32_t size = tiles[0][size_t(kRow)].width;
        ASSERT_GT(size, kFit);
        const int32_t across = size * qzdefaultfield::kPhotoTileX;
        std::vector<std::array<double, kMeasures>> columns(static_cast<size_t>(across));
        for (int32_t x = 0; x < across; ++x)
        {
            const tile_picture& tile = tiles[size_t(x / size)][size_t(kRow)];
            ASSERT_EQ(tile.width, size);
            double asphalt = 0.0, moment = 0.0, stripe = 0.0;
            for (int32_t y = 0; y < tile.height; ++y)
            {
                const std::array<int32_t, 3>& texel = tile.At(x % size, y);
                const double paved = std::clamp((kGrass - (texel[1] - texel[2])) / (kGrass - kAsphalt), 0.0, 1.0);
                asphalt += paved;
                moment += paved * (y + 0.5);
                stripe += std::clamp((texel[0] - kLight) / (kStripe - kLight), 0.0, 1.0);
            }
            columns[size_t(x)] = {asphalt, asphalt > 0.0 ? moment / asphalt : 0.0, stripe};
        }
        int32_t seamsCrossed = 0;
        for (int32_t seam = 0; seam < across; seam += size)
        {
            for (const measure_case& c : cases)
            {
                SCOPED_TRACE("panorama " + std::to_string(panorama) + ", seam at texel " + std::to_string(seam) + ", " +
                             c.name);
                std::vector<double> before, after;
                bool shown = true;
                for (int32_t k = 0; k < kFit; ++k)
                {
                    const std::array<double, kMeasures>& l = columns[size_t((seam - kFit + k + across) % across)];
                    const std::array<double, kMeasures>& r = columns[size_t((seam + k) % across)];
                    shown = shown && l[c.shown] >= 0.3 && r[c.shown] >= 0.3;
                    before.push_back(l[c.value]);
                    after.push_back(r[c.value]);
                }
                if (!shown)
                {
                    continue;
                }
                seamsCrossed += c.value == kAsphaltHeight ? 1 : 0;
                const line_fit left = FitLine(before, double(kFit));
                const line_fit right = FitLine(after, 0.0);
                EXPECT_NEAR(left.at, right.at, kStep);
                EXPECT_NEAR(left.slope, right.slope, kTurn);
            }
        }
        // From either place the runway reaches across a good part of the view, over three seams.
        EXPECT_GE(seamsCrossed, 3) << "panorama " << panorama;
    }
}
