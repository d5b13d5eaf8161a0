#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzuniverse.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

// make_quad <output folder>
//
// Writes trainerquad.qzd, trainerquad.qzc and trainerquad.qzb: a 450-size quadcopter of 1.2 kg in the "x" layout,
// flown by a multicopter flight controller in self-levelling mode, with a rate mode and a return-home mode on two
// switches. One rigid body carries everything; four electric motors drive four propellers on their own shafts.
// The model is built in memory from components created by type name with their properties set as text, as the
// definition reader sets them, and written only through the model's own writers and the mesh tool's; the same run
// always writes the same bytes.
//
// Frame: x forward, y to the left, z up, origin at the centre of gravity.
namespace
{
constexpr double kPi = std::numbers::pi;

// ---- Figures (every number the files carry comes from here) ----

// Mass: a 450 mm glass-fibre frame with its arms and centre plates 0.30 kg, four 2212-size motors 4 × 0.055 kg,
// four 20 A speed controllers 4 × 0.025 kg, a 3-cell 2200 mAh pack 0.19 kg, four 10 × 4.5 inch propellers
// 4 × 0.012 kg, flight controller, receiver and wiring 0.08 kg, landing feet 0.06 kg and 0.20 kg of payload
// (a small camera and its mount): 1.2 kg, as one body.
constexpr double kMass = 1.2; // kg

// Arms: 450 mm from motor axis to motor axis across the diagonal, so each motor sits 0.225 m from the centre, at
// 45° between the x and y axes ("x" layout).
constexpr double kDiagonal = 0.45;                                // m
constexpr double kArm = 0.5 * kDiagonal;                          // m, centre to motor axis
constexpr double kMotorOffset = kArm * std::numbers::sqrt2 / 2.0; // m along x and along y
constexpr double kPropellerZ = 0.045;                             // m, propeller discs above the centre of gravity

// Inertia: each motor with its speed controller and propeller (0.09 kg) as a point mass at the motor, the rest
// (0.84 kg) as a box 0.15 × 0.15 × 0.06 m at the centre. Roll and pitch: 4 · 0.09 · 0.159² + 0.84 · (0.15² +
// 0.06²) / 12 = 0.0110 kg·m²; yaw: 4 · 0.09 · 0.225² + 0.84 · (0.15² + 0.15²) / 12 = 0.0214 kg·m².
constexpr double kMotorUnitMass = 0.09; // kg
constexpr double kCentreMass = kMass - 4.0 * kMotorUnitMass;
constexpr double kCentreSize = 0.15;   // m, square
constexpr double kCentreHeight = 0.06; // m
constexpr double kRollInertia =
    4.0 * kMotorUnitMass * kMotorOffset * kMotorOffset +
    kCentreMass * (kCentreSize * kCentreSize + kCentreHeight * kCentreHeight) / 12.0; // kg·m², also pitch
constexpr double kYawInertia =
    4.0 * kMotorUnitMass * kArm * kArm + kCentreMass * (2.0 * kCentreSize * kCentreSize) / 12.0; // kg·m²

// Power: 3-cell LiPo (3 × 3.7 V = 11.1 V, 2.2 Ah). Motors: 2212 outrunners of 920 rpm/V (96.3 rad/s per V),
// 0.09 Ω winding resistance, 0.4 A no-load current at 10 V, rotor bell 5e-6 kg·m², as their makers list them for
// 10 × 4.5 inch propellers on 3 cells.
constexpr int kCells = 3;
constexpr double kCellVoltage = 3.7;                        // V
constexpr double kCellCapacity = 2.2;                       // Ah
constexpr double kSpeedConstant = 920.0 * 2.0 * kPi / 60.0; // rad/s per V
constexpr double kWindingResistance = 0.09;                 // Ω
constexpr double kNoLoadCurrent = 0.4;                      // A
constexpr double kRotorInertia = 5e-6;                      // kg·m²

// Propellers: 10 × 4.5 inch two-blade (radius 0.127 m, pitch 0.1143 m), 12 g. The blades (9 g) taper from a wide
// root to a narrow tip: as two triangles from the hub to the tip, I = m·R²/6 = 0.009 · 0.127² / 6 = 2.4e-5 kg·m²,
// with the hub 2.5e-5 kg·m². Light propellers on strong motors spin up within about 25 ms, fast enough for the
// flight controller's attitude loop.
constexpr double kPropellerRadius = 0.127;   // m
constexpr double kPropellerPitch = 0.1143;   // m per revolution
constexpr double kPropellerInertia = 2.5e-5; // kg·m²

// Feet: four pads under the arms, 0.12 m below the centre of gravity, 0.015 m radius. Spring 2000 N/m a foot
// (static sag near 1.5 mm), damping 20 N·s/m (about half of critical for a quarter of the mass).
constexpr double kFootOffset = 0.10;  // m along x and along y
constexpr double kFootZ = -0.12;      // m, pad centres
constexpr double kFootRadius = 0.015; // m
constexpr double kFootSpring = 2000.0;
constexpr double kFootDamping = 20.0;
// The boxes as hulls, per touching corner. The legs' 16 corners spring softly where the pads give way: a flat
// impact above about 6 m/s presses them 0.1 m in and brings the centre plate down, a crash.
constexpr double kLegHullSpring = 300.0; // N/m
constexpr double kLegHullDamping = 5.0;  // N s/m
constexpr double kHullSpring = 10000.0;  // N/m
constexpr double kHullDamping = 80.0;    // N s/m

// Motors in the controller's "4x" order: 0 front left, 1 rear left, 2 rear right, 3 front right. Its yaw mix
// raises motors 0 and 2 to turn the craft to the right (clockwise seen from above): their propellers turn
// anticlockwise, so their drag turns the frame the other way; 1 and 3 turn clockwise.
struct motor_place
{
    double x;
    double y;
    bool anticlockwise; // seen from above, about +z
};

constexpr motor_place kMotors[] = {{kMotorOffset, kMotorOffset, true},
                                   {-kMotorOffset, kMotorOffset, false},
                                   {-kMotorOffset, -kMotorOffset, true},
                                   {kMotorOffset, -kMotorOffset, false}};

using B = qzmodelbuilder;

std::string Indexed(const char* name, int i)
{
    return std::string(name) + std::to_string(i);
}

void BuildComponents(qzmodelbuilder& b)
{
    b.Begin("rigidbody", "Frame");
    b.Set("Mass", kMass);
    b.Set("R0", B::Vector(0.0, 0.0, 0.0));
    b.Set("Inertia", B::List({kRollInertia, 0.0, 0.0, 0.0, kRollInertia, 0.0, 0.0, 0.0, kYawInertia}));
    b.End();

    // The hub: it reports the frame's pose to the scene and holds the noise table the controller's sensors read.
    b.Begin("telemetry", "Telemetry");
    b.Set("Body", "Frame");
    b.End();

    // Channels 1 to 4 the sticks, 5 the rate-mode switch (Normal / Acro), 6 the return-home switch.
    b.Begin("receiver", "Receiver");
    b.Set("ChannelInputNames", "Throttle Elevator Aileron Rudder Flight-Mode Retractable-Gear");
    b.End();

    b.Begin("multicopter", "Controller");
    b.Set("Body", "Frame");
    b.Set("Configuration", "4x");
    b.Set("InputThrottle", "Receiver.Channel1");
    b.Set("InputPitch", "Receiver.Channel2");
    b.Set("InputRoll", "Receiver.Channel3");
    b.Set("InputYaw", "Receiver.Channel4");
    b.Set("InputMode", "Receiver.Channel5");
    b.Set("InputHome", "Receiver.Channel6");
    b.End();

    b.Begin("battery", "Battery");
    b.Set("CellsSerial", kCells);
    b.Set("CellsParallel", 1.0);
    b.Set("CellVoltage", kCellVoltage);
    b.Set("CellCapacity", kCellCapacity);
    b.End();

    for (int i = 0; i < 4; ++i)
    {
        const std::string shaft = Indexed("Shaft", i);
        const std::string motor = Indexed("Motor", i);
        const std::string propeller = Indexed("Propeller", i);
        b.Begin("driveshaft", shaft.c_str());
        b.Set("Friction", 0.0);
        b.End();

        b.Begin("engineelectric", motor.c_str());
        b.Set("U0", kCells * kCellVoltage);
        b.Set("Ns", kSpeedConstant);
        b.Set("Ri", kWindingResistance);
        b.Set("I0", kNoLoadCurrent);
        b.Set("RotationInertia", kRotorInertia);
        b.Set("ThrottleControl", Indexed("Controller.Output", i));
        b.Set("RotationSpeed", shaft + ".GetRotationSpeed");
        b.Set("AddTorque", shaft + ".AddTorque");
        b.Set("AddInertia", shaft + ".AddInertia");
        b.End();

        // The blades turn from Y0 towards Z0, right-handed about X0, and lift along X0 for a positive Pitch. A
        // propeller turning anticlockwise seen from above points X0 up; one turning clockwise points it down, with
        // its pitch reversed (a left-hand propeller), so both lift upwards.
        const motor_place& place = kMotors[i];
        b.Begin("aeropropeller", propeller.c_str());
        b.Set("Body", "Frame");
        b.Set("R0", B::Vector(place.x, place.y, kPropellerZ));
        b.Set("X0", place.anticlockwise ? B::Vector(0.0, 0.0, 1.0) : B::Vector(0.0, 0.0, -1.0));
        b.Set("Y0", place.anticlockwise ? B::Vector(1.0, 0.0, 0.0) : B::Vector(0.0, 1.0, 0.0));
        b.Set("Z0", place.anticlockwise ? B::Vector(0.0, 1.0, 0.0) : B::Vector(1.0, 0.0, 0.0));
        b.Set("Radius", kPropellerRadius);
        b.Set("Pitch", place.anticlockwise ? kPropellerPitch : -kPropellerPitch);
        b.Set("Inertia", kPropellerInertia);
        b.Set("EngineRotationSpeed", shaft + ".GetRotationSpeed");
        b.Set("AddTorque", shaft + ".AddTorque");
        b.Set("AddInertia", shaft + ".AddInertia");
        b.End();
    }

    const double feet[][2] = {{kFootOffset, kFootOffset},
                              {-kFootOffset, kFootOffset},
                              {-kFootOffset, -kFootOffset},
                              {kFootOffset, -kFootOffset}};
    for (int i = 0; i < 4; ++i)
    {
        b.Begin("wheelhull", Indexed("Foot", i).c_str());
        b.Set("Body", "Frame");
        b.Set("R0", B::Vector(feet[i][0], feet[i][1], kFootZ));
        b.Set("Radius", kFootRadius);
        b.Set("K", kFootSpring);
        b.Set("D", kFootDamping);
        b.End();
        b.AddHull(Indexed("LegHull", i).c_str(), "Frame", Indexed("foot", i).c_str(), kLegHullSpring, kLegHullDamping,
                  false);
    }
    // The centre plate or an arm meeting the ground is a crash.
    b.AddHull("CentreHull", "Frame", "centre", kHullSpring, kHullDamping, true);
    b.AddHull("Arm0Hull", "Frame", "arm0", kHullSpring, kHullDamping, true);
    b.AddHull("Arm1Hull", "Frame", "arm1", kHullSpring, kHullDamping, true);
}

void FillInformation(modelinformation& info)
{
    info.m_DisplayName = B::Text("Trainer Quad");
    info.m_Mass = kMass;
    info.m_WingSpan = 2.0 * (kMotorOffset + kPropellerRadius);
    info.m_MinimumSpeed = 0.0;
    info.m_MaximumSpeed = 15.0;
    info.m_Airplane = false;
    info.m_Quadcopter = true;
    info.m_Gear = true;
    info.m_ContactPoints.Clear();
    const double feet[][2] = {{kFootOffset, kFootOffset},
                              {-kFootOffset, kFootOffset},
                              {-kFootOffset, -kFootOffset},
                              {kFootOffset, -kFootOffset}};
    for (const auto& foot : feet)
    {
        info.m_ContactPoints.PushBack(qzvector4d{foot[0], foot[1], kFootZ, kFootRadius});
    }
}

// The skin, made by the texture tool from tools/textool/recipes/skins.qzr into data/texture and named from the
// model's folder: a 128 x 128 atlas whose regions the table below names in texels from its top-left corner, as the
// recipe draws them.
constexpr const char* kSkinTexture = "../../texture/quad_skin";
constexpr double kAtlasSide = 128.0; // texels

using atlas_rect = qzmodelbuilder::atlas_rect;

// Carbon with an orange front: the centre plate's top (front at the right, an arrow pointing there), plain carbon,
// an arm's length (its outer end at the right, the front half orange), the propeller discs of the front and back
// motors, and swatches of orange, dark grey, motor grey and black.
constexpr atlas_rect kCentreTop{0, 0, 64, 64};
constexpr atlas_rect kCarbon{64, 0, 128, 32};
constexpr atlas_rect kArmFace{0, 64, 128, 72};
constexpr atlas_rect kArmFaceMirrored{128, 64, 0, 72};
constexpr atlas_rect kFrontDisc{64, 32, 96, 64};
constexpr atlas_rect kBackDisc{96, 32, 128, 64};
constexpr atlas_rect kOrange = atlas_rect::Swatch(0, 96);
constexpr atlas_rect kDark = atlas_rect::Swatch(1, 96);
constexpr atlas_rect kMotorGrey = atlas_rect::Swatch(2, 96);
constexpr atlas_rect kBlack = atlas_rect::Swatch(3, 96);

void Skin(qzmeshtool_primitive& p)
{
    qzmodelbuilder::Skin(p, kSkinTexture);
}

qzmeshtool_primitive& Primitive(qzmeshtool_recipe& recipe, const std::string& name, const char* kind,
                                const char* material, double x, double y, double z)
{
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    p.name = qzstring_u8::ConstructFromChars(name.size(), name.c_str());
    p.kind = qzstring_u8::ConstructFromCString(kind);
    p.material = qzstring_u8::ConstructFromChars(64, material);
    p.matrix.m[12] = x;
    p.matrix.m[13] = y;
    p.matrix.m[14] = z;
    return p;
}

void BuildMesh(qzmeshtool_recipe& recipe)
{
    qzmeshtool_primitive& centre = Primitive(recipe, "centre", "box", "frame", 0.0, 0.0, 0.0);
    centre.size = {kCentreSize, kCentreSize, kCentreHeight};
    Skin(centre);
    // Faces +x, -x, +y, -y, +z, -z: front, back, left, right, top, bottom.
    qzmodelbuilder::FaceRegions(centre, kAtlasSide, {kOrange, kCarbon, kCarbon, kCarbon, kCentreTop, kCarbon});
    // Two arms across the diagonals, turned ±45° about z.
    const double c = std::numbers::sqrt2 / 2.0;
    for (int i = 0; i < 2; ++i)
    {
        qzmeshtool_primitive& arm = Primitive(recipe, Indexed("arm", i), "box", "frame", 0.0, 0.0, 0.02);
        arm.size = {kDiagonal, 0.02, 0.015};
        const double s = i == 0 ? c : -c;
        arm.matrix.m[0] = c;
        arm.matrix.m[1] = s;
        arm.matrix.m[4] = -s;
        arm.matrix.m[5] = c;
        // Both arms point their +x end forwards; the faces whose u runs along -x take the arm mirrored.
        qzmodelbuilder::FaceRegions(arm, kAtlasSide,
                                    {kOrange, kDark, kArmFaceMirrored, kArmFace, kArmFace, kArmFaceMirrored});
    }
    for (int i = 0; i < 4; ++i)
    {
        const motor_place& place = kMotors[i];
        qzmeshtool_primitive& motor =
            Primitive(recipe, Indexed("motor", i), "cylinder", "motor", place.x, place.y, 0.5 * (0.02 + kPropellerZ));
        motor.radius = 0.014;
        motor.height = kPropellerZ - 0.02;
        motor.segments = 12;
        qzmodelbuilder::Region(motor, kAtlasSide, kMotorGrey);
        if (i == 0)
        {
            Skin(motor);
        }
        qzmeshtool_primitive& disc =
            Primitive(recipe, Indexed("propeller", i), "cylinder", "propeller", place.x, place.y, kPropellerZ);
        disc.radius = kPropellerRadius;
        disc.height = 0.004;
        disc.segments = 24;
        disc.collision = 0;
        qzmodelbuilder::Region(disc, kAtlasSide, place.x > 0.0 ? kFrontDisc : kBackDisc);
        if (i == 0)
        {
            Skin(disc);
        }
    }
    const double feet[][2] = {{kFootOffset, kFootOffset},
                              {-kFootOffset, kFootOffset},
                              {-kFootOffset, -kFootOffset},
                              {kFootOffset, -kFootOffset}};
    for (int i = 0; i < 4; ++i)
    {
        // A leg from the centre plate down to its pad.
        qzmeshtool_primitive& leg = Primitive(recipe, Indexed("foot", i), "box", "feet", feet[i][0], feet[i][1],
                                              0.5 * (kFootZ - 0.5 * kCentreHeight));
        leg.size = {0.012, 0.012, -kFootZ - 0.5 * kCentreHeight};
        qzmodelbuilder::Region(leg, kAtlasSide, kBlack);
        if (i == 0)
        {
            Skin(leg);
        }
    }
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_quad: %s\n", message.c_str());
    return 1;
}

int Run(const std::string& folder)
{
    qzmodel model;
    model.SetModelID(0);
    qzmodelbuilder b(model, "make_quad");
    BuildComponents(b);
    if (b.Failed())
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
    FillInformation(model.GetInformation());
    if (!b.AddRigidNode("Airframe", "centre arm0 arm1 motor0 motor1 motor2 motor3 foot0 foot1 foot2 foot3", "Frame") ||
        !b.AddRigidNode("Propellers", "propeller0 propeller1 propeller2 propeller3", "Frame"))
    {
        return Fail("the visual nodes could not be built");
    }

    qzmeshtool_recipe recipe;
    BuildMesh(recipe);
    modelinformation::SetDescription(model.GetInformation(),
                                     B::Text("A small quadcopter whose flight controller levels it by itself."));
    std::string error;
    if (!b.Save(folder + "/trainerquad", recipe, error))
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
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_quad <output folder>\n");
        return 2;
    }
    return Run(argv[1]);
}
