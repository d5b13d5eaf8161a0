#include "core/qzmodule.h"
#include "core/qzstring.h"
#include "core/qzsysdebug.h"
#include "file/qzimage.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"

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
//   yellow flag, the start) and flag_mini_finish (a red one, the finish), fixed objects standing on their origin.
// Each colour is a small texture written beside its mesh. Built in memory from components created by type name and
// written only through the model's own writers, the mesh tool's and the image writer; the same run always writes the
// same bytes.
//
// Frame: x forward, y to the left, z up; a ball's origin at its centre, a flag's on the ground at the pole's foot.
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
    qzimage image;
    image.width = kSwatchSize;
    image.height = kSwatchSize;
    image.components = 3;
    image.bits_per_component = 8;
    for (int i = 0; i < kSwatchSize * kSwatchSize; ++i)
    {
        for (const unsigned char c : s.rgb)
        {
            image.data.PushBack(c);
        }
    }
    const std::string path = folder + "/" + s.file;
    const std::string temporary = path + ".tmp.bmp";
    if (qzimage::SaveBmp(image, qzmodelbuilder::Text(temporary)) != 1)
    {
        error = "cannot write '" + temporary + "'";
        return false;
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure)
    {
        error = "cannot rename '" + temporary + "': " + failure.message();
        return false;
    }
    return true;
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
    return 0;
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
