#include "qzdefaultfield.h"

#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "qzchunktext_block.h"
#include "qzdefaultwindmill.h"
#include "textool/qztextool_recipe.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
// A flat textured rectangle that the wheels roll on. The geometry's name gives the collision surface its kind
// ("_gras" grass, "runway" hard); the texture lies beside the mesh and repeats every `tile` metres.
struct flat
{
    const char* name;           // geometry and file name
    const char* texture;        // in the scenery's folder
    double centreX, centreY, z; // m
    double sizeX, sizeY;        // m
    int32_t cellsX, cellsY;
    double tile; // m
};

// The ground spans the 2 km field at height 0; the runway, 300 x 20 m from 30 m behind the airplane start, lies
// 3 cm above it so the two never fight for the same depth. The air race starts on a strip of its own, 16 x 130 m
// along its line of gates (along -210 to -80, across -260): on the grass a trainer's small wheels drag it round
// before it flies.
constexpr flat kSurfaces[] = {
    {"runway_strip", "runway_asphalt", 120.0, -120.0, 0.03, 300.0, 20.0, 30, 2, 20.0},
    {"runway_airrace", "runway_asphalt", -25.0, -380.0, 0.03, 130.0, 16.0, 13, 2, 20.0},
};

// The sand field: the same 2 km ground, its "_dirt" making it a dirt surface, and a gravel runway of 20 x 300 m
// along y, across the default field's direction. "runway" in the name makes the gravel a hard surface.
constexpr flat kSandSurfaces[] = {
    {"runway_gravel", "runway_gravel", 0.0, 0.0, 0.03, 20.0, 300.0, 3, 30, 20.0},
};

// The photo field's hidden meshes: invisible in the photo, they carry the wheels and catch the shadows. The
// ground's "_gras" makes it grass, "runway" the strip a hard surface.
constexpr flat kPhotoSurfaces[] = {
    {"ground_gras", "hidden_ground", 0.0, 0.0, 0.0, 2000.0, 2000.0, 20, 20, 50.0},
    {"runway_photo", "hidden_ground", 0.0, 0.0, 0.03, 300.0, 20.0, 30, 2, 20.0},
};

// Definition text, then the meshes and the recipe's textures under folder/name/; addImages, when given, adds
// pictures of its own to the recipe before it is drawn.
using image_adder = bool (*)(qztextool_recipe& recipe, std::string& error);
bool WriteScenery(const std::string& name, const std::string& definition, const flat* surfaces, size_t surfaceCount,
                  const std::string& recipePath, const std::string& folder, std::string& error,
                  image_adder addImages = nullptr);

// The photo field's two places, the panoramas' centres: 20 m beside the runway, 135 m either side of its middle,
// at eye height.
constexpr double kPhotoEyes[qzdefaultfield::kPhotoPanoramas][3] = {{-135.0, 20.0, 1.7}, {135.0, 20.0, 1.7}}; // m

// The runway as the photographs show it, painted in order: the asphalt over the hidden runway mesh and a white
// stripe along its middle. Ground rectangles, x0 y0 x1 y1 in m.
struct photo_paint
{
    double x0, y0, x1, y1;
    int32_t colour[4];
};

constexpr double kPhotoStripeHalfWidth = 1.5; // m; about a texel wide across from the places
constexpr photo_paint kPhotoRunwayPaint[] = {
    {kPhotoSurfaces[1].centreX - kPhotoSurfaces[1].sizeX / 2.0,
     kPhotoSurfaces[1].centreY - kPhotoSurfaces[1].sizeY / 2.0,
     kPhotoSurfaces[1].centreX + kPhotoSurfaces[1].sizeX / 2.0,
     kPhotoSurfaces[1].centreY + kPhotoSurfaces[1].sizeY / 2.0,
     {96, 96, 100, 255}},
    {kPhotoSurfaces[1].centreX - kPhotoSurfaces[1].sizeX / 2.0,
     kPhotoSurfaces[1].centreY - kPhotoStripeHalfWidth,
     kPhotoSurfaces[1].centreX + kPhotoSurfaces[1].sizeX / 2.0,
     kPhotoSurfaces[1].centreY + kPhotoStripeHalfWidth,
     {200, 200, 200, 255}},
};

// The size of every panorama tile, texels a side, and the recipe picture the runway's tiles start from.
constexpr int32_t kPhotoTileSize = 64;
constexpr const char* kPhotoGroundPicture = "photo_ground";
// The row of tiles just below the horizon, the one that shows the runway.
constexpr int32_t kPhotoRunwayRow = qzdefaultfield::kPhotoTileY / 2;

// Scenery positions of the sample content, from runway coordinates: along the runway (+x) and across it towards
// the pilots (+y), from the runway centre.
constexpr double kRunwayX = 120.0, kRunwayY = -120.0; // m

std::string Place(double along, double across, double z)
{
    return qzchunktext_block::Vector(kRunwayX + along, kRunwayY + across, z);
}

// Water of the sample sceneries: the default field's pond and the sand field's coast. A piece is a grid turned
// about the x or y axis (degrees); several pieces make one mesh file of as many geometries.
struct piece
{
    const char* name;           // geometry name: "_gras" grass, "_dirt" dirt (the collision surface kind)
    const char* texture;        // in the scenery's folder
    double centreX, centreY, z; // m
    double sizeX, sizeY;        // m, before the turn
    int32_t cellsX, cellsY;     // at least 3 and 2
    double tile;                // m
    double turnX = 0.0;         // degrees about x, applied after the turn about y
    double turnY = 0.0;         // degrees about y
};

// The pond, 100 x 50 m ahead and to the right of the runway (along +210 to +310, across -95 to -145): the meadow
// is open over it, its banks drop 1.2 m to a flat bed, and the water lies 0.3 m below the grass.
constexpr double kPondWest = 330.0, kPondEast = 430.0, kPondSouth = -265.0, kPondNorth = -215.0; // m
constexpr double kPondSurface = -0.3, kPondBed = -1.2;                                           // m

// The meadow in four pieces around the pond's opening.
const piece kMeadow[] = {
    {"ground_gras_west", "ground_gras", -335.0, 0.0, 0.0, 1330.0, 2000.0, 11, 16, 16.0},
    {"ground_gras_east", "ground_gras", 715.0, 0.0, 0.0, 570.0, 2000.0, 5, 16, 16.0},
    {"ground_gras_south", "ground_gras", 380.0, -632.5, 0.0, 100.0, 735.0, 3, 6, 16.0},
    {"ground_gras_north", "ground_gras", 380.0, 392.5, 0.0, 100.0, 1215.0, 3, 10, 16.0},
};

// Bed and banks, each bank facing into the pond.
const piece kPondBanks[] = {
    {"pond_bed_dirt", "pond_mud", 380.0, -240.0, kPondBed, 100.0, 50.0, 10, 5, 8.0},
    {"pond_bank_north_dirt", "pond_mud", 380.0, kPondNorth, -0.6, 100.0, 1.2, 10, 2, 8.0, 90.0},
    {"pond_bank_south_dirt", "pond_mud", 380.0, kPondSouth, -0.6, 100.0, 1.2, 10, 2, 8.0, -90.0},
    {"pond_bank_west_dirt", "pond_mud", kPondWest, -240.0, -0.6, 1.2, 50.0, 3, 5, 8.0, 0.0, 90.0},
    {"pond_bank_east_dirt", "pond_mud", kPondEast, -240.0, -0.6, 1.2, 50.0, 3, 5, 8.0, 0.0, -90.0},
};

// The surface the scene draws as water; its height is its matrix's.
const piece kPondWater[] = {
    {"pond_water", "pond_mud", 380.0, -240.0, kPondSurface, 100.0, 50.0, 4, 2, 8.0},
};

// The sand field's plain ends at the shore 550 m down the runway's heading (-y), and a beach falls from it 3 m over
// 60 m under the sea, whose level lies 0.5 m below the plain.
constexpr double kShoreY = -550.0; // m
constexpr double kSeaLevel = -0.5; // m, the ocean's mean level
constexpr double kSeaSwell = 0.2;  // m, its rise and fall

const piece kSandPlain[] = {
    {"ground_sand_dirt", "ground_sand", 0.0, 225.0, 0.0, 2000.0, 1550.0, 16, 12, 16.0},
};

// The beach, turned about x so that it falls toward the sea: 60 m horizontally for its 3 m drop.
const piece kSandBeach[] = {
    {"beach_sand_dirt", "ground_sand", 0.0, kShoreY - 30.0, -1.5, 2000.0, 60.075, 16, 2, 16.0, 2.8624},
};

bool WritePieces(const char* fileName, const piece* pieces, size_t count, const std::string& folder, std::string& error)
{
    qzmeshtool_recipe recipe;
    for (size_t i = 0; i < count; ++i)
    {
        const piece& part = pieces[i];
        qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
        p.name = qzstring_u8::ConstructFromCString(part.name);
        p.kind = "grid";
        p.material = qzstring_u8::ConstructFromCString(part.texture);
        p.size = {part.sizeX, part.sizeY, 1.0};
        p.segments = part.cellsX;
        p.rings = part.cellsY;
        // Turned about y first, then about x: rotation Rx * Ry in column order.
        const double ax = part.turnX * M_PI / 180.0, ay = part.turnY * M_PI / 180.0;
        const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
        const double columns[9] = {cy, sx * sy, -cx * sy, 0.0, cx, sx, sy, -sx * cy, cx * cy};
        for (int c = 0; c < 3; ++c)
        {
            for (int r = 0; r < 3; ++r)
            {
                p.matrix.m[4 * c + r] = std::fabs(columns[3 * c + r]) < 1e-12 ? 0.0 : columns[3 * c + r];
            }
        }
        p.matrix.m[12] = part.centreX;
        p.matrix.m[13] = part.centreY;
        p.matrix.m[14] = part.z;
        qz_qztexture_index_pair& diffuse = *p.texture_list.EmplaceBack();
        diffuse.SetChannel("diffuse");
        diffuse.SetName(qzstring::ConstructFromChars(64, part.texture));
        diffuse.SetRepeatS(true);
        diffuse.SetRepeatT(true);
        diffuse.SetUvScaling(float(std::max(part.sizeX, part.sizeY) / part.tile));
    }
    qzxglscene scene;
    return recipe.Build(scene, error) && qzmeshtool_WriteScene(scene, folder + "/" + fileName + ".qzb", true, error);
}

// The pond's meshes under the default field's folder: the meadow around it, its bed and banks, its water.
bool WritePondMeshes(const std::string& folder, std::string& error)
{
    return WritePieces("ground_gras", kMeadow, std::size(kMeadow), folder, error) &&
           WritePieces("pond_banks", kPondBanks, std::size(kPondBanks), folder, error) &&
           WritePieces("pond_water", kPondWater, std::size(kPondWater), folder, error);
}

// The coast's meshes under the sand field's folder: the plain up to the shore and the beach below it.
bool WriteCoastMeshes(const std::string& folder, std::string& error)
{
    return WritePieces("ground_sand_dirt", kSandPlain, std::size(kSandPlain), folder, error) &&
           WritePieces("beach_sand_dirt", kSandBeach, std::size(kSandBeach), folder, error);
}

// The pond in the default field's definition: the meadow and the banks as ground, the water as its group, and a
// floatplane start on the water heading along the runway with the pilot on the bank.
void AddPond(qzchunktext_block& root, const std::string& folder)
{
    root.Add("string8", "object_static", "").Add("string8", "geometry", folder + "ground_gras");
    root.Add("string8", "object_static", "").Add("string8", "geometry", folder + "pond_banks");
    root.Add("string8", "object_static", "water").Add("string8", "geometry", folder + "pond_water");
}

void AddPondStart(qzchunktext_block& root)
{
    using block = qzchunktext_block;
    block& floatplane = root.Add("string8", "startposition", "floatplane");
    floatplane.Add("qzvector3d", "aircraft", Place(225, -120, kPondSurface));
    floatplane.Add("qzvector3d", "viewer", Place(225, -90, 1.7));
    floatplane.Add("float64", "angle", block::Number(0));
    floatplane.Add("string8", "typeflag", "floatplane");
}

// The coast in the sand field's definition: the plain and the beach as ground, an ocean 0.5 m below the plain to
// the horizon, and a floatplane start 30 m off the shore heading out to sea with the pilot on the beach's edge,
// near enough for a start position that the pilot's view offers a trainer-sized model.
void AddCoast(qzchunktext_block& root, const std::string& folder)
{
    using block = qzchunktext_block;
    root.Add("string8", "object_static", "").Add("string8", "geometry", folder + "ground_sand_dirt");
    root.Add("string8", "object_static", "").Add("string8", "geometry", folder + "beach_sand_dirt");
    block& ocean = root.Add("int32", "ocean", "1");
    ocean.Add("float64", "ocean_level_base", block::Number(kSeaLevel));
    ocean.Add("float64", "ocean_level_delta", block::Number(kSeaSwell));
}

void AddCoastStart(qzchunktext_block& root)
{
    using block = qzchunktext_block;
    block& floatplane = root.Add("string8", "startposition", "floatplane");
    floatplane.Add("qzvector3d", "aircraft", block::Vector(0, kShoreY - 30.0, kSeaLevel));
    floatplane.Add("qzvector3d", "viewer", block::Vector(-20, -545, 1.7));
    floatplane.Add("float64", "angle", block::Number(90));
    floatplane.Add("string8", "typeflag", "floatplane");
}

// A helicopter start: the model at aircraft heading angle (degrees clockwise from +x), the pilot at viewer; sphere
// names the photo sphere it belongs to, or -1 in a 3D scenery.
void AddHeliStart(qzchunktext_block& root, const std::string& aircraft, const std::string& viewer, double angle,
                  int32_t sphere)
{
    using block = qzchunktext_block;
    block& heli = root.Add("string8", "startposition", "helicopter");
    heli.Add("qzvector3d", "aircraft", aircraft);
    heli.Add("qzvector3d", "viewer", viewer);
    heli.Add("float64", "angle", block::Number(angle));
    if (sphere >= 0)
    {
        heli.Add("int32", "sphere", std::to_string(sphere));
    }
    heli.Add("string8", "typeflag", "heli");
}

// Every key of a landing pad: the records carry them all, so that reading them counts no error.
void AddPad(qzchunktext_block& pad, const char* geometry, double along, double across, double z, bool spot)
{
    using block = qzchunktext_block;
    pad.Add("string8", "decal_name", "");
    pad.Add("float64", "decal_offset", block::Number(0));
    pad.Add("string8", "geometry_name", geometry);
    pad.Add("qzvector3d", "landing_pivot", Place(along, across, z));
    pad.Add("qzvector3d", "landing_direction", block::Vector(1, 0, 0));
    pad.Add("float64", "angle", block::Number(90));
    pad.Add("float64", "landing_range", block::Number(5));
    if (spot)
    {
        pad.Add("float64", "landing_width", block::Number(5));
        pad.Add("string8", "landing_mode", "linear");
    }
    pad.Add("float64", "available_time", block::Number(90));
    pad.Add("qzvector3d", "viewer_position", Place(40, 20, 1.7));
    pad.Add("int32", "pano", "0");
    pad.Add("int32", "penalty_for_damage", "100");
    pad.Add("float64", "required_height", block::Number(spot ? 1 : 20));
    pad.Add("float64", "full_score_range", block::Number(0.2));
    pad.Add("bool", "autoposition", "true");
}

struct race_gate
{
    const char* kind;
    double along, across; // m
    double heading;       // degrees, the direction it is flown
    double relative_width;
    int32_t pylons; // of a chicane
};

void AddRace(qzchunktext_block& race, const char* type, const std::string& start, const std::string& overview,
             double pylonHeight, int32_t laps, const std::string& viewer, const race_gate* gates, size_t gateCount)
{
    using block = qzchunktext_block;
    race.Add("qzvector3d", "race_global_offset", block::Vector(0, 0, 0));
    race.Add("qzvector3d", "race_start_position", start);
    race.Add("qzvector3d", "overview_position", overview);
    race.Add("float64", "race_start_direction", block::Number(90));
    race.Add("string8", "race_type", type);
    race.Add("string8", "geometry_name", "contest/race_course");
    race.Add("float64", "pylon_height", block::Number(pylonHeight));
    race.Add("float64", "penalty_for_miss", block::Number(5));
    race.Add("int32", "number_of_laps", std::to_string(laps));
    race.Add("qzvector3d", "viewer_position", viewer);
    race.Add("int32", "pano", "0");
    for (size_t i = 0; i < gateCount; ++i)
    {
        const race_gate& g = gates[i];
        block& gate = race.Add("string8", "airgate", g.kind);
        gate.Add("qzvector3d", "airgate_position", Place(g.along, g.across, 0));
        gate.Add("float64", "airgate_direction", block::Number(g.heading));
        gate.Add("float64", "airgate_tilt", block::Number(0));
        gate.Add("float64", "airgate_height", block::Number(pylonHeight));
        gate.Add("float64", "relative_width", block::Number(g.relative_width));
        gate.Add("float64", "chicane_angle", block::Number(90));
        gate.Add("int32", "pylon_number", std::to_string(g.pylons));
    }
}

// One record of each contest kind, where ../shared/sample-content.md lays them out: clear of the runway, of the
// pilots' view of it and of the glider's winch line. The geometry they name comes with the contest meshes.
void AddContests(qzchunktext_block& root)
{
    using block = qzchunktext_block;
    // The strip as a runway: its four corners, and a pivot at each threshold landed towards the other end. Its
    // length of 0 lets the reader take the pivots' spacing.
    block& runway = root.Add("string8", "runway", "main");
    const std::pair<double, double> corners[] = {{-150, -10}, {150, -10}, {150, 10}, {-150, 10}};
    for (const auto& [along, across] : corners)
    {
        runway.Add("qzvector3f", "corner", Place(along, across, 0.03));
    }
    runway.Add("qzvector3f", "pivot", Place(-150, 0, 0.03));
    runway.Add("qzvector3f", "direction", block::Vector(1, 0, 0));
    runway.Add("qzvector3f", "pivot", Place(150, 0, 0.03));
    runway.Add("qzvector3f", "direction", block::Vector(-1, 0, 0));
    runway.Add("bool", "grounding", "true");
    runway.Add("float32", "descent_tan", block::Number(0.1));
    runway.Add("float32", "length", block::Number(0));

    // The spot-landing pad lies on the strip (3 cm up), landed along the runway; the autorotation pad beside it.
    AddPad(root.Add("string8", "spot_landing", "Spot landing"), "contest/pad_spot", 40, 0, 0.03, true);
    AddPad(root.Add("string8", "autorot_landing", "Autorotation"), "contest/pad_circle", 40, -30, 0, false);

    // A triangle flown clockwise seen from above, so every pylon is rounded to the right; each gate faces the way
    // the leg before it arrives.
    const race_gate pylons[] = {{"turn_right", -40, -100, 309, 1, 90},
                                {"turn_right", 160, -100, 90, 1, 90},
                                {"turn_right", 60, -180, 231, 1, 90}};
    // The pilot stands where the model at the start is seen against the first and the last pylon beyond it.
    AddRace(root.Add("string8", "pylon_race", "Pylon triangle"), "pylon", Place(-90, 0, 0.2), Place(60, -130, 120), 20,
            2, Place(-110, 40, 1.7), pylons, std::size(pylons));

    // A line of gates flown along the runway's direction, ending in a chicane of four pylons.
    const race_gate line[] = {{"standard", -150, -260, 90, 2, 90},
                              {"level", -75, -260, 90, 2.5, 90},
                              {"knife", 0, -260, 90, 1, 90},
                              {"chicane", 80, -260, 90, 2, 4}};
    AddRace(root.Add("string8", "air_race", "Gate line"), "air", Place(-200, -260, 0.2), Place(0, -300, 80), 10, 1,
            Place(0, -230, 1.7), line, std::size(line));

    block& limbo = root.Add("string8", "limbo_contest", "Limbo");
    limbo.Add("string8", "geometry_name", "limbo_course");
    limbo.Add("string8", "folder_name", "limbo");
    limbo.Add("string8", "physics_name", "limbo_bar");
    limbo.Add("float64", "limbo_height", block::Number(2));
    limbo.Add("float64", "limbo_heightstep", block::Number(0.2));
    limbo.Add("float64", "limbo_width", block::Number(10));
    limbo.Add("qzvector3d", "limbo_position", Place(100, -45, 0));
    limbo.Add("float64", "limbo_direction", block::Number(90));
    limbo.Add("int32", "number_of_turns", "5");
    limbo.Add("float64", "available_time", block::Number(90));
    limbo.Add("int32", "penalty_for_damage", "10");
    limbo.Add("int32", "torque_required", "0");
    // In line with the flight path, 25 m before the opening: the bar is seen across, between its poles.
    limbo.Add("qzvector3d", "viewer_position", Place(75, -45, 1.7));
    limbo.Add("int32", "pano", "0");

    // Twelve balloons in a box of 40 x 40 m from 2 to 22 m up; the start stands on the grass before its near side.
    block& balloons = root.Add("string8", "balloon_pop", "Balloon field");
    balloons.Add("string8", "geometry_name", "balloon"); // the mesh the three balloon models share
    balloons.Add("qzvector3d", "contest_position", Place(-20, -60, 2));
    balloons.Add("qzvector3d", "viewer_position", Place(-20, -30, 1.7));
    balloons.Add("int32", "pano", "0");
    balloons.Add("qzvector3d", "contest_size", block::Vector(40, 40, 20));
    balloons.Add("qzvector3d", "start_position", Place(-20, -90, 0.2));
    balloons.Add("float64", "contest_rotation", block::Number(0));
    balloons.Add("int32", "number_of_balloons", "12");
    balloons.Add("float64", "available_time", block::Number(120));
    balloons.Add("int32", "penalty_for_damage", "20");
    for (const char* model : {"balloon_red", "balloon_yellow", "balloon_white"})
    {
        balloons.Add("string8", "physics_name", model);
    }

    // A zigzag of eight points for the heli precision contest, 1 m wide, with a pirouette cross at the third point
    // and arrows on the first and fourth legs; course coordinates run from its origin along the runway (x) and
    // across it (y), away from the pilots. The first point lies 3 m ahead of the origin, where the helicopter starts.
    struct heli_point
    {
        double x, y; // m
        bool pirouette, arrow;
    };

    const heli_point heliPoints[] = {{3, 0, false, true},     {13, 0, false, false},   {18, -6, true, false},
                                     {28, -6, false, true},   {33, -12, false, false}, {28, -18, false, false},
                                     {18, -18, false, false}, {8, -22, false, false}};
    block& heli = root.Add("string8", "heli_precision", "Zigzag");
    heli.Add("string8", "line_geometry_name", "lines/lines");
    heli.Add("qzvector3d", "start_position", Place(-133, -30, 0));
    heli.Add("float64", "contest_rotation", block::Number(0));
    heli.Add("qzvector3d", "viewer_position", Place(-115, -18, 1.7));
    heli.Add("int32", "pano", "0");
    heli.Add("float64", "track_width", block::Number(1));
    heli.Add("float64", "minumum_time", block::Number(60));
    heli.Add("float64", "available_time", block::Number(240));
    heli.Add("int32", "flags", "1");
    heli.Add("int32", "default_points", "360");
    heli.Add("int32", "points_per_second", "2");
    heli.Add("int32", "points_per_pirouette", "50");
    heli.Add("int32", "penalty_for_mistake", "20");
    heli.Add("int32", "bonus_for_perfect_flight", "40");
    for (const heli_point& p : heliPoints)
    {
        block& point = heli.Add("qzvector3f", "track_position", block::Vector(p.x, p.y, 0));
        point.Add("bool", "pirouette", p.pirouette ? "true" : "false");
        point.Add("bool", "arrow", p.arrow ? "true" : "false");
    }
}

bool WriteSurface(const flat& surface, const std::string& folder, std::string& error)
{
    qzmeshtool_recipe recipe;
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    // Flat on the ground, a surface throws no shadow anyone sees: "__noshadow" keeps it out of the shadow maps,
    // whose passes are skipped while nothing else stands in them.
    p.name = qzstring_u8::ConstructFromCString((std::string(surface.name) + "__noshadow").c_str());
    p.kind = "grid";
    p.material = qzstring_u8::ConstructFromCString(surface.texture);
    p.size = {surface.sizeX, surface.sizeY, 1.0};
    p.segments = surface.cellsX;
    p.rings = surface.cellsY;
    p.matrix.m[12] = surface.centreX;
    p.matrix.m[13] = surface.centreY;
    p.matrix.m[14] = surface.z;
    qz_qztexture_index_pair& diffuse = *p.texture_list.EmplaceBack();
    diffuse.SetChannel("diffuse");
    diffuse.SetName(qzstring::ConstructFromChars(64, surface.texture));
    diffuse.SetRepeatS(true);
    diffuse.SetRepeatT(true);
    // The grid's texture coordinates run 0 to 1 along each side: the scale tiles the longer one every `tile` m.
    diffuse.SetUvScaling(float(std::max(surface.sizeX, surface.sizeY) / surface.tile));
    qzxglscene scene;
    return recipe.Build(scene, error) &&
           qzmeshtool_WriteScene(scene, folder + "/" + surface.name + ".qzb", true, error);
}

bool WriteScenery(const std::string& name, const std::string& definition, const flat* surfaces, size_t surfaceCount,
                  const std::string& recipePath, const std::string& folder, std::string& error, image_adder addImages)
{
    const std::filesystem::path base(folder);
    std::error_code failure;
    std::filesystem::create_directories(base / name, failure);
    if (failure)
    {
        error = "cannot make '" + (base / name).string() + "': " + failure.message();
        return false;
    }
    // Written beside the target and renamed, so a failed run leaves the previous file whole.
    const std::filesystem::path path = base / (name + ".tsc");
    const std::filesystem::path temporary = base / (name + ".tsc.tmp");
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << definition;
        if (!file.good())
        {
            error = "cannot write '" + temporary.string() + "'";
            return false;
        }
    }
    std::filesystem::rename(temporary, path, failure);
    if (failure)
    {
        error = "cannot write '" + path.string() + "': " + failure.message();
        return false;
    }
    for (size_t i = 0; i < surfaceCount; ++i)
    {
        if (!WriteSurface(surfaces[i], (base / name).string(), error))
        {
            return false;
        }
    }
    qztextool_recipe recipe;
    return recipe.Load(recipePath, error) && (addImages == nullptr || addImages(recipe, error)) &&
           recipe.Generate((base / name).string(), error);
}

// Where a ground point lies in a panorama, in texels: across from the left edge of column 0 and down from the top
// of row 0. Column i spans the azimuths (degrees from +x towards +y) 270 - w (i + 1) to 270 - w i, w its width, left
// to right as the photo sphere lays its tiles out; the rows run down from the zenith. The across value is not
// wrapped.
struct pano_texel
{
    double x, y;
};

pano_texel ProjectToPanorama(int32_t panorama, double groundX, double groundY)
{
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    const double* eye = kPhotoEyes[panorama];
    const double azimuth = std::atan2(groundY - eye[1], groundX - eye[0]) * kDegrees;
    const double polar = 90.0 + std::atan2(eye[2], std::hypot(groundX - eye[0], groundY - eye[1])) * kDegrees;
    return {(270.0 - azimuth) / (360.0 / qzdefaultfield::kPhotoTileX) * kPhotoTileSize,
            polar / (180.0 / qzdefaultfield::kPhotoTileY) * kPhotoTileSize};
}

// A ground rectangle's outline in a panorama: each side sampled at least every half texel of azimuth, so that the
// chords follow the curve a straight line makes on the sphere; across values unwrapped along the outline and moved
// so that the leftmost lies in the first turn (0 to the panorama's width).
std::vector<pano_texel> PanoramaOutline(int32_t panorama, const photo_paint& paint)
{
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    const double corners[4][2] = {
        {paint.x0, paint.y0}, {paint.x1, paint.y0}, {paint.x1, paint.y1}, {paint.x0, paint.y1}};
    const double* eye = kPhotoEyes[panorama];
    const double step = 0.5 * (360.0 / qzdefaultfield::kPhotoTileX) / kPhotoTileSize; // degrees
    std::vector<pano_texel> outline;
    for (int32_t side = 0; side < 4; ++side)
    {
        const double* a = corners[side];
        const double* b = corners[(side + 1) % 4];
        const double from = std::atan2(a[1] - eye[1], a[0] - eye[0]) * kDegrees;
        double sweep = std::atan2(b[1] - eye[1], b[0] - eye[0]) * kDegrees - from;
        sweep -= 360.0 * std::round(sweep / 360.0);
        const int32_t count = std::max(1, int32_t(std::ceil(std::abs(sweep) / step)));
        for (int32_t k = 0; k < count; ++k)
        {
            // The side's point on the ray at this azimuth: where the ray crosses the line through a and b.
            const double direction = (from + sweep * k / count) / kDegrees;
            const double dx = std::cos(direction);
            const double dy = std::sin(direction);
            const double along =
                -((a[0] - eye[0]) * dy - (a[1] - eye[1]) * dx) / ((b[0] - a[0]) * dy - (b[1] - a[1]) * dx);
            outline.push_back(ProjectToPanorama(panorama, a[0] + along * (b[0] - a[0]), a[1] + along * (b[1] - a[1])));
        }
    }
    const double turn = double(qzdefaultfield::kPhotoTileX) * kPhotoTileSize;
    double leftmost = outline.front().x;
    for (size_t i = 1; i < outline.size(); ++i)
    {
        outline[i].x -= turn * std::round((outline[i].x - outline[i - 1].x) / turn);
        leftmost = std::min(leftmost, outline[i].x);
    }
    const double shift = turn * std::floor(leftmost / turn);
    for (pano_texel& point : outline)
    {
        point.x -= shift;
    }
    return outline;
}

// The columns of a panorama whose tile shows some of the runway: those its asphalt's outline reaches into.
std::vector<int32_t> PhotoRunwayColumns(int32_t panorama)
{
    const std::vector<pano_texel> outline = PanoramaOutline(panorama, kPhotoRunwayPaint[0]);
    double left = outline.front().x;
    double right = left;
    for (const pano_texel& point : outline)
    {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
    }
    std::vector<int32_t> columns;
    for (auto i = int32_t(std::floor(left / kPhotoTileSize)); i < int32_t(std::ceil(right / kPhotoTileSize)); ++i)
    {
        columns.push_back(i % qzdefaultfield::kPhotoTileX);
    }
    return columns;
}

// The runway's tile pictures, one per panorama and column that shows it: the ground picture with the runway's
// paint laid over it, its outline the same curve in every tile, so that neighbours meet where they share an edge.
// Uncompressed, as block compression smears thin slanted edges into purple.
bool AddPhotoRunwayImages(qztextool_recipe& recipe, std::string& error)
{
    const qztextool_recipeimage* ground = nullptr;
    for (const qztextool_recipeimage& image : recipe.images)
    {
        if (image.name == qzstring_u8::ConstructFromCString(kPhotoGroundPicture))
        {
            ground = &image;
        }
    }
    if (ground == nullptr || ground->width != kPhotoTileSize || ground->height != kPhotoTileSize)
    {
        error = std::string("the photo field's recipe has no ") + kPhotoGroundPicture + " picture of " +
                std::to_string(kPhotoTileSize) + " x " + std::to_string(kPhotoTileSize) + " texels";
        return false;
    }
    const qztextool_recipeimage base = *ground;
    const double turn = double(qzdefaultfield::kPhotoTileX) * kPhotoTileSize;
    for (int32_t panorama = 0; panorama < qzdefaultfield::kPhotoPanoramas; ++panorama)
    {
        for (const int32_t column : PhotoRunwayColumns(panorama))
        {
            qztextool_recipeimage image = base;
            const std::string name = qzdefaultfield::GetPhotoTilePicture(panorama, column, kPhotoRunwayRow);
            image.name = qzstring_u8::ConstructFromCString(name.c_str());
            image.type = "type_rgba";
            for (const photo_paint& paint : kPhotoRunwayPaint)
            {
                const std::vector<pano_texel> outline = PanoramaOutline(panorama, paint);
                if (outline.size() > size_t(qztextool_shape::kMaxCorners))
                {
                    error = "the photo field's runway outline has too many corners for " + name;
                    return false;
                }
                // The outline where this tile sees it: in the turn that holds the tile's column, or the next one
                // for an outline that wraps past the panorama's right edge.
                for (const double offset : {0.0, turn})
                {
                    qztextool_shape& shape = *image.shapes.EmplaceBack();
                    shape.kind = "polygon";
                    std::copy(std::begin(paint.colour), std::end(paint.colour), shape.colour);
                    for (const pano_texel& point : outline)
                    {
                        shape.points.PushBack(point.x - double(column) * kPhotoTileSize - offset);
                        shape.points.PushBack(point.y - double(kPhotoRunwayRow) * kPhotoTileSize);
                    }
                }
            }
            recipe.images.PushBack(std::move(image));
        }
    }
    return true;
}

// The plant list beside the scenery's meshes, through a temporary file renamed over the old one.
bool WritePlants(const std::string& text, const std::string& path, std::string& error)
{
    return qzmodelbuilder::WriteTextFile(path, text, error);
}
} // namespace

std::string qzdefaultfield::GetDefinition()
{
    using block = qzchunktext_block;
    const std::string folder = std::string(kName) + "/";
    block root("file", "", "");

    block& info = root.Add("string8", "scenery_info", "en");
    info.Add("string8", "info_displayname", "Default field");
    info.Add("string8", "info_region", "Meadow");
    info.Add("string8", "info_description", "A flat grass field with one runway, for first flights and tests.");

    // The ground is a general object: its name's "_gras" makes it a grass surface for the wheels.
    AddPond(root, folder);
    root.Add("string8", "object_static", "static3d").Add("string8", "geometry", folder + "runway_strip");
    root.Add("string8", "object_static", "static3d").Add("string8", "geometry", folder + "runway_airrace");

    // The runway runs along x, the airplane start's heading; the pilot stands 20 m to its side.
    block& airplane = root.Add("string8", "startposition", "airplane");
    airplane.Add("qzvector3d", "aircraft", block::Vector(0, -120, 0.2));
    airplane.Add("qzvector3d", "viewer", block::Vector(-15, -100, 1.7));
    airplane.Add("float64", "angle", block::Number(0));
    airplane.Add("string8", "typeflag", "airplane");
    airplane.Add("string8", "runway", "main");

    block& glider = root.Add("string8", "startposition", "glider");
    glider.Add("qzvector3d", "aircraft", block::Vector(60, -150, 0.2));
    glider.Add("qzvector3d", "viewer", block::Vector(45, -140, 1.7));
    glider.Add("float64", "angle", block::Number(0));
    glider.Add("string8", "typeflag", "glider");
    glider.Add("string8", "winch", "winch").Add("qzvector3d", "position", block::Vector(60, 250, 0));
    AddPondStart(root);
    // Helicopters lift off from the grass on the pilots' side, 15 m before their pilot, nose towards the runway.
    AddHeliStart(root, Place(80, 25, 0.2), Place(80, 40, 1.7), 90, -1);

    // The aerobatic practice grid: the pilot's place at eye height beside the airplane start, facing across the
    // runway (180 degrees turns the grid's +y to -y), so that the box it shows hangs beyond the runway.
    block& f3aGrid = root.Add("string8", "f3a_grid", "");
    f3aGrid.Add("float64", "Angle", block::Number(180));
    f3aGrid.Add("qzvector3d", "Position", Place(-50, 20, 1.7));

    root.Add("float64", "default_time", block::Number(0.45));
    block& wind = root.Add("string8", "wind_preset", "light breeze");
    wind.Add("float64", "wind_direction", block::Number(250));
    wind.Add("float64", "wind_speed", block::Number(3));
    wind.Add("float64", "wind_turbulence", block::Number(0.2));
    wind.Add("float64", "wind_variation", block::Number(0.1));
    wind.Add("float64", "wind_thermals", block::Number(0.3));
    wind.Add("float64", "wind_thermal_max_height", block::Number(1200));
    AddContests(root);
    qzdefaultwindmill::AddTo(root);

    std::string text = "// The default scenery, written by make_default_field; edit the tool, not this file.\n";
    root.Write(text);
    return text;
}

std::string qzdefaultfield::GetSandDefinition()
{
    using block = qzchunktext_block;
    const std::string folder = std::string(kSandName) + "/";
    block root("file", "", "");

    block& info = root.Add("string8", "scenery_info", "en");
    info.Add("string8", "info_displayname", "Sand field");
    info.Add("string8", "info_region", "Desert");
    info.Add("string8", "info_description", "A flat sand plain with one gravel runway.");

    AddCoast(root, folder);
    root.Add("string8", "object_static", "static3d").Add("string8", "geometry", folder + "runway_gravel");

    // Heading 90 degrees clockwise from +x is -y: the airplane rolls down the runway towards its far end.
    block& airplane = root.Add("string8", "startposition", "airplane");
    airplane.Add("qzvector3d", "aircraft", block::Vector(0, 120, 0.2));
    airplane.Add("qzvector3d", "viewer", block::Vector(-20, 100, 1.7));
    airplane.Add("float64", "angle", block::Number(90));
    airplane.Add("string8", "typeflag", "airplane");
    airplane.Add("string8", "runway", "main");

    // Where the coast will be, 530 m down the runway's heading: a glider faces out to sea, into the sea wind its
    // own preset brings, with the pilot 10 m behind it.
    block& soaring = root.Add("string8", "startposition", "dynamic soaring");
    soaring.Add("qzvector3d", "aircraft", block::Vector(60, -530, 0.2));
    soaring.Add("qzvector3d", "viewer", block::Vector(60, -520, 1.7));
    soaring.Add("float64", "angle", block::Number(90));
    soaring.Add("string8", "typeflag", "glider");
    soaring.Add("string8", "dynamic_soaring_wind", "strong sea wind");
    AddCoastStart(root);

    // A glider thrown from the plain beside the runway's near end, its pilot behind it; a helicopter on the pilots'
    // side further down, nose towards the runway (+x).
    block& glider = root.Add("string8", "startposition", "glider");
    glider.Add("qzvector3d", "aircraft", block::Vector(30, 60, 0.2));
    glider.Add("qzvector3d", "viewer", block::Vector(20, 75, 1.7));
    glider.Add("float64", "angle", block::Number(90));
    glider.Add("string8", "typeflag", "glider");
    AddHeliStart(root, block::Vector(-25, -80, 0.2), block::Vector(-40, -80, 1.7), 0, -1);

    root.Add("float64", "default_time", block::Number(0.5));
    block& wind = root.Add("string8", "wind_preset", "calm");
    wind.Add("float64", "wind_direction", block::Number(0));
    wind.Add("float64", "wind_speed", block::Number(1));
    wind.Add("float64", "wind_turbulence", block::Number(0.1));
    wind.Add("float64", "wind_variation", block::Number(0.1));
    wind.Add("float64", "wind_thermals", block::Number(0.2));
    wind.Add("float64", "wind_thermal_max_height", block::Number(1000));
    // From the sea (-y) onto the land, strong enough for the shear a glider soars on; no thermals over the water.
    block& seaWind = root.Add("string8", "wind_preset", "strong sea wind");
    seaWind.Add("float64", "wind_direction", block::Number(180));
    seaWind.Add("float64", "wind_speed", block::Number(12));
    seaWind.Add("float64", "wind_turbulence", block::Number(0.3));
    seaWind.Add("float64", "wind_variation", block::Number(0.2));
    seaWind.Add("float64", "wind_thermals", block::Number(0));
    seaWind.Add("float64", "wind_thermal_max_height", block::Number(1000));

    std::string text = "// The sand field scenery, written by make_default_field; edit the tool, not this file.\n";
    root.Write(text);
    return text;
}

std::string qzdefaultfield::GetPlants()
{
    using block = qzchunktext_block;
    block root("file", "", "");
    block& plants = root.Add("plant_list", "", "").Add("list_plant", "plants", "");
    // A fixed sequence in place of randomness, so every run writes the same bytes.
    uint32_t seed = 20261216u;
    const auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24); // 0 to 1
    };
    const auto rounded = [](double value) { return std::round(value * 100.0) / 100.0; };
    int32_t index = 0;
    const auto add = [&](const char* type, double x, double y, double height)
    {
        block& plant = plants.Add("plant", "element", std::to_string(index++));
        plant.Add("string8", "type", type);
        plant.Add("vector3_float64", "position", block::Vector(rounded(x), rounded(y), 0));
        plant.Add("float32", "height", block::Number(rounded(height)));
        plant.Add("float32", "rotation", block::Number(rounded(next() * 6.28)));
    };
    // Rows along the ground's four edges, 20 m inside, a tree every 14 m a little off the line: oaks, every third
    // one a pine. The ground spans -1000 to 1000 m both ways.
    constexpr double kEdge = 980.0;
    constexpr double kSpacing = 14.0;
    const int32_t perRow = int32_t(2.0 * kEdge / kSpacing);
    for (int32_t side = 0; side < 4; ++side)
    {
        for (int32_t i = 0; i < perRow; ++i)
        {
            const double along = -kEdge + kSpacing * i;
            const double off = (next() - 0.5) * 4.0;
            const bool pine = (i + side) % 3 == 0;
            const double height = pine ? 13.0 + next() * 5.0 : 9.0 + next() * 4.0;
            // Each row starts at its own corner, so no two rows share one.
            const double x = side == 0 ? along : side == 1 ? kEdge + off : side == 2 ? -along : -kEdge + off;
            const double y = side == 0 ? -kEdge + off : side == 1 ? along : side == 2 ? kEdge + off : -along;
            add(pine ? "pine" : "oak", x, y, height);
        }
    }
    // The copse behind the airplane start's pilot, about 30 m across: oaks with a few pines, spread evenly on a
    // sunflower spiral.
    constexpr int32_t kCopse = 40;
    constexpr double kGoldenAngle = 2.399963229728653;
    const double copseX = kRunwayX - 190.0;
    const double copseY = kRunwayY + 70.0;
    for (int32_t i = 0; i < kCopse; ++i)
    {
        const double r = 15.0 * std::sqrt((i + 0.5) / kCopse);
        const double a = kGoldenAngle * i;
        const bool pine = i % 5 == 2;
        const double height = pine ? 12.0 + next() * 4.0 : 8.0 + next() * 5.0;
        add(pine ? "pine" : "oak", copseX + r * std::cos(a), copseY + r * std::sin(a), height);
    }
    // The plant list's reader takes no comment before the file's head.
    std::string text;
    root.Write(text);
    return text;
}

std::string qzdefaultfield::GetPhotoDefinition()
{
    using block = qzchunktext_block;
    const std::string folder = std::string(kPhotoName) + "/";
    block root("file", "", "");

    block& info = root.Add("string8", "scenery_info", "en");
    info.Add("string8", "info_displayname", "Photo field");
    info.Add("string8", "info_region", "Meadow");
    info.Add("string8", "info_description", "A meadow with one runway, seen in photographs from two places.");

    // The hidden ground and runway: collision and shadows only, the photographs show the field.
    block& hidden = root.Add("string8", "object_static", "virtual");
    hidden.Add("string8", "geometry", folder + "ground_gras");
    root.Add("string8", "object_static", "virtual").Add("string8", "geometry", folder + "runway_photo");

    // The runway runs along +x through the centre; both panoramas stand 20 m to its side, 135 m either way.
    block& airplane = root.Add("string8", "startposition", "airplane");
    airplane.Add("qzvector3d", "aircraft", block::Vector(-120, 0, 0.2));
    airplane.Add("qzvector3d", "viewer", block::Vector(-135, 20, 1.7));
    airplane.Add("float64", "angle", block::Number(0));
    airplane.Add("string8", "typeflag", "airplane");
    airplane.Add("string8", "runway", "main");

    // Seen from the first panorama as the airplane: a helicopter on the grass before it, nose towards the runway,
    // and a glider thrown from beyond the runway along it.
    AddHeliStart(root, block::Vector(-125, 10, 0.2), block::Vector(-135, 20, 1.7), 90, 0);
    block& glider = root.Add("string8", "startposition", "glider");
    glider.Add("qzvector3d", "aircraft", block::Vector(-110, -15, 0.2));
    glider.Add("qzvector3d", "viewer", block::Vector(-135, 20, 1.7));
    glider.Add("float64", "angle", block::Number(0));
    glider.Add("int32", "sphere", "0");
    glider.Add("string8", "typeflag", "glider");

    block& photos = root.Add("int32", "photoscene", "0");
    for (int32_t i = 0; i < kPhotoPanoramas; ++i)
    {
        const std::string eye = block::Vector(kPhotoEyes[i][0], kPhotoEyes[i][1], kPhotoEyes[i][2]);
        block& sphere = photos.Add("string8", "sphere", "");
        sphere.Add("string8", "textures", folder + GetPhotoPanoramaName(i));
        sphere.Add("int32", "tilex", block::Number(kPhotoTileX));
        sphere.Add("int32", "tiley", block::Number(kPhotoTileY));
        sphere.Add("qzvector3d", "viewposition", eye);
        sphere.Add("qzvector3d", "sphereposition", eye);
        sphere.Add("float64", "radius", block::Number(5000));
        sphere.Add("qzvector4f", "lightdirection", "0.3 -0.5 0.8 1");
    }

    root.Add("float64", "default_time", block::Number(0.5));
    block& wind = root.Add("string8", "wind_preset", "calm");
    wind.Add("float64", "wind_direction", block::Number(0));
    wind.Add("float64", "wind_speed", block::Number(1));
    wind.Add("float64", "wind_turbulence", block::Number(0.1));
    wind.Add("float64", "wind_variation", block::Number(0.1));
    wind.Add("float64", "wind_thermals", block::Number(0.2));
    wind.Add("float64", "wind_thermal_max_height", block::Number(1000));

    std::string text = "// The photo field scenery, written by make_default_field; edit the tool, not this file.\n";
    root.Write(text);
    return text;
}

std::string qzdefaultfield::GetPhotoPanoramaName(int32_t panorama)
{
    return panorama == 0 ? "pano_a" : "pano_b";
}

std::string qzdefaultfield::GetPhotoTilePicture(int32_t panorama, int32_t column, int32_t row)
{
    if (row == kPhotoRunwayRow)
    {
        const std::vector<int32_t> columns = PhotoRunwayColumns(panorama);
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
        {
            return "photo_runway_" + GetPhotoPanoramaName(panorama).substr(5) + std::to_string(column);
        }
        return kPhotoGroundPicture;
    }
    return row < kPhotoRunwayRow - 1 ? "photo_sky_high" : row < kPhotoRunwayRow ? "photo_sky_low" : "photo_ground_low";
}

bool qzdefaultfield::WritePhotoField(const std::string& recipeFolder, const std::string& folder, std::string& error)
{
    if (!WriteScenery(kPhotoName, GetPhotoDefinition(), kPhotoSurfaces, std::size(kPhotoSurfaces),
                      recipeFolder + "/photo_field.qzr", folder, error, AddPhotoRunwayImages))
    {
        return false;
    }
    // The recipe's tile pictures become every tile of both panoramas (name, column, row, "c"); then they go.
    const std::filesystem::path base = std::filesystem::path(folder) / kPhotoName;
    const char* kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::error_code failure;
    for (int32_t panorama = 0; panorama < kPhotoPanoramas; ++panorama)
    {
        for (int32_t column = 0; column < kPhotoTileX; ++column)
        {
            for (int32_t row = 0; row < kPhotoTileY; ++row)
            {
                const std::string tile = GetPhotoPanoramaName(panorama) + kDigits[column] + kDigits[row] + "c.ttx";
                const std::filesystem::path target = base / tile;
                const std::filesystem::path temporary = base / (tile + ".tmp");
                std::filesystem::copy_file(base / (GetPhotoTilePicture(panorama, column, row) + ".ttx"), temporary,
                                           std::filesystem::copy_options::overwrite_existing, failure);
                if (!failure)
                {
                    std::filesystem::rename(temporary, target, failure);
                }
                if (failure)
                {
                    error = "cannot write '" + target.string() + "': " + failure.message();
                    return false;
                }
            }
        }
    }
    for (int32_t panorama = 0; panorama < kPhotoPanoramas; ++panorama)
    {
        for (int32_t column = 0; column < kPhotoTileX; ++column)
        {
            for (int32_t row = 0; row < kPhotoTileY; ++row)
            {
                for (const char* extension : {".bmp", ".ttx"})
                {
                    std::filesystem::remove(base / (GetPhotoTilePicture(panorama, column, row) + extension), failure);
                }
            }
        }
    }
    return true;
}

bool qzdefaultfield::Write(const std::string& recipeFolder, const std::string& folder, std::string& error)
{
    if (!WriteScenery(kName, GetDefinition(), kSurfaces, std::size(kSurfaces), recipeFolder + "/default_field.qzr",
                      folder, error) ||
        !WriteScenery(kSandName, GetSandDefinition(), kSandSurfaces, std::size(kSandSurfaces),
                      recipeFolder + "/sand_field.qzr", folder, error))
    {
        return false;
    }
    const std::filesystem::path base(folder);
    if (!WritePondMeshes((base / kName).string(), error) || !WriteCoastMeshes((base / kSandName).string(), error))
    {
        return false;
    }
    if (!WritePhotoField(recipeFolder, folder, error))
    {
        return false;
    }
    // The previews beside the definitions (<scenery>.bmp) are drawn from the sceneries by make_previews.
    return WritePlants(GetPlants(), (std::filesystem::path(folder) / kName / "plants.tpl").string(), error);
}
