#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "modelbuilder/qzairplaneblocks.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/aero/airfoil_library.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

// make_jet <output folder> <folder holding airfoils.qzd>
//
// Writes jettrainer.qzd, jettrainer.qzc and jettrainer.qzb: a scale model (about 1:6) of a two-seat turbofan jet
// trainer, 1.6 m span and 8 kg, with a low tapered wing, a tricycle gear and one turbofan in its fuselage whose
// exhaust leaves at the tail. The model is built in memory from components created by type name with their
// properties set as text, as the definition reader sets them, and written only through the model's own writers
// and the mesh tool's; the same run always writes the same bytes.
//
// Frame: x forward, y to the left, z up, origin at the centre of gravity.
namespace
{
constexpr double kPi = std::numbers::pi;

// ---- Figures (every number the files carry comes from here) ----

// Mass ready to fly: airframe with its retract-free gear 4.6 kg, turbine with its pump, valves and starter 1.1 kg,
// 2 litres of kerosene 1.6 kg, servos, receiver and batteries 0.7 kg: 8.0 kg, as one body.
constexpr double kMass = 8.0; // kg

// Inertia from radii of gyration (I = m·k²): the mass sits in the fuselage, so roll k = 0.17 b = 0.28 m, pitch
// k = 0.26 L = 0.45 m (L = 1.75 m), yaw k = 0.52 m.
constexpr double kRollGyration = 0.28;  // m
constexpr double kPitchGyration = 0.45; // m
constexpr double kYawGyration = 0.52;   // m

// Wing: low wing, tapered from a 0.36 m root chord to a 0.22 m tip chord over 1.6 m of span (taper ratio
// λ = 0.61): S = 0.464 m², AR = 5.5. The leading edge sweeps back 0.06 m to the tip. Mean aerodynamic chord
// c̄ = 2/3·c_r·(1 + λ + λ²)/(1 + λ) = 0.296 m at 0.368 m out, its quarter chord at x = 0.029, ahead of the centre of
// gravity by 10 % of c̄. 3° dihedral per side, section SD7037; ailerons on the outer panels. The incidence of 0.5°
// (against the tail's 0°) trims the model with the elevator neutral at about 50 m/s, its cruise with the throttle
// stick three eighths up: at 1.5° it trimmed at 34 m/s and climbed steeply at any power above a quarter.
constexpr double kWingSpan = 1.6;                                        // m
constexpr double kRootChord = 0.36;                                      // m
constexpr double kTipChord = 0.22;                                       // m
constexpr double kWingArea = 0.5 * (kRootChord + kTipChord) * kWingSpan; // m²
constexpr double kRootLeadingEdgeX = 0.13;                               // m
constexpr double kTipLeadingEdgeX = 0.07;                                // m
constexpr double kWingZ = -0.06;                                         // m, root
constexpr double kDihedral = 3.0 * kPi / 180.0;                          // rad per side
constexpr double kWingIncidence = 0.5 * kPi / 180.0;                     // rad
constexpr double kAileronSpanStart = 0.40;                               // m from the centreline
constexpr double kControlChordFraction = 0.25;                           // ailerons, elevator, rudder

// Horizontal tail: span 0.60 m, chord 0.17 m (0.102 m², tail volume 0.62), quarter chord 0.80 m behind the CG;
// elevator over the whole span. Fin: 0.28 m high, chord 0.22 m (0.062 m², tail volume 0.069). Symmetric sections.
constexpr double kStabSpan = 0.60;  // m
constexpr double kStabChord = 0.17; // m
constexpr double kStabX = -0.80;    // m, quarter chord
constexpr double kStabZ = 0.03;     // m
constexpr double kFinHeight = 0.28; // m
constexpr double kFinChord = 0.22;  // m

// Fuselage: from the nose cone (x = 0.85) over the cockpit and the intakes to the jet pipe at the tail (x = -0.90).
constexpr double kFuselageStationX[] = {0.85, 0.55, 0.20, -0.40, -0.90};
constexpr double kFuselageWidth[] = {0.04, 0.14, 0.16, 0.13, 0.08};
constexpr double kFuselageHeight[] = {0.05, 0.17, 0.20, 0.15, 0.09};

// Polar estimate, referred to S. The wing and tail surfaces give their own section drag. Fuselage 0.010: 0.8 m² wetted,
// Cf 0.005 with a form factor 1.15. Fixed gear, intakes and interference 0.008 through a plain drag element under
// the fuselage. Span efficiency 0.85 (tapered wing).
constexpr double kFuselageDragCoefficient = 0.010;
constexpr double kFuselageBroadside = 1.0;
constexpr double kExtraDragCoefficient = 0.008;
constexpr double kExtraDragZ = -0.12; // m

// Control throws (rad of flap deflection per unit of stick): a fast model is flown with small throws.
constexpr double kAileronThrow = 0.18;
constexpr double kElevatorThrow = 0.22;
constexpr double kRudderThrow = 0.30;
constexpr double kServoSpeed = 20.0;

// Engine. Model turbines of this airframe's size class are listed by their makers at about 100 N of static thrust
// at sea level (JetCat's P100-RX, for one, at 100 N and 152,000 rpm); the turbofan's cycle is a full-size one, whose
// own static thrust at full throttle at sea level in the standard atmosphere is T_c = 19671.2857 N (its governor at
// 2000 rad/s, settled). The cycle's applied thrust is Thrust × MaximumThrust / 17500, so MaximumThrust =
// 17500 × 100 / T_c gives the model its published 100 N.
constexpr double kPublishedStaticThrust = 100.0;  // N
constexpr double kCycleStaticThrust = 19671.2857; // N, T_c
constexpr double kMaximumThrust = 17500.0 * kPublishedStaticThrust / kCycleStaticThrust;
// The exhaust leaves at the tail on the fuselage's axis through the centre of gravity: no pitching moment.
constexpr double kNozzleX = -0.90; // m

// The exhaust's puffs leave just behind the jet pipe's end along −x. Their exhaust speed, opacity and lifetime follow
// the throttle channel: a kerosene turbine's exhaust is all but clear, a faint haze at idle (ThrottleMin) and a
// thin one at full throttle. The smoke (an oil smoke system) adds a dense white trail while the pilot switches
// the "Smoke" function on.
constexpr double kExhaustX = kNozzleX - 0.02; // m
constexpr double kExhaustSpeed = 40.0;        // m/s
constexpr double kExhaustIdleShare = 0.15;    // throttle factor at idle
constexpr double kExhaustInterval = 0.05;     // s between trail puffs
constexpr double kExhaustRadius = 0.05;       // m, about the pipe's
constexpr double kExhaustDensity = 0.06;      // opacity share of the exhaust alone
constexpr double kSmokeDensity = 0.35;        // opacity share of the smoke, switched on
constexpr const char* kSmokeTextures[3] = {"texture/smoke_puff", "texture/smoke_puff2", "texture/smoke_puff3"};

// The turbine's sound: three layers made by tools/make_sounds at speeds of the high-pressure spool (rpm), blended by
// loudness curves of (rpm, loudness) points over the spool's speed; the top layer holds its loudness past the last
// speed any throttle reaches. The throttle lever's position (0..1) raises the whole from a fifth at idle.
constexpr double kTurbineLayerRpm[3] = {12000.0, 21000.0, 30000.0};
constexpr double kTurbineCurves[3][10] = {
    {0, 0, 4000, 0, 12000, 1, 21000, 0.5, 30000, 0},
    {0, 0, 12000, 0, 21000, 1, 30000, 0.5, 60000, 0},
    {0, 0, 21000, 0, 30000, 1, 60000, 1, 90000, 1},
};
constexpr double kTurbineLoudness = 1.0;

// The throttle servo maps the stick's −1..1 onto the engine's 0..1 (idle at the bottom).
constexpr double kThrottleOffset = 0.5;
constexpr double kThrottleGain = 0.5;

// Wheels: tricycle gear, 0.045 m radius. Spring 8000 N/m a wheel (static sag near 3 mm), damping 100 N·s/m.
constexpr double kWheelRadius = 0.045; // m
constexpr double kWheelSpring = 8000.0;
constexpr double kWheelDamping = 100.0;
constexpr double kNoseWheelX = 0.45;
constexpr double kMainWheelX = -0.10;
constexpr double kMainWheelY = 0.22;
constexpr double kWheelZ = -0.20; // m, wheel centres
// The airframe's boxes as hulls, per touching corner: stiff enough to stop the heavier model within the hull's reach.
constexpr double kHullSpring = 60000.0; // N/m
constexpr double kHullDamping = 450.0;  // N s/m

// The pilot's eye in the front seat, over the canopy's frame.
constexpr double kPilotEye[3] = {0.42, 0.0, 0.16}; // m

constexpr double kMinimumSpeed = 16.0; // m/s, near the stall at 8 kg
constexpr double kMaximumSpeed = 60.0; // m/s

using B = qzmodelbuilder;

std::string List(const double* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text.append(i == 0 ? "" : " ").append(B::Number(values[i]));
    }
    return text;
}

void BuildAirframe(qzmodelbuilder& b, const airfoil_library& library)
{
    qzairplaneblocks::AddAirframe(b, library, kMass, kRollGyration, kPitchGyration, kYawGyration,
                                  "Aileron Elevator Throttle Rudder Smoke");
    qzairplaneblocks::AddCockpit(b, kPilotEye[0], kPilotEye[1], kPilotEye[2]);
}

// Left aileron goes down for a right roll, the right one up; the elevator goes down for +1; the throttle servo moves
// the stick's range onto the engine's.
void BuildServos(qzmodelbuilder& b)
{
    const struct
    {
        const char* name;
        const char* channel;
        double offset;
        double gain;
    } servos[] = {{"AileronLeft", "Receiver.Channel1", 0.0, kAileronThrow},
                  {"AileronRight", "Receiver.Channel1", 0.0, -kAileronThrow},
                  {"Elevator", "Receiver.Channel2", 0.0, kElevatorThrow},
                  {"Rudder", "Receiver.Channel4", 0.0, -kRudderThrow},
                  {"ThrottleServo", "Receiver.Channel3", kThrottleOffset, kThrottleGain}};

    for (const auto& servo : servos)
    {
        qzairplaneblocks::AddServo(b, servo.name, servo.channel, kServoSpeed, servo.offset, servo.gain);
    }
}

void BuildSurfaces(qzmodelbuilder& b)
{
    // The wing's five stations from the right tip to the left one: tips, aileron roots, root.
    const double half = 0.5 * kWingSpan;
    const double rise = std::tan(kDihedral);
    auto leadingEdge = [half](double y)
    { return kRootLeadingEdgeX + (kTipLeadingEdgeX - kRootLeadingEdgeX) * y / half; };
    auto chord = [half](double y) { return kRootChord + (kTipChord - kRootChord) * y / half; };
    const double ys[] = {-half, -kAileronSpanStart, 0.0, kAileronSpanStart, half};
    std::vector<double> z, le, te, incidence;
    for (const double y : ys)
    {
        const double out = std::fabs(y);
        z.push_back(kWingZ + rise * out);
        le.push_back(leadingEdge(out));
        te.push_back(leadingEdge(out) - chord(out));
        incidence.push_back(kWingIncidence);
    }
    b.Begin("aerowing", "Wing");
    b.Set("Body", "Fuselage");
    b.Set("Span", kWingSpan);
    b.Set("Area", kWingArea);
    b.Set("AirfoilRoot", "SD7037 Re200k");
    b.Set("AirfoilTip", "SD7037 Re200k");
    b.Set("StationY", List(ys, 5));
    b.Set("StationZ", List(z.data(), 5));
    b.Set("StationLE", List(le.data(), 5));
    b.Set("StationTE", List(te.data(), 5));
    b.Set("StationIncidence", List(incidence.data(), 5));
    b.Set("StationFlap", B::List({2, 0, 0, 1, 0}));
    b.Set("StationFlapFraction", B::List({kControlChordFraction, 0.0, 0.0, kControlChordFraction, 0.0}));
    b.Set("Flap0Control", "AileronLeft.Output");
    b.Set("Flap1Control", "AileronRight.Output");
    b.End();

    qzairplaneblocks::tail_shape tail;
    tail.stabX = kStabX;
    tail.stabZ = kStabZ;
    tail.stabSpan = kStabSpan;
    tail.stabChord = kStabChord;
    tail.finHeight = kFinHeight;
    tail.finChord = kFinChord;
    tail.controlChordFraction = kControlChordFraction;
    qzairplaneblocks::AddTail(b, tail, nullptr);
}

void BuildDrag(qzmodelbuilder& b)
{
    b.Begin("aerofuselage", "FuselageDrag");
    b.Set("Body", "Fuselage");
    const double frontal = qzairplaneblocks::SetFuselageStations(b, kFuselageStationX, kFuselageWidth, kFuselageHeight,
                                                                 std::size(kFuselageStationX));
    b.Set("Cdx", kFuselageDragCoefficient * kWingArea / (2.0 * frontal));
    b.Set("Cdy", kFuselageBroadside);
    b.Set("Cdz", kFuselageBroadside);
    b.End();

    b.Begin("aerodrag", "GearDrag");
    b.Set("Body", "Fuselage");
    b.Set("R0", B::Vector(0.0, 0.0, kExtraDragZ));
    b.Set("Kd", kExtraDragCoefficient * kWingArea);
    b.End();
}

void BuildEngine(qzmodelbuilder& b)
{
    b.Begin("turbofan", "Turbine");
    b.Set("Body", "Fuselage");
    b.Set("ThrottleControl", "ThrottleServo.Output");
    b.Set("MaximumThrust", kMaximumThrust);
    b.Set("X0", B::Vector(1.0, 0.0, 0.0));
    b.Set("R0", B::Vector(kNozzleX, 0.0, 0.0));
    b.End();
}

void BuildExhaust(qzmodelbuilder& b)
{
    b.Begin("smoke", "Exhaust");
    b.Set("Body", "Fuselage");
    b.Set("ProductionPoint", B::Vector(kExhaustX, 0.0, 0.0));
    b.Set("ProductionVelocity", B::Vector(-kExhaustSpeed, 0.0, 0.0));
    b.Set("ProductionTemperature", 150.0);
    b.Set("ExhaustDensity", kExhaustDensity);
    b.Set("SmokeDensity", kSmokeDensity);
    b.Set("ProductionInterval", kExhaustInterval);
    b.Set("ProductionRadius", kExhaustRadius);
    b.Set("ProductionRange", 0.5);
    b.Set("RandomRange", 0.3);
    b.Set("Diffusion", 0.6);
    b.Set("Throttle", "Receiver.Channel3");
    b.Set("ThrottleMin", kExhaustIdleShare);
    b.Set("Input", "Receiver.Channel5");
    b.End();
}

// The engine sound reads the spool's speed (rad/s) and the throttle lever through two output blocks, which publish
// them as messages; it sounds from the fuselage, moving with it.
void BuildSoundSources(qzmodelbuilder& b)
{
    b.Begin("output", "SpoolSpeed");
    b.Set("Input", "Turbine.HighPressureRotationSpeed");
    b.End();
    b.Begin("output", "ThrottleLever");
    b.Set("Input", "ThrottleServo.Output");
    b.End();
}

bool AddEngineSound(qzmodelbuilder& b)
{
    std::string curves[3];
    for (int k = 0; k < 3; ++k)
    {
        curves[k] = List(kTurbineCurves[k], std::size(kTurbineCurves[k]));
    }
    return b.AddSound("soundengine", {{"Name", "EngineSound"},
                                      {"PositionID", "Fuselage.R"},
                                      {"VelocityID", "Fuselage.V"},
                                      {"RPMID", "SpoolSpeed.Output"},
                                      {"VolumeID", "ThrottleLever.Output"},
                                      {"Sound0", "turbine-low.wav"},
                                      {"Sound1", "turbine-mid.wav"},
                                      {"Sound2", "turbine-high.wav"},
                                      {"SoundVolumeFactor0", B::Number(kTurbineLoudness)},
                                      {"SoundVolumeFactor1", B::Number(kTurbineLoudness)},
                                      {"SoundVolumeFactor2", B::Number(kTurbineLoudness)},
                                      {"Sound0RPM", B::Number(kTurbineLayerRpm[0])},
                                      {"Sound1RPM", B::Number(kTurbineLayerRpm[1])},
                                      {"Sound2RPM", B::Number(kTurbineLayerRpm[2])},
                                      {"Volume0", curves[0]},
                                      {"Volume1", curves[1]},
                                      {"Volume2", curves[2]}});
}

// The exhaust's trail as particles of the three puff textures, in the six messages of the emitter.
bool AddExhaustNode(qzmodelbuilder& b)
{
    return b.AddNode("smokegraphics", {{"Name", "ExhaustSmoke"},
                                       {"TextureName", kSmokeTextures[0]},
                                       {"TextureName1", kSmokeTextures[1]},
                                       {"TextureName2", kSmokeTextures[2]},
                                       {"PositionsID", "Exhaust.Positions"},
                                       {"AnglesID", "Exhaust.Angles"},
                                       {"DensitiesID", "Exhaust.Densities"},
                                       {"RadiiID", "Exhaust.Radii"},
                                       {"OpacitiesID", "Exhaust.Opacities"},
                                       {"InterpolationsID", "Exhaust.Interpolations"},
                                       {"Color", "0.85 0.85 0.85 1"}});
}

struct wheel_place
{
    const char* name;
    const char* geometry;
    double x;
    double y;
};

constexpr wheel_place kWheels[] = {{"NoseWheel", "nosewheel", kNoseWheelX, 0.0},
                                   {"LeftWheel", "leftwheel", kMainWheelX, kMainWheelY},
                                   {"RightWheel", "rightwheel", kMainWheelX, -kMainWheelY}};

void BuildGear(qzmodelbuilder& b)
{
    for (const wheel_place& wheel : kWheels)
    {
        b.Begin("wheelhull", wheel.name);
        b.Set("Body", "Fuselage");
        b.Set("R0", B::Vector(wheel.x, wheel.y, kWheelZ));
        b.Set("Radius", kWheelRadius);
        b.Set("K", kWheelSpring);
        b.Set("D", kWheelDamping);
        b.End();
    }
    // Where the gear gives way the airframe meets the ground: a crash, and never a fall through it.
    b.AddHull("FuselageHull", "Fuselage", "fuselage", kHullSpring, kHullDamping, true);
    b.AddHull("WingHull", "Fuselage", "wing", kHullSpring, kHullDamping, true);
}

void FillInformation(modelinformation& info)
{
    info.m_DisplayName = B::Text("Jet Trainer");
    info.m_Mass = kMass;
    info.m_WingSpan = kWingSpan;
    info.m_MinimumSpeed = kMinimumSpeed;
    info.m_MaximumSpeed = kMaximumSpeed;
    info.m_Airplane = true;
    info.m_Gear = true;
    info.m_ContactPoints.Clear();
    for (const wheel_place& wheel : kWheels)
    {
        info.m_ContactPoints.PushBack(qzvector4d{wheel.x, wheel.y, kWheelZ, kWheelRadius});
    }
}

// The trainer's skin (tools/textool/recipes/skins.qzr, 256 × 256), of which the jet wears the plain swatches: a
// white airframe with blue trim, a black jet pipe and a yellow canopy frame.
constexpr const char* kSkinTexture = "../../texture/trainer_skin";
constexpr double kAtlasSide = 256.0;
using atlas_rect = qzmodelbuilder::atlas_rect;
constexpr atlas_rect kWhite = atlas_rect::Swatch(0, 128);
constexpr atlas_rect kYellow = atlas_rect::Swatch(1, 128);
constexpr atlas_rect kBlue = atlas_rect::Swatch(2, 128);
constexpr atlas_rect kBlack = atlas_rect::Swatch(3, 128);
constexpr atlas_rect kTyre = atlas_rect::Swatch(4, 128);

void Faces(qzmeshtool_primitive& p, const atlas_rect (&faces)[6])
{
    qzmodelbuilder::FaceRegions(p, kAtlasSide, faces);
}

void BuildMesh(qzmeshtool_recipe& recipe)
{
    // The fuselage's middle, with the nose and the jet pipe as boxes of their own.
    qzmeshtool_primitive& fuselage = B::Box(recipe, "fuselage", "airframe", -0.10, 0.0, 0.0, 1.30, 0.15, 0.18);
    qzmodelbuilder::Skin(fuselage, kSkinTexture);
    Faces(fuselage, {kWhite, kBlack, kWhite, kWhite, kBlue, kWhite});
    qzmeshtool_primitive& nose = B::Box(recipe, "nose", "airframe", 0.70, 0.0, -0.01, 0.30, 0.09, 0.11);
    Faces(nose, {kBlue, kWhite, kWhite, kWhite, kWhite, kWhite});
    qzmeshtool_primitive& canopy = B::Box(recipe, "canopy", "airframe", 0.30, 0.0, 0.12, 0.50, 0.10, 0.07);
    Faces(canopy, {kYellow, kYellow, kYellow, kYellow, kYellow, kWhite});
    for (const double side : {1.0, -1.0})
    {
        qzmeshtool_primitive& intake = B::Box(recipe, side > 0.0 ? "leftintake" : "rightintake", "airframe", 0.05,
                                              side * 0.10, 0.01, 0.40, 0.06, 0.10);
        Faces(intake, {kBlack, kWhite, kBlue, kBlue, kWhite, kWhite});
    }
    qzmeshtool_primitive& pipe = *recipe.geometries.EmplaceBack();
    pipe.name = "jetpipe";
    pipe.kind = "cylinder";
    pipe.material = "airframe";
    pipe.radius = 0.045;
    pipe.height = 0.15;
    pipe.segments = 16;
    pipe.collision = 0;
    // The cylinder's axis (z) turned onto −x, its base at the fuselage's back.
    pipe.matrix.m[0] = 0.0;
    pipe.matrix.m[2] = 1.0;
    pipe.matrix.m[8] = -1.0;
    pipe.matrix.m[10] = 0.0;
    pipe.matrix.m[12] = -0.75;
    qzmodelbuilder::Region(pipe, kAtlasSide, kBlack);

    // The wing as one box of the mean chord, its middle at the mean chord's middle.
    const double meanChord = kWingArea / kWingSpan;
    const double meanLeadingEdge = 0.5 * (kRootLeadingEdgeX + kTipLeadingEdgeX);
    qzmeshtool_primitive& wing =
        B::Box(recipe, "wing", "airframe", meanLeadingEdge - 0.5 * meanChord, 0.0, kWingZ, meanChord, kWingSpan, 0.03);
    Faces(wing, {kWhite, kWhite, kBlue, kBlue, kWhite, kWhite});
    qzmeshtool_primitive& stabiliser =
        B::Box(recipe, "stabiliser", "airframe", kStabX - 0.25 * kStabChord, 0.0, kStabZ, kStabChord, kStabSpan, 0.015);
    Faces(stabiliser, {kWhite, kWhite, kBlue, kBlue, kWhite, kWhite});
    qzmeshtool_primitive& fin = B::Box(recipe, "fin", "airframe", kStabX - 0.25 * kFinChord, 0.0,
                                       kStabZ + 0.5 * kFinHeight, kFinChord, 0.015, kFinHeight);
    Faces(fin, {kWhite, kWhite, kBlue, kBlue, kBlue, kWhite});

    for (const wheel_place& place : kWheels)
    {
        qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
        p.name = qzstring_u8::ConstructFromCString(place.geometry);
        p.kind = "cylinder";
        p.material = "tyre";
        p.radius = kWheelRadius;
        p.height = 0.025;
        p.segments = 16;
        // The cylinder's axis (z) turned onto y, centred on the wheel.
        p.matrix.m[5] = 0.0;
        p.matrix.m[6] = 1.0;
        p.matrix.m[9] = -1.0;
        p.matrix.m[10] = 0.0;
        p.matrix.m[12] = place.x;
        p.matrix.m[13] = place.y + 0.0125;
        p.matrix.m[14] = kWheelZ;
        qzmodelbuilder::Region(p, kAtlasSide, kTyre);
        if (place.y == 0.0)
        {
            qzmodelbuilder::Skin(p, kSkinTexture);
        }
        // A strut from the wheel up into the airframe.
        const std::string strut = std::string(place.geometry) + "strut";
        qzmeshtool_primitive& s = B::Box(recipe, strut.c_str(), "airframe", place.x, place.y,
                                         0.5 * (kWheelZ + kWheelRadius * 0.5 - 0.06), 0.015, 0.015, 0.12);
        s.collision = 0;
        Faces(s, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack});
    }
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_jet: %s\n", message.c_str());
    return 1;
}

int Run(const std::string& folder, const std::string& airfoilFolder)
{
    airfoil_library library;
    const std::string libraryFolder =
        airfoilFolder.empty() || airfoilFolder.back() == '/' ? airfoilFolder : airfoilFolder + "/";
    library.Load(qzstring_path::ConstructFromChars(libraryFolder.size(), libraryFolder.c_str()));
    if (library.GetCount() == 0)
    {
        return Fail("no airfoils in '" + libraryFolder + "airfoils.qzd'");
    }

    qzmodel model;
    model.SetModelID(0);
    qzmodelbuilder b(model, "make_jet");
    BuildAirframe(b, library);
    BuildServos(b);
    BuildSurfaces(b);
    BuildDrag(b);
    BuildEngine(b);
    BuildExhaust(b);
    BuildSoundSources(b);
    BuildGear(b);
    if (b.Failed())
    {
        return Fail("the model could not be built");
    }
    b.Finish();
    FillInformation(model.GetInformation());
    if (!b.AddRigidNode("Airframe",
                        "fuselage nose canopy leftintake rightintake jetpipe wing stabiliser fin nosewheel leftwheel "
                        "rightwheel nosewheelstrut leftwheelstrut rightwheelstrut",
                        "Fuselage") ||
        !AddExhaustNode(b))
    {
        return Fail("the visual nodes could not be built");
    }
    if (!AddEngineSound(b))
    {
        return Fail("the engine sound could not be built");
    }
    qzmeshtool_recipe recipe;
    BuildMesh(recipe);
    modelinformation::SetDescription(
        model.GetInformation(),
        B::Text("A jet trainer of 1.6 m span on one model turbofan of 100 N: fast, and slow to spool up."));
    std::string error;
    if (!b.Save(folder + "/jettrainer", recipe, error))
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
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_jet <output folder> <folder holding airfoils.qzd>\n");
        return 2;
    }
    return Run(argv[1], argv[2]);
}
