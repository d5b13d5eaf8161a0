#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qzimage.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// make_launch_aids <objects folder>
//
// Writes the auxiliary models of the launch aids, each as definition (.qzd), information (.qzc) and mesh (.qzb):
// - launcher/launcher: the pilot's hand of the hand-launch aid, a fixed body "Hand" drawn as a small block, and its
//   hand-launch joint "HoldModelJoint" that holds a model by its launch hook and throws it;
// - rope/rope: the tow rope "TheRope" that the tow aid hangs between two tow hooks;
// - winch/winch and winch_large/winch_large: a ground winch, the fixed body "TheWinch" with the winch rope
//   "TheWinchRope" on its drum, for light models and a stronger one for heavy models;
// - winch/pulley: the fixed body "ThePulley" that a winch rope may be led over.
// Each rope is drawn by a ropegraphics node from its centres message, with the texture rope.bmp written beside
// the model that holds it.
// The models are built in memory from components created by type name with their properties set as text, as the
// definition reader sets them, and written only through the model's own writers and the mesh tool's; the same
// run always writes the same bytes.
//
// Frame: x forward (the throw, the pull of the winch), y to the left, z up, origin at the hand or on the ground
// under the winch and the pulley.
namespace
{
// ---- Figures (every number the files carry comes from here) ----

// The hand never moves; its mass only keeps the body's figures finite.
constexpr double kHandMass = 1.0;                   // kg
constexpr double kHandSize[3] = {0.10, 0.08, 0.03}; // m, the block drawn for it

// The joint point: where the launch hook is held, at the hand.
constexpr double kJointPoint[3] = {0.0, 0.0, 0.0};

// The grip, for models of 0.5 to 3 kg. The hand must carry a glider's weight with little sag (1 kg: 0.5 mm) and,
// while the grip fades to e^-3 of its strength over the throw, still drag the model along at the launch's
// acceleration: 10 m/s in 0.3 s is 33 m/s², which a faded spring of 1000 N/m follows 33 mm behind for 1 kg.
// Critically damped for 1 kg (2·sqrt(K·m) = 283 N s/m). The torsion holds a model of 0.1 kg·m² about its hook at
// about 22 rad/s, near critical damping.
constexpr double kGripSpring = 20000.0;   // N/m
constexpr double kGripDamping = 300.0;    // N s/m
constexpr double kTwistSpring = 50.0;     // N m per unit of the axis cross products
constexpr double kTwistDamping = 4.0;     // N m s/rad
constexpr double kMaxLaunchForce = 100.0; // N, what a hand can give a model; kept for the definition
constexpr double kLaunchDuration = 0.3;   // s, from the start of the throw to the release

// The tow rope: 20 elements; the tow aid sets its length and Refresh chooses its strength by the lighter
// aircraft. The mesh holds a coil of rope that no node draws, so the file is never empty.
constexpr int kTowElements = 20;
constexpr double kTowLength = 50.0;                 // m
constexpr double kTowMass = 0.1;                    // kg
constexpr double kTowRadius = 0.002;                // m, a 4 mm line
constexpr double kCoilSize[3] = {0.20, 0.20, 0.05}; // m

// The winch: a heavy block on the ground, its drum 0.3 m up with its axis across the pull (body y). The line of
// light models: 200 m of thin line of 1 g/m that a 200 N pull stretches by 10 %, pulled in at most 25 N (two
// and a half times the weight of a 1 kg glider); the winch aid sets the top reeling speed from the aircraft's
// minimum speed. The winch slows down from 60° of line elevation and stops at 75°, before the line would pull the
// model down. The element on the pulley is the middle one, for start positions with a pulley.
struct winch_figures
{
    const char* name;
    double mass;          // kg, the block
    double size[3];       // m, the block drawn
    double lineLength;    // m
    double lineMass;      // kg
    double lineRadius;    // m
    double breakingForce; // N, the rope's MaximumForce
    double elongation;    // at the breaking force
    double pullLimit;     // N, MaxDragForce
    double drumRadius;    // m
    double drumWidth;     // m
    double minimumLength; // m, the winch switches off when the line is this short
    double dragDistance;  // m, ahead of the aircraft
};

constexpr winch_figures kWinch = {"winch", 50.0, {0.6, 0.5, 0.5}, 200.0, 0.2, 0.0008, 200.0, 0.1, 25.0, 0.1, 0.2,
                                  20.0,    200.0};
// For models of 5 to 25 kg: a thicker line, ten times the pull.
constexpr winch_figures kWinchLarge = {
    "winch_large", 200.0, {1.2, 1.0, 0.8}, 400.0, 1.6, 0.0015, 2000.0, 0.1, 250.0, 0.2, 0.4, 30.0, 400.0};
constexpr int kWinchElements = 20;
constexpr int kPulleyElement = 10;
constexpr double kDrumHeight = 0.3;                 // m, drum centre above the ground
constexpr double kSlowDownAngle = 60.0;             // deg
constexpr double kStopAngle = 75.0;                 // deg
constexpr double kPulleyPoint[3] = {0.0, 0.0, 0.3}; // m, top of the pulley, its body frame
constexpr double kPulleyMass = 20.0;                // kg
constexpr double kPulleySize[3] = {0.3, 0.3, 0.3};  // m

// The drawn ropes: a tube of five sides (six profile points with the seam) and four rings per element. Drawn
// thicker than the real lines, which would be far below a pixel wide at the distances a pilot sees them from.
constexpr double kDrawnRadius = 0.01; // m
constexpr int kDrawnSides = 5;
constexpr int kDrawnSubSteps = 4;
// The rope's texture: RGB, light and dark bands around the line (u runs along the whole rope, so only v varies).
constexpr const char kRopeTexture[] = "rope.bmp";
constexpr int kTextureSize = 16; // pixels, square
constexpr unsigned char kRopeLight[3] = {250, 140, 20};
constexpr unsigned char kRopeDark[3] = {200, 90, 10};
// The blocks' texture: the scene draws a patch only with a diffuse texture, so even a plain colour is one.
constexpr const char kBlockTexture[] = "block.bmp";
constexpr unsigned char kBlockColour[3] = {70, 75, 85}; // painted steel

// ---- Writing ----

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

std::string Vector(const double* v)
{
    return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
}

qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_launch_aids: %s\n", message.c_str());
    return 1;
}

// Creates a component by type name and sets its properties from text, as the definition reader does.
bool AddComponent(qzmodel& model, const char* typeName, const std::pair<const char*, std::string>* properties,
                  size_t count)
{
    const qztyped_pointer created = model.GetComponentRoot()->CreateByName(typeName, std::strlen(typeName));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "make_launch_aids: no component type '%s'\n", typeName);
        return false;
    }
    model.SetCurrentComponent(created);
    model.AppendComponent(created);
    for (size_t i = 0; i < count; ++i)
    {
        const char* property = properties[i].first;
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
        {
            std::fprintf(stderr, "make_launch_aids: no property '%s'\n", property);
            return false;
        }
        model.SetComponentProperty(created.object, *created.type, Text(property), Text(properties[i].second));
    }
    model.SetCurrentComponent(qztyped_pointer{});
    return true;
}

using property_list = std::vector<std::pair<const char*, std::string>>;

struct component
{
    const char* type;
    property_list properties;
};

// One block of the mesh, drawn for a body (or alone, for the rope's coil), resting on the origin's plane unless
// offset.
struct block
{
    const char* name;
    const double* size;
    double offset[3];
    const char* body; // the body whose messages move it; null: no visual node
};

// A rope's visual node; its culling sphere around the first point covers the whole rope stretched to breaking.
struct rope_visual
{
    const char* rope; // the rope component, whose centres it draws
    int elements;
    int pulley; // the pulley element, or -1
    double maxRadius;
};

struct aid
{
    std::string folder; // under the objects folder
    std::string file;   // base name of the three files
    const char* displayName;
    double mass; // kg, for the information file
    std::vector<component> components;
    std::vector<block> blocks;
    std::vector<rope_visual> ropes;
};

property_list Body(const char* name, double mass, const double* size)
{
    const double zero[3] = {0.0, 0.0, 0.0};
    return {{"Name", name}, {"Mass", Number(mass)}, {"R0", Vector(zero)}, {"InertiaLength", Vector(size)}};
}

aid Launcher()
{
    aid a{"launcher", "launcher", "Launcher", kHandMass, {}, {}, {}};
    a.components.push_back({"fixedbody", Body("Hand", kHandMass, kHandSize)});
    a.components.push_back({"jointhand",
                            {{"Name", "HoldModelJoint"},
                             {"Body0", "Hand"},
                             {"R0", Vector(kJointPoint)},
                             {"Kf", Number(kGripSpring)},
                             {"Df", Number(kGripDamping)},
                             {"Kt", Number(kTwistSpring)},
                             {"Dt", Number(kTwistDamping)},
                             {"MaxLaunchForce", Number(kMaxLaunchForce)},
                             {"LaunchDuration", Number(kLaunchDuration)}}});
    // Behind and below the joint point, so the held model's hook sits on its front edge.
    a.blocks.push_back({"hand", kHandSize, {-0.5 * kHandSize[0], 0.0, -0.5 * kHandSize[2]}, "Hand"});
    return a;
}

aid TowRope()
{
    aid a{"rope", "rope", "Tow rope", kTowMass, {}, {}, {}};
    a.components.push_back({"rope",
                            {{"Name", "TheRope"},
                             {"NumElements", std::to_string(kTowElements)},
                             {"TotalLength", Number(kTowLength)},
                             {"TotalMass", Number(kTowMass)},
                             {"Radius", Number(kTowRadius)},
                             {"MinimumLength", Number(kTowLength)}}});
    a.blocks.push_back({"coil", kCoilSize, {0.0, 0.0, 0.5 * kCoilSize[2]}, nullptr});
    // Its default Elongation: 10 % at the breaking force.
    a.ropes.push_back({"TheRope", kTowElements, -1, kTowLength * 1.1});
    return a;
}

aid Winch(const winch_figures& f)
{
    aid a{f.name, f.name, f.name == kWinch.name ? "Winch" : "Large winch", f.mass, {}, {}, {}};
    a.components.push_back({"fixedbody", Body("TheWinch", f.mass, f.size)});
    const double drum[3] = {0.0, 0.0, kDrumHeight};
    const double pulley[3] = {kPulleyPoint[0], kPulleyPoint[1], kPulleyPoint[2]};
    const double drag[3] = {f.dragDistance, 0.0, 0.0};
    a.components.push_back({"rope",
                            {{"Name", "TheWinchRope"},
                             {"NumElements", std::to_string(kWinchElements)},
                             {"TotalLength", Number(f.lineLength)},
                             {"TotalMass", Number(f.lineMass)},
                             {"Elongation", Number(f.elongation)},
                             {"Radius", Number(f.lineRadius)},
                             {"MaximumForce", Number(f.breakingForce)},
                             {"MinimumLength", Number(f.minimumLength)},
                             {"FixedPoint1", Vector(drum)},
                             {"Body1", "TheWinch"},
                             {"PulleyN", std::to_string(kPulleyElement)},
                             {"FixedPointPulley", Vector(pulley)},
                             {"MaxDragForce", Number(f.pullLimit)},
                             {"SlowDownAngle", Number(kSlowDownAngle)},
                             {"StopAngle", Number(kStopAngle)},
                             {"WinchWidth", Number(f.drumWidth)},
                             {"WinchRadius", Number(f.drumRadius)},
                             {"StandardDragDistance", Vector(drag)}}});
    a.blocks.push_back({"winch", f.size, {0.0, 0.0, 0.5 * f.size[2]}, "TheWinch"});
    a.ropes.push_back({"TheWinchRope", kWinchElements, kPulleyElement, f.lineLength * (1.0 + f.elongation)});
    return a;
}

aid Pulley()
{
    aid a{"winch", "pulley", "Pulley", kPulleyMass, {}, {}, {}};
    a.components.push_back({"fixedbody", Body("ThePulley", kPulleyMass, kPulleySize)});
    a.blocks.push_back({"pulley", kPulleySize, {0.0, 0.0, 0.5 * kPulleySize[2]}, "ThePulley"});
    return a;
}

// Creates a visual node by type name and sets its properties from text, as the definition reader does.
bool AddVisual(qzmodel& model, const char* type, const std::vector<std::pair<std::string, std::string>>& properties)
{
    const qztyped_pointer created = model.GetGraphicsRoot()->CreateByName(type, std::strlen(type));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "make_launch_aids: no visual node type '%s'\n", type);
        return false;
    }
    model.SetCurrentGraphics(created);
    model.AppendGraphics(created);
    for (const auto& [property, value] : properties)
    {
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property.c_str())) == nullptr)
        {
            std::fprintf(stderr, "make_launch_aids: no visual node property '%s'\n", property.c_str());
            return false;
        }
        model.SetGraphicsProperty(created.object, *created.type, Text(property), Text(value));
    }
    model.SetCurrentGraphics(qztyped_pointer{});
    return true;
}

bool BuildVisuals(qzmodel& model, const aid& a)
{
    for (const block& b : a.blocks)
    {
        if (b.body == nullptr)
        {
            continue;
        }
        const std::string body = b.body;
        if (!AddVisual(model, "rigidbodygraphics",
                       {{"Name", body + "Node"},
                        {"GeometryList", b.name},
                        {"PositionID", body + ".R"},
                        {"OrientationID", body + ".Q"}}))
        {
            return false;
        }
    }
    for (const rope_visual& r : a.ropes)
    {
        const std::string rope = r.rope;
        if (!AddVisual(model, "ropegraphics",
                       {{"Name", rope + "Node"},
                        {"TextureName", kRopeTexture},
                        {"MaxRadius", Number(r.maxRadius)},
                        {"NumElements", std::to_string(r.elements)},
                        {"PointsPerCircle", std::to_string(kDrawnSides + 1)},
                        {"CentersID", rope + ".Centers"},
                        {"Radius", Number(kDrawnRadius)},
                        {"SubSteps", std::to_string(kDrawnSubSteps)},
                        {"PulleyN", std::to_string(r.pulley)}}))
        {
            return false;
        }
    }
    return true;
}

// A texture of bands around the line, two rows each of the two colours in turn; written beside and renamed into
// place.
bool WriteBandTexture(const std::string& path, const unsigned char* first, const unsigned char* second)
{
    qzimage image;
    image.width = kTextureSize;
    image.height = kTextureSize;
    image.components = 3;
    image.bits_per_component = 8;
    for (int row = 0; row < kTextureSize; ++row)
    {
        const unsigned char* colour = (row / 2) % 2 == 0 ? first : second;
        for (int column = 0; column < kTextureSize; ++column)
        {
            for (int k = 0; k < 3; ++k)
            {
                image.data.PushBack(colour[k]);
            }
        }
    }
    const std::string temporary = path + ".tmp.bmp";
    if (qzimage::SaveBmp(image, Text(temporary)) != 1)
    {
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    return !renamed;
}

void BuildMesh(qzmeshtool_recipe& recipe, const aid& a)
{
    for (const block& b : a.blocks)
    {
        qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
        p.name = qzstring_u8::ConstructFromChars(256, b.name);
        p.kind = "box";
        p.material = qzstring_u8::ConstructFromChars(256, b.name);
        qz_qztexture_index_pair& diffuse = *p.texture_list.EmplaceBack();
        diffuse.SetChannel("diffuse");
        diffuse.SetName(Text(std::string(kBlockTexture)));
        p.size = {b.size[0], b.size[1], b.size[2]};
        p.matrix.m[12] = b.offset[0];
        p.matrix.m[13] = b.offset[1];
        p.matrix.m[14] = b.offset[2];
        p.collision = 0;
    }
}

int Write(const std::string& objects, const aid& a)
{
    qzmodel model;
    model.SetModelID(0);
    for (const component& c : a.components)
    {
        if (!AddComponent(model, c.type, c.properties.data(), c.properties.size()))
        {
            return Fail("the model '" + a.file + "' could not be built");
        }
    }
    for (const qzmodel_link& link : model.GetComponentLinks())
    {
        model.LinkComponentProperty(link);
    }
    for (qzuniverse* component : model.GetComponents())
    {
        component->SetAirData(model.GetAirData());
        component->Initialise();
    }
    model.CaptureInitialStates();
    modelinformation& info = model.GetInformation();
    info.m_DisplayName = Text(a.displayName);
    info.m_Mass = a.mass;
    info.m_Airplane = false;
    info.m_Special = true;
    info.m_Gear = false;
    if (!BuildVisuals(model, a))
    {
        return Fail("the visual nodes of '" + a.file + "' could not be built");
    }
    qzmeshtool_recipe recipe;
    BuildMesh(recipe, a);
    qzxglscene scene;
    std::string error;
    if (!recipe.Build(scene, error))
    {
        return Fail(error);
    }
    const std::string folder = objects + "/" + a.folder;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made)
    {
        return Fail("cannot make '" + folder + "': " + made.message());
    }
    const std::string base = folder + "/" + a.file;
    const std::string definition = base + ".qzd";
    const std::string information = base + ".qzc";
    if (!model.SaveDefinition(qzstring_path::ConstructFromChars(definition.size(), definition.c_str())))
    {
        return Fail("cannot write '" + definition + "'");
    }
    if (!model.SaveInformation(qzstring_path::ConstructFromChars(information.size(), information.c_str())))
    {
        return Fail("cannot write '" + information + "'");
    }
    if (!qzmeshtool_WriteScene(scene, base + ".qzb", true, error))
    {
        return Fail(error);
    }
    const std::string texture = folder + "/" + kRopeTexture;
    if (!a.ropes.empty() && !WriteBandTexture(texture, kRopeLight, kRopeDark))
    {
        return Fail("cannot write '" + texture + "'");
    }
    const std::string blockTexture = folder + "/" + kBlockTexture;
    if (!a.blocks.empty() && !WriteBandTexture(blockTexture, kBlockColour, kBlockColour))
    {
        return Fail("cannot write '" + blockTexture + "'");
    }
    return 0;
}

int Run(const std::string& objects)
{
    for (const aid& a : {Launcher(), TowRope(), Winch(kWinch), Winch(kWinchLarge), Pulley()})
    {
        if (const int failed = Write(objects, a))
        {
            return failed;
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
    std::fprintf(stderr, "usage: make_launch_aids <objects folder>\n");
    return 2;
}
