#include "qzdefaultfield.h"

#include "qzchunktext_block.h"
#include "textool/qztextool_recipe.h"

#include <filesystem>
#include <fstream>
#include <system_error>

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

    // The runway runs along y; the pilot stands 15 m to its side.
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
    // TODO: the ground and runway meshes (ground_gras.qzb, runway_strip.qzb) join once the mesh tool's library
    // exists; until then the loader reports the two files as not found and loads the rest.
    qztextool_recipe recipe;
    return recipe.Load(recipePath, error) && recipe.Generate((base / kName).string(), error);
}
