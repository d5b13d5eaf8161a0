#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "file/qzimage.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

// make_contest_objects <objects folder>
//
// Writes the models the contests load beside a course:
// - heli_precision/: the geometry "balls" (balls.qzb, balls.qzc) with two configurations, rope_red_ball.qzd
//   (the rope Rope1 holding the ball Ball1) and rope_blue_ball.qzd (Rope2, Ball2). The contest hangs the rope's
//   free end (Hook0) from a helicopter's skid hook; a ball touching the ground reports it through its telemetry;
// - flag/: the geometry "flagpole_mini" (flagpole_mini.qzb, .qzc) with the configurations flag_mini_contest (a
//   yellow flag, the start) and flag_mini_finish (a red one, the finish), fixed objects standing on their origin;
// - limbo/: the course mesh limbo_course.qzb (two poles, a ground frame, the helper box "helperbox" showing the
//   opening and the course's own drawing of the bar "limbo_stange", which the contest replaces by the bar model),
//   and the bar model limbo_bar (.qzb, .qzd, .qzc): a light bar "Bar" held on the two pins of the fixed "Pins" by
//   two joints that let go when it is lifted or struck;
// - balloon_pop/: the mesh "balloon" (balloon.qzb, .qzc) with the configurations balloon_red, balloon_yellow and
//   balloon_white: a 20 g skin with two collision spheres, the buoyancy "Lift" that carries its weight at factor 1
//   and the pop detector "Pop" that reports the first touch as a burst.
// Each colour is a small texture written beside its mesh. Built in memory from components created by type name and
// written only through the model's own writers, the mesh tool's and the image writer; the same run always writes the
// same bytes.
//
// Frame: x forward, y to the left, z up; a ball's origin at its centre, a flag's on the ground at the pole's foot.
// The limbo course is flown along y with its bar along x (the contest's heading frame); its origin lies on the ground
// at the middle of the opening, the bar model's at the middle of the bar. A balloon's origin is its centre.
namespace
{
// ---- Figures (every number the files carry comes from here) ----

// A light plastic ball of 8 cm, 50 g: dragged over grass it bounces little and the rope keeps it under the skid.
constexpr double kBallRadius = 0.04; // m
constexpr double kBallMass = 0.05;   // kg
// Its contact: 500 N/m sags 1 mm under its weight, critically damped for 50 g (2·sqrt(K·m) = 10 N·s/m).
constexpr double kBallSpring = 500.0;
constexpr double kBallDamping = 10.0;
constexpr double kBallFriction = 0.5;
// The rope: 0.8 m of 2 mm line in 8 elements, 5 g, from the hook to the top of the ball; the hook sits 0.18 m
// under the helicopter's centre of gravity, so the red ball drags with the model 0.9 m up.
constexpr int kRopeElements = 8;
constexpr double kRopeLength = 0.8; // m
constexpr double kRopeMass = 0.005; // kg
constexpr double kRopeRadius = 0.002;
constexpr double kRopeBreakingForce = 50.0; // N, ten times what a dragged ball pulls
constexpr int kBallSegments = 16;
constexpr int kBallRings = 8;
// Drawn thicker than it is, so that it shows at the pilot's distance.
constexpr double kDrawnRopeRadius = 0.004; // m
constexpr int kDrawnRopeSides = 5;
constexpr int kDrawnRopeSubSteps = 2;

// The flags: a pole of 1.2 m and 15 mm, a flag of 0.3 x 0.2 m at its top.
constexpr double kPoleHeight = 1.2; // m
constexpr double kPoleRadius = 0.0075;
constexpr double kFlagSize[2] = {0.3, 0.2}; // m, along x and z
constexpr double kFlagThickness = 0.004;    // m
constexpr double kPoleMass = 0.3;           // kg, a fixed object's mass only keeps its figures finite

// Texture colours, RGB.
struct swatch
{
    const char* file;
    unsigned char rgb[3];
};

constexpr swatch kRed = {"ball_red.bmp", {220, 30, 30}};
constexpr swatch kBlue = {"ball_blue.bmp", {30, 60, 220}};
constexpr swatch kRope = {"rope.bmp", {240, 240, 230}};
constexpr swatch kPole = {"pole.bmp", {235, 235, 235}};
constexpr swatch kYellow = {"flag_yellow.bmp", {250, 220, 20}};
constexpr swatch kFinishRed = {"flag_red.bmp", {230, 40, 40}};
constexpr int kSwatchSize = 4; // pixels, square

// ---- Writing ----

int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_contest_objects: %s\n", message.c_str());
    return 1;
}

std::string Number(double value)
{
    return qzmodelbuilder::Number(value);
}

std::string Vector(double x, double y, double z)
{
    return qzmodelbuilder::Vector(x, y, z);
}

// A solid colour, written beside the mesh through a temporary file.
bool WriteSwatch(const std::string& folder, const swatch& s, std::string& error)
{
    return qzmodelbuilder::WriteColourSwatch(folder + "/" + s.file, s.rgb, kSwatchSize, error);
}

qzmeshtool_primitive& Sphere(qzmeshtool_recipe& recipe, const char* name, const swatch& colour)
{
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    p.name = qzstring_u8::ConstructFromCString(name);
    p.kind = "sphere";
    p.radius = kBallRadius;
    p.segments = kBallSegments;
    p.rings = kBallRings;
    p.collision = 0;
    p.material = qzstring_u8::ConstructFromCString(name);
    qzmodelbuilder::Skin(p, colour.file);
    return p;
}

// Both balls in one mesh; each configuration draws its own.
qzmeshtool_recipe BallRecipe()
{
    qzmeshtool_recipe recipe;
    Sphere(recipe, "ball_red", kRed);
    Sphere(recipe, "ball_blue", kBlue);
    return recipe;
}

struct ball
{
    const char* configuration;
    const char* rope; // component names
    const char* body;
    const char* geometry;
    const char* display;
};

constexpr ball kRedBall = {"rope_red_ball", "Rope1", "Ball1", "ball_red", "Red ball on a rope"};
constexpr ball kBlueBall = {"rope_blue_ball", "Rope2", "Ball2", "ball_blue", "Blue ball on a rope"};

void BuildBall(qzmodelbuilder& b, const ball& c)
{
    // A solid sphere: 2/5 m r² about every axis.
    const double inertia = 0.4 * kBallMass * kBallRadius * kBallRadius;
    b.Begin("rigidbody", c.body);
    b.Set("Mass", kBallMass);
    b.Set("Inertia", qzmodelbuilder::List({inertia, 0.0, 0.0, 0.0, inertia, 0.0, 0.0, 0.0, inertia}));
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.End();
    b.Begin("collisionsphere", (std::string(c.body) + "Contact").c_str());
    b.Set("Body", c.body);
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.Set("Radius", kBallRadius);
    b.Set("K", kBallSpring);
    b.Set("D", kBallDamping);
    b.Set("DynamicFriction", kBallFriction);
    b.End();
    // The contact flag travels in the telemetry's messages.
    b.Begin("telemetry", "Telemetry");
    b.Set("Body", c.body);
    b.End();
    b.Begin("rope", c.rope);
    b.Set("NumElements", Number(kRopeElements));
    b.Set("TotalLength", kRopeLength);
    b.Set("TotalMass", kRopeMass);
    b.Set("Radius", kRopeRadius);
    b.Set("MaximumForce", kRopeBreakingForce);
    b.Set("MinimumLength", kRopeLength);
    b.Set("Body1", c.body);
    b.Set("FixedPoint1", Vector(0.0, 0.0, kBallRadius));
    // Raising the inner elements suits a long tow line lying on the ground; this one hangs free or lies straight,
    // and a lifted middle would spring back and throw the ball up past the rotor.
    b.Set("KeepRopeAboveGround", "false");
    b.End();
}

bool BallVisuals(qzmodelbuilder& b, const ball& c)
{
    return b.AddRigidNode((std::string(c.body) + "Node").c_str(), c.geometry, c.body) &&
           b.AddNode("ropegraphics", {{"Name", std::string(c.rope) + "Node"},
                                      {"TextureName", kRope.file},
                                      {"MaxRadius", Number(kRopeLength * 1.2)},
                                      {"NumElements", Number(kRopeElements)},
                                      {"PointsPerCircle", Number(kDrawnRopeSides + 1)},
                                      {"CentersID", std::string(c.rope) + ".Centers"},
                                      {"Radius", Number(kDrawnRopeRadius)},
                                      {"SubSteps", Number(kDrawnRopeSubSteps)},
                                      {"PulleyN", "-1"}});
}

qzmeshtool_recipe FlagRecipe()
{
    qzmeshtool_recipe recipe;
    qzmeshtool_primitive& pole = *recipe.geometries.EmplaceBack();
    pole.name = "pole";
    pole.kind = "cylinder";
    pole.radius = kPoleRadius;
    pole.height = kPoleHeight;
    pole.segments = 8;
    pole.collision = 0;
    pole.material = "pole";
    pole.matrix.m[14] = 0.5 * kPoleHeight;
    qzmodelbuilder::Skin(pole, kPole.file);
    for (const auto& [name, colour] : {std::pair{"flag_contest", kYellow}, std::pair{"flag_finish", kFinishRed}})
    {
        qzmeshtool_primitive& flag =
            qzmodelbuilder::Box(recipe, name, name, 0.5 * kFlagSize[0] + kPoleRadius, 0.0,
                                kPoleHeight - 0.5 * kFlagSize[1], kFlagSize[0], kFlagThickness, kFlagSize[1]);
        flag.collision = 0;
        qzmodelbuilder::Skin(flag, colour.file);
    }
    return recipe;
}

struct flag
{
    const char* configuration;
    const char* geometry;
    const char* display;
};

constexpr flag kContestFlag = {"flag_mini_contest", "flag_contest", "Start flag"};
constexpr flag kFinishFlag = {"flag_mini_finish", "flag_finish", "Finish flag"};

void FillInformation(modelinformation& info, const char* display, double mass)
{
    info.m_DisplayName = qzmodelbuilder::Text(display);
    info.m_Mass = mass;
    info.m_Airplane = false;
    info.m_Special = true;
    info.m_Gear = false;
}

// Saves the configuration as <folder>/<configuration>.qzd; the first of a geometry also leaves its
// <geometry>.qzb and .qzc, which the configurations share.
bool SaveConfiguration(qzmodelbuilder& b, const qzmeshtool_recipe& recipe, const std::string& folder,
                       const std::string& configuration, const std::string& geometry, bool first, std::string& error)
{
    if (!b.Save(folder + "/" + configuration, recipe, error))
    {
        return false;
    }
    std::error_code failure;
    for (const char* extension : {".qzb", ".qzc"})
    {
        const std::string written = folder + "/" + configuration + extension;
        if (first)
        {
            std::filesystem::rename(written, folder + "/" + geometry + extension, failure);
        }
        else
        {
            std::filesystem::remove(written, failure);
        }
        if (failure)
        {
            error = "cannot move '" + written + "': " + failure.message();
            return false;
        }
    }
    return true;
}

std::string MakeFolder(const std::string& objects, const char* name, std::string& error)
{
    const std::string folder = objects + "/" + name;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made)
    {
        error = "cannot make '" + folder + "': " + made.message();
        return std::string();
    }
    return folder;
}

// ---- Limbo course and bar ----

// Poles 10.5 m apart leave the 10 m opening clear; 3 m of pole serve bars up to 2.5 m.
constexpr double kLimboPoleX = 5.25;      // m, either side of the middle
constexpr double kLimboPoleRadius = 0.04; // m
constexpr double kLimboPoleHeight = 3.0;  // m
// The ground frame: a flat rectangle round the pole feet that marks the passage on the grass.
constexpr double kLimboFrameDepth = 1.2;    // m, along the flight path
constexpr double kLimboFrameWidth = 0.08;   // m, of each strip
constexpr double kLimboFrameHeight = 0.02;  // m
constexpr double kLimboNominalHeight = 2.0; // m, where the course file draws its bar and helper box
constexpr double kLimboOpening = 10.0;      // m, the helper box's width
constexpr double kLimboHelperDepth = 0.05;  // m
// The bar: a 40 mm foam tube of 10.2 m, 300 g, that shows from the pilot's place, ending 11 cm inside the poles'
// surfaces.
constexpr double kLimboBarLength = 10.2; // m
constexpr double kLimboBarRadius = 0.02; // m
constexpr double kLimboBarMass = 0.3;    // kg
// About its own axis the tube has 1e-4 kg m²: every touch of the ground would spin it up and it would tumble on over
// the grass. A rounded-up inertia keeps it calm.
constexpr double kLimboBarRollInertia = 0.02; // kg m²
// Its contact spheres: a row along its axis, 25 cm apart so that nothing that should knock it off passes between them,
// and at six stations one more either side across it, so that it comes to lie flat like a lath: a bar on its axis row
// alone would roll away on the ground for good, as a sphere meets no rolling resistance.
// 1500 N/m each stop the bar falling 2.5 m within 1.3 cm, damped to near critical.
constexpr int kLimboAxisSpheres = 41;
constexpr int kLimboSideStations = 6;
constexpr double kLimboSphereRadius = 0.03; // m
constexpr double kLimboSideOffset = 0.06;   // m, across the bar
constexpr double kLimboSphereSpring = 1500.0;
constexpr double kLimboSphereDamping = 5.0;
// Grass holds a fallen bar: sliding fast it meets 0.8 of the spring force, so a bar knocked off at 7 m/s stops
// within 1 s.
constexpr double kLimboSphereFriction = 8.0;
// None: the spheres' rolling drag acts at the contact point, where on a bar rolling over its spheres it drives the
// roll as much as it brakes the motion.
constexpr double kLimboSphereRolling = 0.0;
// The pins: 6 mm rods from the poles under the bar, 0.2 m in from its ends; each joint carries half the weight on a
// 300 N/m spring (5 mm of sag), damped near critical for its 150 g.
constexpr double kLimboPinX = 4.9;        // m, where the bar lies on a pin
constexpr double kLimboPinRadius = 0.006; // m
constexpr double kLimboPinSpring = 300.0;
constexpr double kLimboPinDamping = 10.0;
// A pin lets go of the bar at three times its share of the weight, and when the bar is lifted by its share: a
// gust leaves it, a touch of a model knocks it off.
constexpr double kLimboPinShare = 0.5 * kLimboBarMass * 9.81; // N
constexpr double kLimboPinForceMax = 3.0 * kLimboPinShare;    // N
constexpr double kLimboPinMass = 1.0;                         // kg, a fixed object's mass only keeps its figures finite

constexpr swatch kLimboPole = {"pole.bmp", {245, 130, 20}};
constexpr swatch kLimboFrame = {"frame.bmp", {240, 240, 240}};
constexpr swatch kLimboBar = {"bar.bmp", {230, 40, 40}};
constexpr swatch kLimboPin = {"pin.bmp", {120, 120, 120}};
constexpr swatch kLimboHelper = {"helper.bmp", {60, 220, 230}};

// A cylinder of the length along x, centred at (x, y, z).
qzmeshtool_primitive& Rod(qzmeshtool_recipe& recipe, const char* name, const swatch& colour, double x, double y,
                          double z, double length, double radius)
{
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    p.name = qzstring_u8::ConstructFromCString(name);
    p.kind = "cylinder";
    p.radius = radius;
    p.height = length;
    p.segments = 12;
    p.material = qzstring_u8::ConstructFromCString(colour.file);
    // The cylinder's own z turned onto x: columns (0, 0, -1), (0, 1, 0), (1, 0, 0).
    p.matrix.m[0] = 0.0;
    p.matrix.m[2] = -1.0;
    p.matrix.m[8] = 1.0;
    p.matrix.m[10] = 0.0;
    p.matrix.m[12] = x - 0.5 * length;
    p.matrix.m[13] = y;
    p.matrix.m[14] = z;
    qzmodelbuilder::Skin(p, colour.file);
    return p;
}

qzmeshtool_recipe LimboCourseRecipe()
{
    qzmeshtool_recipe recipe;
    for (const auto& [name, side] : {std::pair{"pole_left", -1.0}, std::pair{"pole_right", 1.0}})
    {
        qzmeshtool_primitive& pole = *recipe.geometries.EmplaceBack();
        pole.name = qzstring_u8::ConstructFromCString(name);
        pole.kind = "cylinder";
        pole.radius = kLimboPoleRadius;
        pole.height = kLimboPoleHeight;
        pole.segments = 12;
        pole.material = "pole";
        pole.matrix.m[12] = side * kLimboPoleX;
        qzmodelbuilder::Skin(pole, kLimboPole.file);
    }
    const double z = 0.5 * kLimboFrameHeight;
    const double y = 0.5 * (kLimboFrameDepth - kLimboFrameWidth);
    const double across = 2.0 * kLimboPoleX + kLimboFrameWidth;
    qzmodelbuilder::Skin(
        qzmodelbuilder::Box(recipe, "frame_front", "frame", 0.0, -y, z, across, kLimboFrameWidth, kLimboFrameHeight),
        kLimboFrame.file);
    qzmodelbuilder::Box(recipe, "frame_back", "frame", 0.0, y, z, across, kLimboFrameWidth, kLimboFrameHeight);
    qzmodelbuilder::Box(recipe, "frame_left", "frame", -kLimboPoleX, 0.0, z, kLimboFrameWidth, kLimboFrameDepth,
                        kLimboFrameHeight);
    qzmodelbuilder::Box(recipe, "frame_right", "frame", kLimboPoleX, 0.0, z, kLimboFrameWidth, kLimboFrameDepth,
                        kLimboFrameHeight);
    Rod(recipe, "limbo_stange", kLimboBar, 0.0, 0.0, kLimboNominalHeight, kLimboBarLength, kLimboBarRadius).collision =
        0;
    qzmeshtool_primitive& helper =
        qzmodelbuilder::Box(recipe, "helperbox", "helper", 0.0, 0.0, 0.5 * kLimboNominalHeight, kLimboOpening,
                            kLimboHelperDepth, kLimboNominalHeight);
    helper.collision = 0;
    qzmodelbuilder::Skin(helper, kLimboHelper.file);
    return recipe;
}

qzmeshtool_recipe LimboBarRecipe()
{
    qzmeshtool_recipe recipe;
    Rod(recipe, "bar", kLimboBar, 0.0, 0.0, 0.0, kLimboBarLength, kLimboBarRadius).collision = 0;
    // Each pin from the pole's surface to 5 cm inside the point it carries, its top touching the bar.
    const double outer = kLimboPoleX - kLimboPoleRadius;
    const double inner = kLimboPinX - 0.05;
    const double z = -(kLimboBarRadius + kLimboPinRadius);
    for (const auto& [name, side] : {std::pair{"pin_left", -1.0}, std::pair{"pin_right", 1.0}})
    {
        qzmeshtool_primitive& pin =
            Rod(recipe, name, kLimboPin, side * 0.5 * (outer + inner), 0.0, z, outer - inner, kLimboPinRadius);
        pin.collision = 0;
        if (side > 0.0)
        {
            pin.texture_list.Clear();
        }
    }
    return recipe;
}

void BuildLimboBar(qzmodelbuilder& b)
{
    b.Begin("fixedbody", "Pins");
    b.Set("Mass", kLimboPinMass);
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.Set("InertiaLength", Vector(2.0 * kLimboPoleX, 0.1, 0.1));
    b.End();
    // A rod about its middle: m L² / 12 across it.
    const double across = kLimboBarMass * kLimboBarLength * kLimboBarLength / 12.0;
    b.Begin("rigidbody", "Bar");
    b.Set("Mass", kLimboBarMass);
    b.Set("Inertia", qzmodelbuilder::List({kLimboBarRollInertia, 0.0, 0.0, 0.0, across, 0.0, 0.0, 0.0, across}));
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.End();
    const double reach = 0.5 * kLimboBarLength - kLimboSphereRadius; // m, the outermost centres
    int count = 0;
    const auto sphere = [&](double x, double y, double z)
    {
        b.Begin("collisionsphere", ("BarContact" + std::to_string(++count)).c_str());
        b.Set("Body", "Bar");
        b.Set("R0", Vector(x, y, z));
        b.Set("Radius", kLimboSphereRadius);
        b.Set("K", kLimboSphereSpring);
        b.Set("D", kLimboSphereDamping);
        b.Set("DynamicFriction", kLimboSphereFriction);
        b.Set("RollingFriction", kLimboSphereRolling);
        b.End();
    };
    for (int i = 0; i < kLimboAxisSpheres; ++i)
    {
        sphere((2.0 * i / (kLimboAxisSpheres - 1) - 1.0) * reach, 0.0, 0.0);
    }
    for (int i = 0; i < kLimboSideStations; ++i)
    {
        const double x = (2.0 * i / (kLimboSideStations - 1) - 1.0) * reach;
        sphere(x, -kLimboSideOffset, 0.0);
        sphere(x, kLimboSideOffset, 0.0);
    }
    // The joint's z points down from the pin, so that lifting the bar pulls along it.
    for (const auto& [name, side] : {std::pair{"PinLeft", -1.0}, std::pair{"PinRight", 1.0}})
    {
        b.Begin("jointlinear", name);
        b.Set("Body0", "Pins");
        b.Set("Body1", "Bar");
        b.Set("R0", Vector(side * kLimboPinX, 0.0, 0.0));
        b.Set("X0", Vector(1.0, 0.0, 0.0));
        b.Set("Y0", Vector(0.0, -1.0, 0.0));
        b.Set("Z0", Vector(0.0, 0.0, -1.0));
        for (const char* k : {"Kfx", "Kfy", "Kfz"})
        {
            b.Set(k, kLimboPinSpring);
        }
        for (const char* d : {"Dfx", "Dfy", "Dfz"})
        {
            b.Set(d, kLimboPinDamping);
        }
        b.Set("ForceMax", kLimboPinForceMax);
        b.Set("FreeDirection", Vector(0.0, 0.0, kLimboPinShare));
        b.End();
    }
    // The bar's position travels in the telemetry's messages: the contest sees it fall.
    b.Begin("telemetry", "Telemetry");
    b.Set("Body", "Bar");
    b.End();
}

int MakeLimbo(const std::string& objects)
{
    std::string error;
    const std::string limbo = MakeFolder(objects, "limbo", error);
    if (limbo.empty())
    {
        return Fail(error);
    }
    qzxglscene course;
    if (!LimboCourseRecipe().Build(course, error) ||
        !qzmeshtool_WriteScene(course, limbo + "/limbo_course.qzb", true, error))
    {
        return Fail(error);
    }
    qzmodel model;
    model.SetModelID(0);
    qzmodelbuilder b(model, "make_contest_objects");
    BuildLimboBar(b);
    b.Finish();
    FillInformation(model.GetInformation(), "Limbo bar", kLimboBarMass);
    if (!b.AddRigidNode("BarNode", "bar", "Bar") || !b.AddRigidNode("PinsNode", "pin_left pin_right", "Pins") ||
        b.Failed())
    {
        return Fail("the model 'limbo_bar' could not be built");
    }
    if (!b.Save(limbo + "/limbo_bar", LimboBarRecipe(), error))
    {
        return Fail(error);
    }
    for (const swatch* s : {&kLimboPole, &kLimboFrame, &kLimboBar, &kLimboPin, &kLimboHelper})
    {
        if (!WriteSwatch(limbo, *s, error))
        {
            return Fail(error);
        }
    }
    return 0;
}

// ---- Balloons ----

// A party balloon of 40 cm, 20 g with its air, in three colours that a camera tells apart from grass and sky.
constexpr double kBalloonRadius = 0.2; // m
constexpr double kBalloonMass = 0.02;  // kg
constexpr double kKnotRadius = 0.03;   // m
constexpr double kKnotHeight = 0.05;   // m, the knot's cone under the skin
// A thin shell: 2/3 m r² about every axis.
constexpr double kBalloonInertia = 2.0 / 3.0 * kBalloonMass * kBalloonRadius * kBalloonRadius;
// Its contacts: 20 N/m sags 1 cm under its weight; it bursts at the first touch anyway.
constexpr double kBalloonSpring = 20.0;
constexpr double kBalloonDamping = 0.5;

constexpr swatch kBalloonRed = {"balloon_red.bmp", {225, 25, 30}};
constexpr swatch kBalloonYellow = {"balloon_yellow.bmp", {250, 215, 0}};
constexpr swatch kBalloonWhite = {"balloon_white.bmp", {250, 250, 250}};

struct balloon
{
    const char* configuration;
    const char* geometry;
    const swatch* colour;
    const char* display;
};

constexpr balloon kBalloons[] = {
    {"balloon_red", "skin_red", &kBalloonRed, "Red balloon"},
    {"balloon_yellow", "skin_yellow", &kBalloonYellow, "Yellow balloon"},
    {"balloon_white", "skin_white", &kBalloonWhite, "White balloon"},
};

// The three skins share one mesh; each configuration draws its own with its knot.
qzmeshtool_recipe BalloonRecipe()
{
    qzmeshtool_recipe recipe;
    for (const balloon& c : kBalloons)
    {
        qzmeshtool_primitive& skin = *recipe.geometries.EmplaceBack();
        skin.name = qzstring_u8::ConstructFromCString(c.geometry);
        skin.kind = "sphere";
        skin.radius = kBalloonRadius;
        skin.segments = 16;
        skin.rings = 10;
        skin.collision = 0;
        skin.material = qzstring_u8::ConstructFromCString(c.geometry);
        qzmodelbuilder::Skin(skin, c.colour->file);
        qzmeshtool_primitive& knot = *recipe.geometries.EmplaceBack();
        const std::string knotName = std::string("knot") + (c.geometry + 4);
        knot.name = qzstring_u8::ConstructFromChars(knotName.size(), knotName.c_str());
        knot.kind = "cone";
        knot.radius = kKnotRadius;
        knot.height = kKnotHeight;
        knot.segments = 8;
        knot.collision = 0;
        knot.material = skin.material;
        // Its tip 1 cm inside the skin, its base hanging below.
        knot.matrix.m[14] = -kBalloonRadius - kKnotHeight + 0.01;
    }
    return recipe;
}

void BuildBalloon(qzmodelbuilder& b)
{
    b.Begin("rigidbody", "Skin");
    b.Set("Mass", kBalloonMass);
    b.Set("Inertia",
          qzmodelbuilder::List({kBalloonInertia, 0.0, 0.0, 0.0, kBalloonInertia, 0.0, 0.0, 0.0, kBalloonInertia}));
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.End();
    const std::pair<const char*, std::pair<double, double>> spheres[] = {
        {"Top", {0.0, kBalloonRadius}},
        {"Knot", {-(kBalloonRadius + 0.5 * kKnotHeight), kKnotRadius}},
    };
    for (const auto& [name, shape] : spheres)
    {
        b.Begin("collisionsphere", name);
        b.Set("Body", "Skin");
        b.Set("R0", Vector(0.0, 0.0, shape.first));
        b.Set("Radius", shape.second);
        b.Set("K", kBalloonSpring);
        b.Set("D", kBalloonDamping);
        b.End();
    }
    // At its centre of mass, so that the lift turns nothing.
    b.Begin("buoyancy", "Lift");
    b.Set("Body", "Skin");
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.Set("MassEquivalent", kBalloonMass);
    b.End();
    b.Begin("popdetector", "Pop");
    b.Set("Body", "Skin");
    b.Set("CollisionSpheres", "Top Knot");
    b.End();
    // The position and the burst travel in the model's messages.
    b.Begin("telemetry", "Telemetry");
    b.Set("Body", "Skin");
    b.End();
}

int MakeBalloons(const std::string& objects)
{
    std::string error;
    const std::string folder = MakeFolder(objects, "balloon_pop", error);
    if (folder.empty())
    {
        return Fail(error);
    }
    for (const balloon& c : kBalloons)
    {
        qzmodel model;
        model.SetModelID(0);
        qzmodelbuilder b(model, "make_contest_objects");
        BuildBalloon(b);
        b.Finish();
        FillInformation(model.GetInformation(), c.display, kBalloonMass);
        const std::string geometries = std::string(c.geometry) + " knot" + (c.geometry + 4);
        if (!b.AddRigidNode("SkinNode", geometries.c_str(), "Skin") || b.Failed())
        {
            return Fail(std::string("the model '") + c.configuration + "' could not be built");
        }
        if (!SaveConfiguration(b, BalloonRecipe(), folder, c.configuration, "balloon", &c == &kBalloons[0], error))
        {
            return Fail(error);
        }
        if (!WriteSwatch(folder, *c.colour, error))
        {
            return Fail(error);
        }
    }
    return 0;
}

int Run(const std::string& objects)
{
    std::string error;
    const std::string balls = MakeFolder(objects, "heli_precision", error);
    if (balls.empty())
    {
        return Fail(error);
    }
    for (const ball* c : {&kRedBall, &kBlueBall})
    {
        qzmodel model;
        model.SetModelID(0);
        qzmodelbuilder b(model, "make_contest_objects");
        BuildBall(b, *c);
        b.Finish();
        FillInformation(model.GetInformation(), c->display, kBallMass + kRopeMass);
        if (!BallVisuals(b, *c) || b.Failed())
        {
            return Fail(std::string("the model '") + c->configuration + "' could not be built");
        }
        if (!SaveConfiguration(b, BallRecipe(), balls, c->configuration, "balls", c == &kRedBall, error))
        {
            return Fail(error);
        }
    }
    for (const swatch* s : {&kRed, &kBlue, &kRope})
    {
        if (!WriteSwatch(balls, *s, error))
        {
            return Fail(error);
        }
    }

    const std::string flags = MakeFolder(objects, "flag", error);
    if (flags.empty())
    {
        return Fail(error);
    }
    for (const flag* c : {&kContestFlag, &kFinishFlag})
    {
        qzmodel model;
        model.SetModelID(0);
        qzmodelbuilder b(model, "make_contest_objects");
        b.Begin("fixedbody", "Pole");
        b.Set("Mass", kPoleMass);
        b.Set("R0", Vector(0.0, 0.0, 0.0));
        b.Set("InertiaLength", Vector(kFlagSize[0], kFlagSize[0], kPoleHeight));
        b.End();
        b.Finish();
        FillInformation(model.GetInformation(), c->display, kPoleMass);
        const std::string geometries = std::string("pole ") + c->geometry;
        if (!b.AddRigidNode("PoleNode", geometries.c_str(), "Pole") || b.Failed())
        {
            return Fail(std::string("the model '") + c->configuration + "' could not be built");
        }
        if (!SaveConfiguration(b, FlagRecipe(), flags, c->configuration, "flagpole_mini", c == &kContestFlag, error))
        {
            return Fail(error);
        }
    }
    for (const swatch* s : {&kPole, &kYellow, &kFinishRed})
    {
        if (!WriteSwatch(flags, *s, error))
        {
            return Fail(error);
        }
    }
    const int limbo = MakeLimbo(objects);
    return limbo != 0 ? limbo : MakeBalloons(objects);
}
} // namespace

int main(int argc, char** argv)
{
    qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(9, "/dev/null"));
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
    if (argc == 2)
    {
        return Run(argv[1]);
    }
    std::fprintf(stderr, "usage: make_contest_objects <objects folder>\n");
    return 2;
}
