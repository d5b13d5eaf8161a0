#include "core/qzmemberbase.h"
#include "core/qzmodule.h"
#include "core/qzstring.h"
#include "core/qzstring_path.h"
#include "core/qzstring_u8.h"
#include "core/qzsysdebug.h"
#include "core/qztype.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "xgl/qzxglscene.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// make_launch_aids <output folder>
//
// Writes launcher.qzd, launcher.qzc and launcher.qzb: the pilot's hand of the hand-launch aid, a fixed body "Hand"
// drawn as a small block, and its hand-launch joint "HoldModelJoint" that holds a model by its launch hook and
// throws it. The model is built in memory from components created by type name with their properties set as text,
// as the definition reader sets them, and written only through the model's own writers and the mesh tool's; the
// same run always writes the same bytes.
//
// Frame: x forward (the throw), y to the left, z up, origin at the hand.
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

bool BuildComponents(qzmodel& model)
{
    const double zero[3] = {0.0, 0.0, 0.0};
    const std::pair<const char*, std::string> hand[] = {
        {"Name", "Hand"}, {"Mass", Number(kHandMass)}, {"R0", Vector(zero)}, {"InertiaLength", Vector(kHandSize)}};
    const std::pair<const char*, std::string> joint[] = {{"Name", "HoldModelJoint"},
                                                         {"Body0", "Hand"},
                                                         {"R0", Vector(kJointPoint)},
                                                         {"Kf", Number(kGripSpring)},
                                                         {"Df", Number(kGripDamping)},
                                                         {"Kt", Number(kTwistSpring)},
                                                         {"Dt", Number(kTwistDamping)},
                                                         {"MaxLaunchForce", Number(kMaxLaunchForce)},
                                                         {"LaunchDuration", Number(kLaunchDuration)}};
    return AddComponent(model, "fixedbody", hand, std::size(hand)) &&
           AddComponent(model, "jointhand", joint, std::size(joint));
}

bool BuildVisuals(qzmodel& model)
{
    constexpr const char kType[] = "rigidbodygraphics";
    const qztyped_pointer created = model.GetGraphicsRoot()->CreateByName(kType, std::strlen(kType));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "make_launch_aids: no visual node type '%s'\n", kType);
        return false;
    }
    model.SetCurrentGraphics(created);
    model.AppendGraphics(created);
    const std::pair<const char*, const char*> properties[] = {
        {"Name", "HandNode"}, {"GeometryList", "hand"}, {"PositionID", "Hand.R"}, {"OrientationID", "Hand.Q"}};
    for (const auto& [property, value] : properties)
    {
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
        {
            std::fprintf(stderr, "make_launch_aids: no visual node property '%s'\n", property);
            return false;
        }
        model.SetGraphicsProperty(created.object, *created.type, Text(property), Text(value));
    }
    model.SetCurrentGraphics(qztyped_pointer{});
    return true;
}

void BuildMesh(qzmeshtool_recipe& recipe)
{
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    p.name = "hand";
    p.kind = "box";
    p.material = "hand";
    p.size = {kHandSize[0], kHandSize[1], kHandSize[2]};
    // Behind and below the joint point, so the held model's hook sits on its front edge.
    p.matrix.m[12] = -0.5 * kHandSize[0];
    p.matrix.m[14] = -0.5 * kHandSize[2];
    p.collision = 0;
}

int Run(const std::string& folder)
{
    qzmodel model;
    model.SetModelID(0);
    if (!BuildComponents(model))
    {
        return Fail("the model could not be built");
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
    info.m_DisplayName = Text("Launcher");
    info.m_Mass = kHandMass;
    info.m_Airplane = false;
    info.m_Special = true;
    info.m_Gear = false;
    if (!BuildVisuals(model))
    {
        return Fail("the visual node could not be built");
    }
    qzmeshtool_recipe recipe;
    BuildMesh(recipe);
    qzxglscene scene;
    std::string error;
    if (!recipe.Build(scene, error))
    {
        return Fail(error);
    }
    const std::string base = folder + "/launcher";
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
    std::fprintf(stderr, "usage: make_launch_aids <output folder>\n");
    return 2;
}
