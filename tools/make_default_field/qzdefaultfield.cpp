#include "qzdefaultfield.h"

#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "qzchunktext_block.h"
#include "textool/qztextool_recipe.h"
#include "xgl/qzxglscene.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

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
// 3 cm above it so the two never fight for the same depth.
constexpr flat kSurfaces[] = {
    {"ground_gras", "ground_gras", 0.0, 0.0, 0.0, 2000.0, 2000.0, 16, 16, 16.0},
    {"runway_strip", "runway_asphalt", 120.0, -120.0, 0.03, 300.0, 20.0, 30, 2, 20.0},
};

bool WriteSurface(const flat& surface, const std::string& folder, std::string& error)
{
    qzmeshtool_recipe recipe;
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    p.name = qzstring_u8::ConstructFromCString(surface.name);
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
    root.Add("string8", "object_static", "").Add("string8", "geometry", folder + "ground_gras");
    root.Add("string8", "object_static", "static3d").Add("string8", "geometry", folder + "runway_strip");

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

    root.Add("float64", "default_time", block::Number(0.45));
    block& wind = root.Add("string8", "wind_preset", "light breeze");
    wind.Add("float64", "wind_direction", block::Number(250));
    wind.Add("float64", "wind_speed", block::Number(3));
    wind.Add("float64", "wind_turbulence", block::Number(0.2));
    wind.Add("float64", "wind_variation", block::Number(0.1));
    wind.Add("float64", "wind_thermals", block::Number(0.3));
    wind.Add("float64", "wind_thermal_max_height", block::Number(1200));

    std::string text = "// The default scenery, written by make_default_field; edit the tool, not this file.\n";
    root.Write(text);
    return text;
}

bool qzdefaultfield::Write(const std::string& recipePath, const std::string& folder, std::string& error)
{
    const std::filesystem::path base(folder);
    std::error_code failure;
    std::filesystem::create_directories(base / kName, failure);
    if (failure)
    {
        error = "cannot make '" + (base / kName).string() + "': " + failure.message();
        return false;
    }
    // Written beside the target and renamed, so a failed run leaves the previous file whole.
    const std::filesystem::path path = base / (std::string(kName) + ".tsc");
    const std::filesystem::path temporary = base / (std::string(kName) + ".tsc.tmp");
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << GetDefinition();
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
    for (const flat& surface : kSurfaces)
    {
        if (!WriteSurface(surface, (base / kName).string(), error))
        {
            return false;
        }
    }
    qztextool_recipe recipe;
    return recipe.Load(recipePath, error) && recipe.Generate((base / kName).string(), error);
}
