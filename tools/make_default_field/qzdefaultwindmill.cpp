#include "qzdefaultwindmill.h"

#include "file/qzimage.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "qzchunktext_block.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// The tower: a square post of 0.8 m tapering to nothing more than a cap, drawn as one box, with a nacelle at the top
// that carries the rotor in front of it (+x).
constexpr double kTowerWidth = 0.8;    // m
constexpr double kTowerHeight = 10.0;  // m
constexpr double kNacelleLength = 1.6; // m, along x
constexpr double kNacelleWidth = 0.9;  // m
constexpr double kHubAhead = 1.0;      // m, the rotor's centre ahead of the tower's axis
constexpr double kTowerMass = 800.0;   // kg, a fixed object's mass only keeps its figures finite
constexpr double kArmLength = 4.0;     // m, from the hub's centre
constexpr double kArmWidth = 0.5;      // m
constexpr double kArmThickness = 0.12; // m, along the axis
constexpr double kHubSize = 0.5;       // m

struct windmill_swatch
{
    const char* file;
    unsigned char rgb[3];
};

constexpr windmill_swatch kTowerColour = {"windmill_tower.bmp", {200, 196, 186}};
constexpr windmill_swatch kArmColour = {"windmill_arm.bmp", {245, 245, 245}};
// The marked arm is dark, not coloured: the contests' checks look for red, blue and yellow in the follow view.
constexpr windmill_swatch kMarkColour = {"windmill_mark.bmp", {60, 60, 64}};
constexpr int kSwatchSide = 4; // pixels

bool WriteWindmillSwatch(const std::string& folder, const windmill_swatch& s, std::string& error)
{
    return qzmodelbuilder::WriteColourSwatch(folder + "/" + s.file, s.rgb, kSwatchSide, error);
}

// The tower in model coordinates (its foot at the origin); the rotor's parts about their hub at the origin, in the
// plane across the axis x, where the rotor's pose places them.
qzmeshtool_recipe WindmillRecipe()
{
    qzmeshtool_recipe recipe;
    qzmodelbuilder::Skin(qzmodelbuilder::Box(recipe, "tower", "tower", 0.0, 0.0, 0.5 * kTowerHeight, kTowerWidth,
                                             kTowerWidth, kTowerHeight),
                         kTowerColour.file);
    qzmodelbuilder::Box(recipe, "nacelle", "tower", 0.25 * kNacelleLength, 0.0,
                        kTowerHeight + 0.5 * kNacelleWidth - 0.2, kNacelleLength, kNacelleWidth, kNacelleWidth);
    qzmodelbuilder::Skin(qzmodelbuilder::Box(recipe, "hub", "arm", 0.0, 0.0, 0.0, kHubSize, kHubSize, kHubSize),
                         kArmColour.file);
    const double middle = 0.5 * kArmLength;
    qzmodelbuilder::Box(recipe, "arm_up", "arm", 0.0, 0.0, middle, kArmThickness, kArmWidth, kArmLength);
    qzmodelbuilder::Box(recipe, "arm_left", "arm", 0.0, middle, 0.0, kArmThickness, kArmLength, kArmWidth);
    qzmodelbuilder::Box(recipe, "arm_right", "arm", 0.0, -middle, 0.0, kArmThickness, kArmLength, kArmWidth);
    qzmodelbuilder::Skin(
        qzmodelbuilder::Box(recipe, "arm_down", "mark", 0.0, 0.0, -middle, kArmThickness, kArmWidth, kArmLength),
        kMarkColour.file);
    return recipe;
}
} // namespace

void qzdefaultwindmill::AddTo(qzchunktext_block& root)
{
    using block = qzchunktext_block;
    block& mill = root.Add("string8", "object_dynamic", "");
    mill.Add("string8", "name", kFolder);
    mill.Add("string8", "physicsname", kFolder);
    mill.Add("qzvector3d", "position", block::Vector(kX, kY, 0));
    mill.Add("qzvector3d", "xyz_angles", block::Vector(0, 0, kHeading));
}

bool qzdefaultwindmill::Write(const std::string& objectsFolder, std::string& error)
{
    const std::string folder = objectsFolder + "/" + kFolder;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made)
    {
        error = "cannot make '" + folder + "': " + made.message();
        return false;
    }
    qzmodel model;
    model.SetModelID(0);
    qzmodelbuilder b(model, "make_default_field");
    b.Begin("fixedbody", "Tower");
    b.Set("Mass", kTowerMass);
    b.Set("R0", qzmodelbuilder::Vector(0.0, 0.0, 0.0));
    b.Set("InertiaLength", qzmodelbuilder::Vector(kTowerWidth, kTowerWidth, kTowerHeight));
    b.End();
    b.Begin("windmill", kRotor);
    b.Set("Chassis", "Tower");
    b.Set("Axis", qzmodelbuilder::Vector(1.0, 0.0, 0.0));
    b.Set("Inertia1D", kInertia);
    b.Set("RelativePosition", qzmodelbuilder::Vector(kHubAhead, 0.0, kHubHeight));
    b.Set("Area", kArea);
    b.Set("DriveFactor", kDriveFactor);
    b.Set("DragFactor", kDragFactor);
    b.End();
    b.Finish();
    modelinformation& info = model.GetInformation();
    info.m_DisplayName = qzmodelbuilder::Text("Windmill");
    info.m_Mass = kTowerMass;
    info.m_Airplane = false;
    info.m_Special = true;
    info.m_Gear = false;
    if (!b.AddRigidNode("TowerNode", "tower nacelle", "Tower") ||
        !b.AddRigidNode("RotorNode", "hub arm_up arm_left arm_right arm_down", kRotor) || b.Failed())
    {
        error = "the windmill could not be built";
        return false;
    }
    if (!b.Save(folder + "/" + kFolder, WindmillRecipe(), error))
    {
        return false;
    }
    for (const windmill_swatch* s : {&kTowerColour, &kArmColour, &kMarkColour})
    {
        if (!WriteWindmillSwatch(folder, *s, error))
        {
            return false;
        }
    }
    return true;
}
