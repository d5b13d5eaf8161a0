#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "modelbuilder/qzairplaneblocks.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/airfoil_library.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "world/qzdefaultcontent.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// make_trainer <output folder> <folder holding airfoils.qzd> [trainer40 | trainer40glow | glider2m | trainer40floats |
//              trainer40aero]
//
// Writes <name>.qzd, <name>.qzc and <name>.qzb (trainer40 when no name is given): a high-wing trainer of 1.5 m span
// and 2.5 kg, drawn by rigid visual nodes that follow its one body, its surfaces painted from one skin texture.
// trainer40 flies on a battery and an electric motor, trainer40glow on a two-stroke glow engine and its fuel tank;
// the airframe is the same. glider2m is a 2 m hand-launch glider of about 1 kg without a motor, built from the same
// blocks, with hooks for the hand, the winch and the tow plane, a belly wheel and skids at the wing tips and the tail.
// trainer40floats is the electric trainer on two floats and a water rudder in place of its wheels. trainer40aero is
// the electric trainer with a motor and propeller strong enough to hang on, flagged aerobatic.
// The model is built in memory from components created by type name with their properties set as text, as the
// definition reader sets them, and written only through the model's own writers and the mesh tool's; the same
// run always writes the same bytes.
//
// Frame: x forward, y to the left, z up, origin at the centre of gravity.
namespace
{
constexpr double kPi = std::numbers::pi;

// ---- Figures (every number the files carry comes from here) ----

// Mass: a typical 40-size electric trainer ready to fly (airframe 1.45 kg, 3-cell 2200 mAh pack 0.19 kg, motor
// and speed controller 0.30 kg, servos, receiver and wheels 0.26 kg, reserve 0.30 kg) = 2.5 kg, as one body. The
// glow variant's engine with its silencer (0.45 kg) and a full tank (0.25 kg) take the pack's, the motor's and most
// of the reserve's share, so both weigh the same.
constexpr double kMass = 2.5; // kg

// Inertia from radii of gyration k (I = m·k²), taken as fractions of span b and length L usual for high-wing
// trainers: roll k = 0.19 b = 0.285 m, pitch k = 0.27 L = 0.32 m (L = 1.2 m), yaw k = 0.40 m.
constexpr double kRollGyration = 0.285; // m
constexpr double kPitchGyration = 0.32; // m
constexpr double kYawGyration = 0.40;   // m

// Wing: rectangular, span b = 1.5 m, chord c = 0.25 m: S = b·c = 0.375 m², AR = b²/S = 6.0. Quarter chord 0.03 m
// ahead of the centre of gravity (CG at 37 % chord), 0.10 m above it (high wing), 2° dihedral per side, 2°
// incidence, section SD7037 (cambered, 9.2 % thick).
constexpr double kWingSpan = 1.5;                                  // m
constexpr double kWingChord = 0.25;                                // m
constexpr double kWingArea = kWingSpan * kWingChord;               // m², S
constexpr double kAspectRatio = kWingSpan * kWingSpan / kWingArea; // AR
constexpr double kWingLeadingEdgeX = 0.0925;                       // m: quarter chord at x = 0.03
constexpr double kWingZ = 0.10;                                    // m
constexpr double kDihedral = 2.0 * kPi / 180.0;                    // rad per side
constexpr double kWingIncidence = 2.0 * kPi / 180.0;               // rad
constexpr double kAileronSpanStart = 0.35; // m from the centreline to the tip: outer panels carry ailerons

// Polar estimate. CD0 by component build-up, referred to S: wing section 0.011 (minimum Cd of the SD7037 near
// Re 200 000); fuselage 0.012 (box 1.1 m × 0.12 m × 0.14 m, Cf 0.006 over its 0.6 m² wetted area, form factor
// 1.25); tail 0.006 (0.125 m² of surface, 2 × Cf 0.009); fixed gear with three wheels and struts 0.010;
// interference and leakage 0.006: CD0 = 0.045. Span efficiency e = 0.8 (rectangular wing with fuselage).
constexpr double kCD0 = 0.045;
constexpr double kFuselageDragCoefficient = 0.012; // referred to S
constexpr double kFuselageBroadside = 1.0;         // drag coefficient of a box side on
// The wing, tail and fuselage components produce their own share; the gear and the interference share
// (0.010 + 0.006) act through a plain drag element below the fuselage: Kd = 0.016 · S.
constexpr double kExtraDragCoefficient = 0.016;
constexpr double kExtraDragZ = -0.12; // m, between the fuselage and the wheels
constexpr double kSpanEfficiency = 0.8;

// Horizontal tail: span 0.55 m, chord 0.16 m (0.088 m², 23 % of S), quarter chord 0.78 m behind the CG on the
// fuselage line; elevator over the whole span. Symmetric section.
constexpr double kStabSpan = 0.55;  // m
constexpr double kStabChord = 0.16; // m
constexpr double kStabX = -0.78;    // m, quarter chord
constexpr double kStabZ = 0.02;     // m

// Fin: 0.22 m high, chord 0.18 m (0.040 m²), quarter chord at the stabiliser's; rudder over the whole height.
constexpr double kFinHeight = 0.22; // m
constexpr double kFinChord = 0.18;  // m

// Control throws: servo output per unit of stick, in the wing's flap command (rad of flap deflection).
constexpr double kAileronThrow = 0.25;         // rad
constexpr double kElevatorThrow = 0.30;        // rad
constexpr double kRudderThrow = 0.35;          // rad
constexpr double kControlChordFraction = 0.25; // of the surface's chord: ailerons, elevator and rudder
constexpr double kServoSpeed = 20.0;           // the servo's rate constant (well inside its stable range)

// Fuselage: box-like body from the spinner (x = 0.36) to the tail post (x = -0.86).
constexpr double kFuselageStationX[] = {0.36, 0.25, 0.0, -0.40, -0.86};
constexpr double kFuselageWidth[] = {0.08, 0.12, 0.12, 0.07, 0.03};
constexpr double kFuselageHeight[] = {0.08, 0.14, 0.14, 0.08, 0.04};
// The tow hook at the tail post, on the fuselage line: a glider's tow line pulls from behind, clear of the tail.
constexpr double kTowHookX = -0.86;

// Power: 3-cell LiPo (3 × 3.7 V = 11.1 V, 2.2 Ah); outrunner of 900 rpm/V (94.2 rad/s per V), 0.08 Ω, 1.0 A
// no-load current; 11 × 6 inch propeller (radius 0.1397 m, pitch 0.1524 m, 0.00012 kg·m²) at the nose.
constexpr int kCells = 3;
constexpr double kCellVoltage = 3.7;                        // V
constexpr double kCellCapacity = 2.2;                       // Ah
constexpr double kSpeedConstant = 900.0 * 2.0 * kPi / 60.0; // rad/s per V
constexpr double kWindingResistance = 0.08;                 // Ω
constexpr double kNoLoadCurrent = 1.0;                      // A
constexpr double kPropellerRadius = 0.1397;                 // m
constexpr double kPropellerPitch = 0.1524;                  // m per revolution
constexpr double kPropellerInertia = 0.00012;               // kg·m²
constexpr double kPropellerX = 0.38;                        // m

// Aerobatic power (trainer40aero): a model that hangs on its propeller needs a static thrust well over its weight.
// 6-cell LiPo (22.2 V, 4 Ah); outrunner of 500 rpm/V, 0.03 Ω, 1.5 A no-load current; 15 × 8 inch propeller (radius
// 0.1905 m, pitch 0.2032 m, 0.00030 kg·m²). About 1.2 kW go into the propeller on the ground; the airframe is the
// trainer's, whose weight the heavier pack and motor take from its reserve.
constexpr int kAeroCells = 6;
constexpr double kAeroCellCapacity = 4.0;                       // Ah
constexpr double kAeroSpeedConstant = 500.0 * 2.0 * kPi / 60.0; // rad/s per V
constexpr double kAeroWindingResistance = 0.03;                 // Ω
constexpr double kAeroNoLoadCurrent = 1.5;                      // A
constexpr double kAeroPropellerRadius = 0.1905;                 // m
constexpr double kAeroPropellerPitch = 0.2032;                  // m per revolution
constexpr double kAeroPropellerInertia = 0.00030;               // kg·m²
// The propeller's drawn parts: a spinner, two blades of a typical chord and thickness, the blurred blades' band.
constexpr double kSpinnerRadius = 0.02;   // m
constexpr double kSpinnerLength = 0.035;  // m
constexpr double kBladeChord = 0.02;      // m
constexpr double kBladeThickness = 0.006; // m
constexpr double kBlurredChord = 0.05;    // m

// Glow power: a 6.5 cm³ (.40 cubic inch) two-stroke glow engine. Its full-throttle curve as an engine maker
// publishes it from the test bench: shaft power at eight speeds, rising to its peak near 16,000 rpm and falling
// beyond, where the scavenging of the crankcase falls off.
constexpr double kGlowCurveRpm[] = {4000.0, 6000.0, 8000.0, 10000.0, 12000.0, 14000.0, 16000.0, 18000.0};
constexpr double kGlowCurvePower[] = {230.0, 390.0, 540.0, 680.0, 800.0, 890.0, 930.0, 870.0}; // W
// Crankshaft, prop driver and spinner; the friction torque per shaft speed of the bearings and the piston at part
// throttle (about 0.06 N·m at 12,000 rpm; at full throttle the curve already holds it).
constexpr double kGlowInertia = 0.00002;      // kg·m²
constexpr double kGlowFrictionLoss = 0.00005; // N·m·s/rad
// Propeller: 12 × 6 inch (radius 0.1524 m, pitch 0.1524 m), a size makers name for this engine in a trainer. It
// holds the engine near 13,000 rpm on the ground, below its peak, so the engine unloads towards the peak in flight.
constexpr double kGlowPropellerRadius = 0.1524;   // m
constexpr double kGlowPropellerPitch = 0.1524;    // m per revolution
constexpr double kGlowPropellerInertia = 0.00015; // kg·m²
// The tank empties at one unit a second: 600 units are a ten-minute flight on a 300 ml tank.
constexpr double kGlowTankCapacity = 600.0;

// Wheels: tricycle gear, 0.04 m radius. Spring 3000 N/m a wheel (static sag near 3 mm on the mains), damping
// 40 N·s/m (about a quarter of critical for a third of the mass).
constexpr double kWheelRadius = 0.04; // m
constexpr double kWheelSpring = 3000.0;
constexpr double kWheelDamping = 40.0;
constexpr double kNoseWheelX = 0.30;
constexpr double kMainWheelX = -0.07;
constexpr double kMainWheelY = 0.18;
constexpr double kWheelZ = -0.19; // m, wheel centres
// The airframe's boxes as hulls, per touching corner: stiff enough to stop the model at cruise speed within the
// hull's 0.2 m reach, damped to about half the critical rate.
constexpr double kHullSpring = 20000.0;     // N/m
constexpr double kHullDamping = 150.0;      // N s/m
constexpr double kFloatHullSpring = 1000.0; // N/m per float corner, 8 of them on the ground
constexpr double kFloatHullDamping = 20.0;  // N s/m

// The pilot's eye for the cockpit view: where a scale pilot's would look out over the cabin's windscreen, ahead of
// the wing's leading edge and 8 cm above the fuselage's top, high enough to look over the propeller disc (its top
// 0.14 m above the thrust line), so the view ahead shows the nose, the disc's upper edge and the field.
constexpr double kPilotEye[3] = {0.15, 0.0, 0.15}; // m

// ---- Float figures (trainer40floats) ----

// Two flat-bottomed box floats in place of the wheels, one under each side. At rest the water carries the 2.5 kg
// at the depth d = m / (ρ A) over the two bottoms (A = 2 L W, ρ = 1027 kg/m³ sea water): with L = 0.9 m and
// W = 0.06 m, A = 0.108 m² and d = 22.5 mm, half the float's 45 mm height. Each float holds 2.43 litres, twice its
// share of the displaced volume. The bow leans forward over the water (a box sheared by 4 mm forward per mm up, its
// ends at 14° from the water) so that at speed the water lifts the float instead of piling against a blunt face;
// the stern leans the same way. Sheared, every level section is still L × W, so the waterplane area stays A.
constexpr double kFloatLength = 0.9;   // m, L
constexpr double kFloatWidth = 0.06;   // m, W
constexpr double kFloatHeight = 0.045; // m
constexpr double kFloatShear = 4.0;    // m forward per m up
constexpr double kFloatY = 0.25;       // m, float centre lines either side
constexpr double kFloatZ = -0.20;      // m, float centres, 0.13 m below the fuselage floor
// The immersed half's centre of buoyancy lies a quarter height below the float centre, sheared back by
// kFloatShear × kFloatHeight / 4: the floats sit that far forward so that it falls under the centre of gravity
// and the model floats level.
constexpr double kFloatX = kFloatShear * kFloatHeight / 4.0; // m

// Water rudder: a small fixed plate, vertical along x, under the tail at the floats' bottom, for straight running.
constexpr double kWaterRudderX = -0.75;                        // m
constexpr double kWaterRudderZ = kFloatZ - 0.5 * kFloatHeight; // m
constexpr double kWaterRudderArea = 0.004;                     // m²

// ---- Glider figures (glider2m) ----

// Mass: a 2 m hand-launch glider ready to fly (airframe 0.70 kg, receiver, two servos and a 4-cell pack 0.15 kg,
// nose ballast 0.15 kg) = 1.0 kg, as one body.
constexpr double kGliderMass = 1.0; // kg

// Inertia from radii of gyration (I = m·k²): roll k = 0.17 b = 0.34 m (the wing's mass sits well out), pitch
// k = 0.25 L = 0.30 m (L = 1.3 m), yaw k = 0.42 m.
constexpr double kGliderRollGyration = 0.34;  // m
constexpr double kGliderPitchGyration = 0.30; // m
constexpr double kGliderYawGyration = 0.42;   // m

// Wing: rectangular, span b = 2.0 m, chord c = 0.18 m: S = 0.36 m², AR = b²/S = 11.1. Quarter chord 0.018 m ahead of
// the centre of gravity (CG at 35 % chord), 0.05 m above it (shoulder wing), 5° dihedral per side, 2° incidence,
// section SD7037 (the thermal glider section), ailerons on the outer panels.
constexpr double kGliderSpan = 2.0;                                                // m
constexpr double kGliderChord = 0.18;                                              // m
constexpr double kGliderWingArea = kGliderSpan * kGliderChord;                     // m², S
constexpr double kGliderAspectRatio = kGliderSpan * kGliderSpan / kGliderWingArea; // AR
constexpr double kGliderLeadingEdgeX = 0.063;                                      // m: quarter chord at x = 0.018
constexpr double kGliderWingZ = 0.05;                                              // m
constexpr double kGliderDihedral = 5.0 * kPi / 180.0;                              // rad per side
constexpr double kGliderIncidence = 2.0 * kPi / 180.0;                             // rad
constexpr double kGliderAileronStart = 0.55;                                       // m from the centreline

// Horizontal tail: span 0.50 m, chord 0.11 m (0.055 m², 15 % of S), quarter chord 0.80 m behind the CG; elevator
// over the whole span. Fin: 0.16 m high, chord 0.12 m (0.019 m²). Symmetric section.
constexpr double kGliderStabSpan = 0.50;  // m
constexpr double kGliderStabChord = 0.11; // m
constexpr double kGliderStabX = -0.80;    // m, quarter chord
constexpr double kGliderStabZ = 0.01;     // m
constexpr double kGliderFinHeight = 0.16; // m
constexpr double kGliderFinChord = 0.12;  // m

// Fuselage: a pod from the nose (x = 0.45) to the wing's trailing edge and a thin boom to the tail post.
constexpr double kGliderStationX[] = {0.45, 0.30, 0.0, -0.30, -0.88};
constexpr double kGliderWidth[] = {0.04, 0.06, 0.06, 0.025, 0.015};
constexpr double kGliderHeight[] = {0.05, 0.08, 0.07, 0.03, 0.02};

// Polar estimate, referred to S. The wing: the SD7037 section's minimum Cd 0.010 (its library polar; at the glide's
// lift coefficients its rise with the angle of attack adds less than 0.0005). Fuselage 0.004 (pod and boom, Cf
// 0.006 over 0.24 m² of wetted area). Tail: its 0.074 m² of NACA 0012 at the section's Cd0 0.011, 0.0023 referred
// to S. Belly wheel, skids, hooks and interference 0.002 through a plain drag element: CD0 = 0.0183.
// The span efficiency is the wing component's own for this planform (its induced drag at the glide's lift),
// e = 0.95; a rectangular wing of this aspect ratio with a slim fuselage comes close to the elliptic.
constexpr double kGliderCD0 = 0.0183;
constexpr double kGliderFuselageDrag = 0.004; // referred to S
constexpr double kGliderExtraDrag = 0.002;    // referred to S
constexpr double kGliderSpanEfficiency = 0.95;

// Control throws (rad of flap deflection per unit of stick).
constexpr double kGliderAileronThrow = 0.20;
constexpr double kGliderElevatorThrow = 0.25;
constexpr double kGliderRudderThrow = 0.35;

// Hooks: the hand holds the glider under its CG, the winch line takes the hook a little ahead of it (so the nose
// rises on the line) and the tow line the hook at the nose.
constexpr double kLaunchHook[3] = {0.0, 0.0, -0.04};
constexpr double kWinchHook[3] = {0.03, 0.0, -0.04};
constexpr double kTowHook[3] = {0.45, 0.0, 0.0};

// Ground contact: a belly wheel under the CG and skid spheres at both wing tips and the tail post. The wheel
// carries the glider at about 5 mm of sag; the skids are stiff enough to hold a tip or the tail at about 5 mm too.
constexpr double kBellyWheelX = 0.02;
constexpr double kBellyWheelZ = -0.065;
constexpr double kBellyWheelRadius = 0.025;
constexpr double kBellyWheelSpring = 2000.0; // N/m
constexpr double kBellyWheelDamping = 20.0;  // N s/m
constexpr double kSkidRadius = 0.015;        // m
constexpr double kSkidSpring = 2000.0;       // N/m
constexpr double kSkidDamping = 10.0;        // N s/m
constexpr double kTailSkidX = -0.88;
constexpr double kTailSkidZ = -0.015;
constexpr double kGliderMinimumSpeed = 6.0;  // m/s
constexpr double kGliderMaximumSpeed = 25.0; // m/s

// Engine sounds: three layers each, made by tools/make_sounds at these speeds (rpm), blended by loudness curves of
// (rpm, loudness) points. Every curve starts silent at 0 rpm, so a stopped engine is not heard; the top layer holds
// its loudness to a speed no engine reaches, since speeds past a curve's last point take its 15th point's loudness.
constexpr double kMotorLayerRpm[3] = {2500.0, 5500.0, 8500.0};
constexpr double kGlowLayerRpm[3] = {3000.0, 8000.0, 13000.0};
constexpr double kMotorCurves[3][14] = {
    {0, 0, 200, 0, 1200, 0.9, 2500, 1, 4000, 0.6, 5500, 0, 30000, 0},
    {0, 0, 2500, 0, 4000, 0.5, 5500, 1, 7000, 0.6, 8500, 0, 30000, 0},
    {0, 0, 5500, 0, 7000, 0.5, 8500, 1, 30000, 1},
};
constexpr int kMotorCurvePoints[3] = {7, 7, 5};
constexpr double kGlowCurves[3][14] = {
    {0, 0, 500, 0, 2000, 1, 3000, 1, 5500, 0.5, 8000, 0, 40000, 0},
    {0, 0, 3000, 0, 5500, 0.6, 8000, 1, 10500, 0.6, 13000, 0, 40000, 0},
    {0, 0, 8000, 0, 10500, 0.6, 13000, 1, 40000, 1},
};
constexpr int kGlowCurvePoints[3] = {7, 7, 5};
constexpr double kMotorLoudness = 0.7; // of each layer; the glow engine is the louder
constexpr double kGlowLoudness = 1.0;

// The power train a variant flies with: an electric motor on a battery, or a glow engine on a fuel tank.
struct trainer_variant
{
    const char* name; // folder, file and output name
    const char* displayName;
    bool glow;
    bool glider;
    bool floats;             // floats and a water rudder in place of the wheels
    bool aerobatic;          // the aerobatic power train, flagged aerobatic for the torque trainer
    double propellerRadius;  // m
    double propellerPitch;   // m per revolution
    double propellerInertia; // kg·m²
};

constexpr trainer_variant kVariants[] = {
    {"trainer40", "Trainer 40", false, false, false, false, kPropellerRadius, kPropellerPitch, kPropellerInertia},
    {"trainer40glow", "Trainer 40 Glow", true, false, false, false, kGlowPropellerRadius, kGlowPropellerPitch,
     kGlowPropellerInertia},
    {"glider2m", "Glider 2m", false, true, false, false, 0.0, 0.0, 0.0},
    {"trainer40floats", "Trainer 40 Floats", false, false, true, false, kPropellerRadius, kPropellerPitch,
     kPropellerInertia},
    {"trainer40aero", "Trainer 40 Aero", false, false, false, true, kAeroPropellerRadius, kAeroPropellerPitch,
     kAeroPropellerInertia},
};

// The picker's side of each variant: its English description (make_previews draws its preview).
struct trainer_picker
{
    const char* name;
    const char* description;
};

constexpr trainer_picker kPickers[] = {
    {"trainer40", "A high-wing electric trainer of 1.5 m span: stable, slow and forgiving."},
    {"trainer40glow", "The high-wing trainer with a glow engine and a fuel tank in place of motor and battery."},
    {"glider2m", "A 2 m thermal glider for the winch, the tow or the hand launch."},
    {"trainer40floats", "The high-wing trainer on two floats with a water rudder, for take-offs from water."},
    {"trainer40aero", "The high-wing trainer with a strong motor and a large propeller: it hangs on its propeller "
                      "for the torque trainer."},
};

// The trainer's second paint scheme: red/ with the description naming it. Its preview is make_previews', and its
// skin, which replaces the shared skin by its file name when the scheme is picked, the texture tool's
// (tools/textool/recipes/trainer_red.qzr).
bool WriteRedScheme(const std::string& folder, std::string& error)
{
    const std::filesystem::path red = std::filesystem::path(folder) / "red";
    std::error_code failure;
    std::filesystem::create_directories(red, failure);
    if (failure)
    {
        error = "cannot make '" + red.string() + "': " + failure.message();
        return false;
    }
    return qzmodelbuilder::WriteTextFile((red / "red.tps").string(),
                                         "<[file][][]\n    <[qzmodel_paintscheme][][]\n        <[string8][name][Red]>\n"
                                         "    >\n>\n",
                                         error);
}

// ---- Writing ----

std::string Number(double value)
{
    return qzmodelbuilder::Number(value);
}

std::string Vector(double x, double y, double z)
{
    return qzmodelbuilder::Vector(x, y, z);
}

std::string List(std::initializer_list<double> values)
{
    return qzmodelbuilder::List(values);
}

qzstring Text(const std::string& text)
{
    return qzmodelbuilder::Text(text);
}

std::string List(const double* values, size_t count, double scale = 1.0)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text.append(i == 0 ? "" : " ").append(Number(values[i] * scale));
    }
    return text;
}

void BuildElectricPower(qzmodelbuilder& b, bool aerobatic)
{
    const int cells = aerobatic ? kAeroCells : kCells;
    b.Begin("battery", "Battery");
    b.Set("CellsSerial", cells);
    b.Set("CellsParallel", 1.0);
    b.Set("CellVoltage", kCellVoltage);
    b.Set("CellCapacity", aerobatic ? kAeroCellCapacity : kCellCapacity);
    b.End();

    b.Begin("driveshaft", "Shaft");
    b.Set("Friction", 0.0);
    b.End();

    b.Begin("engineelectric", "Motor");
    b.Set("U0", cells * kCellVoltage);
    b.Set("Ns", aerobatic ? kAeroSpeedConstant : kSpeedConstant);
    b.Set("Ri", aerobatic ? kAeroWindingResistance : kWindingResistance);
    b.Set("I0", aerobatic ? kAeroNoLoadCurrent : kNoLoadCurrent);
    b.Set("ThrottleControl", "Receiver.Channel3");
    b.Set("RotationSpeed", "Shaft.GetRotationSpeed");
    b.Set("AddTorque", "Shaft.AddTorque");
    b.Set("AddInertia", "Shaft.AddInertia");
    b.End();
}

void BuildGlowPower(qzmodelbuilder& b)
{
    b.Begin("fueltank", "Tank");
    b.Set("Capacity", kGlowTankCapacity);
    b.End();

    b.Begin("driveshaft", "Shaft");
    b.Set("Friction", 0.0);
    b.End();

    // The curve's speeds in rad/s; the engine takes its largest power from the curve.
    const double rpmToRadians = 2.0 * kPi / 60.0;
    double peak = 0.0;
    for (const double power : kGlowCurvePower)
    {
        peak = std::max(peak, power);
    }
    b.Begin("enginebasic", "Engine");
    b.Set("ThrottleControl", "Receiver.Channel3");
    b.Set("PowerMax", peak);
    b.Set("RotationSpeed", "Shaft.GetRotationSpeed");
    b.Set("RotationInertia", kGlowInertia);
    b.Set("AddTorque", "Shaft.AddTorque");
    b.Set("AddInertia", "Shaft.AddInertia");
    b.Set("FuelAmount", "Tank.FuelQuantity");
    b.Set("FuelNormal", "Tank.FuelNormal");
    b.Set("AddCapacity", "Tank.AddCapacity");
    b.Set("TorqueCurveRPM", List(kGlowCurveRpm, std::size(kGlowCurveRpm), rpmToRadians));
    b.Set("TorqueCurvePower", List(kGlowCurvePower, std::size(kGlowCurvePower)));
    b.Set("TorqueFrictionLoss", kGlowFrictionLoss);
    b.End();
}

// Each float a swimmer on the fuselage whose hull is the float geometry's collision mesh; the water rudder a plate
// whose normal is the lateral axis, so it resists sideslip on the water.
void BuildFloats(qzmodelbuilder& b)
{
    for (const char* side : {"Left", "Right"})
    {
        const bool left = side[0] == 'L';
        b.Begin("swimmer", left ? "LeftFloat" : "RightFloat");
        b.Set("Body", "Fuselage");
        b.Set("Geometry", left ? "leftfloat" : "rightfloat");
        b.End();
    }
    // On land the floats carry the model; sliding on them is no crash, but an impact that presses them 0.15 m in
    // (about 8 m/s) brings the fuselage down.
    b.AddHull("LeftFloatHull", "Fuselage", "leftfloat", kFloatHullSpring, kFloatHullDamping, false);
    b.AddHull("RightFloatHull", "Fuselage", "rightfloat", kFloatHullSpring, kFloatHullDamping, false);
    b.Begin("waterrudder", "WaterRudder");
    b.Set("Body", "Fuselage");
    b.Set("Area", kWaterRudderArea);
    b.Set("R0", Vector(kWaterRudderX, 0.0, kWaterRudderZ));
    b.Set("X0", Vector(1.0, 0.0, 0.0));
    b.Set("Y0", Vector(0.0, 1.0, 0.0));
    b.Set("Z0", Vector(0.0, 0.0, 1.0));
    b.End();
}

// The start every variant shares: both airfoils, the fuselage body with its inertia from the radii of gyration,
// the telemetry hub and the receiver.
void BuildAirframe(qzmodelbuilder& b, const airfoil_library& library, double mass, double rollGyration,
                   double pitchGyration, double yawGyration)
{
    qzairplaneblocks::AddAirframe(b, library, mass, rollGyration, pitchGyration, yawGyration,
                                  "Aileron Elevator Throttle Rudder");
}

// Left aileron goes down for a right roll, the right one up; the elevator goes down for +1, the stick pushed away.
// linearServo names a servo built as a piecewise-linear servo of the same throw and rate (its three points on the
// straight line), so that the model editor's point curve can be tried on a sample model.
void BuildServos(qzmodelbuilder& b, double aileronThrow, double elevatorThrow, double rudderThrow,
                 const char* linearServo = nullptr)
{
    const struct
    {
        const char* name;
        const char* channel;
        double throw_;
    } servos[] = {{"AileronLeft", "Receiver.Channel1", aileronThrow},
                  {"AileronRight", "Receiver.Channel1", -aileronThrow},
                  {"Elevator", "Receiver.Channel2", elevatorThrow},
                  {"Rudder", "Receiver.Channel4", -rudderThrow}};

    for (const auto& servo : servos)
    {
        if (linearServo != nullptr && std::string_view(servo.name) == linearServo)
        {
            b.Begin("servolinear", servo.name);
            b.Set("Input", servo.channel);
            b.Set("OutputSpeed", kServoSpeed);
            b.Set("InputPosition", qzmodelbuilder::List({-1.0, 0.0, 1.0}));
            b.Set("OutputPosition", qzmodelbuilder::List({-servo.throw_, 0.0, servo.throw_}));
            b.End();
            continue;
        }
        qzairplaneblocks::AddServo(b, servo.name, servo.channel, kServoSpeed, 0.0, servo.throw_);
    }
}

// The main wing's shape: a straight wing with dihedral, ailerons outboard of aileronStart.
struct wing_shape
{
    double span = 0.0;         // m
    double area = 0.0;         // m²
    double z = 0.0;            // m, root
    double dihedral = 0.0;     // rad
    double aileronStart = 0.0; // m from the root
    double leadingEdge = 0.0;  // m
    double chord = 0.0;        // m
    double incidence = 0.0;    // rad
};

// propeller: the aerodynamic propeller whose slipstream the wing feels, or null.
void BuildWing(qzmodelbuilder& b, const wing_shape& w, const char* propeller)
{
    const double half = 0.5 * w.span;
    const double dz = std::tan(w.dihedral) * half;
    const double le = w.leadingEdge;
    const double te = w.leadingEdge - w.chord;
    const double inner = w.z + dz * w.aileronStart / half;
    b.Begin("aerowing", "Wing");
    b.Set("Body", "Fuselage");
    b.Set("Span", w.span);
    b.Set("Area", w.area);
    b.Set("AirfoilRoot", "SD7037 Re200k");
    b.Set("AirfoilTip", "SD7037 Re200k");
    // Stations run from the right tip to the left one: the lift side is chord × span direction, up.
    b.Set("StationY", List({-half, -w.aileronStart, 0.0, w.aileronStart, half}));
    b.Set("StationZ", List({w.z + dz, inner, w.z, inner, w.z + dz}));
    b.Set("StationLE", List({le, le, le, le, le}));
    b.Set("StationTE", List({te, te, te, te, te}));
    b.Set("StationIncidence", List({w.incidence, w.incidence, w.incidence, w.incidence, w.incidence}));
    // Per panel (from the station to the next): right aileron on control 2, left aileron on control 1.
    b.Set("StationFlap", List({2, 0, 0, 1, 0}));
    b.Set("StationFlapFraction", List({kControlChordFraction, 0.0, 0.0, kControlChordFraction, 0.0}));
    b.Set("Flap0Control", "AileronLeft.Output");
    b.Set("Flap1Control", "AileronRight.Output");
    if (propeller != nullptr)
    {
        b.Set("Propeller", propeller);
    }
    b.End();
}

// The stabiliser and the fin, both with their quarter chord at stabX; with a propeller named, both sit in its wash.
void BuildTail(qzmodelbuilder& b, double stabX, double stabZ, double stabSpan, double stabChord, double finHeight,
               double finChord, const char* propeller)
{
    qzairplaneblocks::tail_shape tail;
    tail.stabX = stabX;
    tail.stabZ = stabZ;
    tail.stabSpan = stabSpan;
    tail.stabChord = stabChord;
    tail.finHeight = finHeight;
    tail.finChord = finChord;
    tail.controlChordFraction = kControlChordFraction;
    qzairplaneblocks::AddTail(b, tail, propeller);
}

void BuildComponents(qzmodelbuilder& b, const airfoil_library& library, const trainer_variant& variant)
{
    BuildAirframe(b, library, kMass, kRollGyration, kPitchGyration, kYawGyration);

    // Its cockpit view, the first camera of the model: the simulator offers it among the model's views.
    qzairplaneblocks::AddCockpit(b, kPilotEye[0], kPilotEye[1], kPilotEye[2]);

    BuildServos(b, kAileronThrow, kElevatorThrow, kRudderThrow);

    wing_shape wing;
    wing.span = kWingSpan;
    wing.area = kWingArea;
    wing.z = kWingZ;
    wing.dihedral = kDihedral;
    wing.aileronStart = kAileronSpanStart;
    wing.leadingEdge = kWingLeadingEdgeX;
    wing.chord = kWingChord;
    wing.incidence = kWingIncidence;
    BuildWing(b, wing, "Propeller");
    // Hanging on its propeller at no airspeed, the aerobatic model is steered by the wash over its tail alone.
    BuildTail(b, kStabX, kStabZ, kStabSpan, kStabChord, kFinHeight, kFinChord,
              variant.aerobatic ? "Propeller" : nullptr);

    b.Begin("aerofuselage", "FuselageDrag");
    b.Set("Body", "Fuselage");
    // The fuselage's share of CD0 through its frontal coefficient, which acts on the segments' mean frontal area;
    // broadside it is a box.
    const double frontal = qzairplaneblocks::SetFuselageStations(b, kFuselageStationX, kFuselageWidth, kFuselageHeight,
                                                                 std::size(kFuselageStationX));
    b.Set("Cdx", kFuselageDragCoefficient * kWingArea / frontal);
    b.Set("Cdy", kFuselageBroadside);
    b.Set("Cdz", kFuselageBroadside);
    b.End();

    b.Begin("aerodrag", "GearDrag");
    b.Set("Body", "Fuselage");
    b.Set("R0", Vector(0.0, 0.0, kExtraDragZ));
    b.Set("Kd", kExtraDragCoefficient * kWingArea);
    b.End();

    if (variant.glow)
    {
        BuildGlowPower(b);
    }
    else
    {
        BuildElectricPower(b, variant.aerobatic);
    }

    // The aerodynamic propeller: blade speed from the shaft, reaction torque on the shaft.
    b.Begin("aeropropeller", "Propeller");
    b.Set("Body", "Fuselage");
    b.Set("R0", Vector(kPropellerX, 0.0, 0.0));
    b.Set("Radius", variant.propellerRadius);
    b.Set("Pitch", variant.propellerPitch);
    b.Set("Inertia", variant.propellerInertia);
    b.Set("EngineRotationSpeed", "Shaft.GetRotationSpeed");
    b.Set("AddTorque", "Shaft.AddTorque");
    b.Set("AddInertia", "Shaft.AddInertia");
    if (variant.glow)
    {
        // A broken propeller stalls the engine.
        b.Set("DamageOnCrash", "Engine.Damage");
    }
    b.End();

    // Where the gear gives way the airframe meets the ground: a crash, and never a fall through it.
    b.AddHull("FuselageHull", "Fuselage", "fuselage", kHullSpring, kHullDamping, true);
    b.AddHull("WingHull", "Fuselage", "wing", kHullSpring, kHullDamping, true);

    if (variant.floats)
    {
        BuildFloats(b);
        return;
    }

    const struct
    {
        const char* name;
        double x;
        double y;
    } wheels[] = {{"NoseWheel", kNoseWheelX, 0.0},
                  {"LeftWheel", kMainWheelX, kMainWheelY},
                  {"RightWheel", kMainWheelX, -kMainWheelY}};

    for (const auto& wheel : wheels)
    {
        b.Begin("wheelhull", wheel.name);
        b.Set("Body", "Fuselage");
        b.Set("R0", Vector(wheel.x, wheel.y, kWheelZ));
        b.Set("Radius", kWheelRadius);
        b.Set("K", kWheelSpring);
        b.Set("D", kWheelDamping);
        b.End();
    }

    b.Begin("hook", "TowHook");
    b.Set("Body", "Fuselage");
    b.Set("R0", Vector(kTowHookX, 0.0, 0.0));
    b.End();
}

void FillInformation(modelinformation& info, const trainer_variant& variant)
{
    info.m_DisplayName = Text(variant.displayName);
    info.m_Mass = kMass;
    info.m_WingSpan = kWingSpan;
    info.m_MinimumSpeed = 7.0;
    info.m_MaximumSpeed = 30.0;
    info.m_Airplane = true;
    info.m_Aerobatic = variant.aerobatic;
    info.m_Gear = !variant.floats;
    info.m_FloatPlane = variant.floats;
    info.m_ContactPoints.Clear();
    if (variant.floats)
    {
        // The four corners of the float bottoms.
        for (const double y : {kFloatY, -kFloatY})
        {
            for (const double x : {0.5 * kFloatLength, -0.5 * kFloatLength})
            {
                const double bottom = -0.5 * kFloatHeight;
                info.m_ContactPoints.PushBack(qzvector4d{kFloatX + x + kFloatShear * bottom, y, kFloatZ + bottom, 0.0});
            }
        }
        return;
    }
    const double points[][3] = {
        {kNoseWheelX, 0.0, kWheelZ}, {kMainWheelX, kMainWheelY, kWheelZ}, {kMainWheelX, -kMainWheelY, kWheelZ}};
    for (const auto& p : points)
    {
        info.m_ContactPoints.PushBack(qzvector4d{p[0], p[1], p[2], kWheelRadius});
    }
}

// The skins, made by the texture tool from tools/textool/recipes/skins.qzr into data/texture and named from the
// model's folder, where the mesh is read. Each is a 256 x 256 atlas whose regions the tables below name in texels
// from its top-left corner, as the recipe draws them. Every trainer variant wears trainer_skin, which the red paint
// scheme replaces by that file name.
constexpr const char* kSkinTexture = "../../texture/trainer_skin";
constexpr const char* kGliderSkinTexture = "../../texture/glider_skin";
constexpr double kAtlasSide = 256.0; // texels

using atlas_rect = qzmodelbuilder::atlas_rect;

// The trainer's atlas: fuselage sides, top and bottom (nose at the left on the left side and the bottom, at the
// right on the right side and the top), wing top and bottom (left tip at the top), the span of the wing's edges,
// stabiliser, fin and float sides, the propeller's blades and disc, and swatches of white, yellow, blue, black, tyre
// and window.
constexpr atlas_rect kFuselageLeft{0, 0, 192, 32};
constexpr atlas_rect kFuselageRight{0, 32, 192, 64};
constexpr atlas_rect kFuselageTop{0, 64, 192, 96};
constexpr atlas_rect kFuselageBottom{0, 96, 192, 128};
constexpr atlas_rect kWingTop{192, 0, 224, 256};
constexpr atlas_rect kWingBottom{224, 0, 256, 256};
constexpr atlas_rect kWingEdge{0, 144, 192, 152};
constexpr atlas_rect kStabSurface{0, 160, 24, 240};
constexpr atlas_rect kFinSide{32, 160, 80, 216};
constexpr atlas_rect kFinOtherSide{80, 160, 32, 216}; // mirrored: its front at the left too
constexpr atlas_rect kFloatSide{96, 160, 192, 176};
constexpr atlas_rect kBladeFace{96, 128, 192, 136}; // a blade's length across, both tips painted
constexpr atlas_rect kPropellerDisc{112, 184, 144, 216};
constexpr atlas_rect kWhite = atlas_rect::Swatch(0, 128);
constexpr atlas_rect kYellow = atlas_rect::Swatch(1, 128);
constexpr atlas_rect kBlue = atlas_rect::Swatch(2, 128);
constexpr atlas_rect kBlack = atlas_rect::Swatch(3, 128);
constexpr atlas_rect kTyre = atlas_rect::Swatch(4, 128);

// The glider's atlas, laid out alike: fuselage, boom sides, wing, wing edges, stabiliser, fin, and swatches of
// white, orange, window, tyre and red.
constexpr atlas_rect kGliderFuselageLeft{0, 0, 192, 24};
constexpr atlas_rect kGliderFuselageRight{0, 24, 192, 48};
constexpr atlas_rect kGliderFuselageTop{0, 48, 192, 64};
constexpr atlas_rect kGliderFuselageBottom{0, 64, 192, 80};
constexpr atlas_rect kGliderBoomSide{0, 80, 192, 88};
constexpr atlas_rect kGliderBoomOtherSide{192, 80, 0, 88};
constexpr atlas_rect kGliderWingTop{192, 0, 224, 256};
constexpr atlas_rect kGliderWingBottom{224, 0, 256, 256};
constexpr atlas_rect kGliderWingEdge{0, 96, 192, 104};
constexpr atlas_rect kGliderStabSurface{0, 112, 24, 192};
constexpr atlas_rect kGliderFinSide{32, 112, 80, 168};
constexpr atlas_rect kGliderFinOtherSide{80, 112, 32, 168};
constexpr atlas_rect kGliderWhite = atlas_rect::Swatch(0, 232);
constexpr atlas_rect kGliderOrange = atlas_rect::Swatch(1, 232);
constexpr atlas_rect kGliderTyre = atlas_rect::Swatch(3, 232);

// The first primitive naming a material introduces it: that one carries its texture.
void Skin(qzmeshtool_primitive& p, const char* texture = kSkinTexture)
{
    qzmodelbuilder::Skin(p, texture);
}

void Region(qzmeshtool_primitive& p, const atlas_rect& rect)
{
    qzmodelbuilder::Region(p, kAtlasSide, rect);
}

// A box's faces in the order +x, -x, +y, -y, +z, -z: front, back, left, right, top, bottom.
void FaceRegions(qzmeshtool_primitive& p, const atlas_rect (&faces)[6])
{
    qzmodelbuilder::FaceRegions(p, kAtlasSide, faces);
}

// The propeller's parts, each with its shaft along x through (kPropellerX, 0, 0): a spinner and two sharp blades
// lying level (where two stops rest them), a band of blurred blades and the disc a fast propeller sweeps. None
// collides. Their placements are baked into their points (see BuildVisuals), since the blade and disc shaders measure
// each point's distance from the shaft in mesh coordinates.
const char* const kPropellerParts[] = {"spinner", "propellerblade1", "propellerblade2", "propellerblur",
                                       "propellerdisc"};

// The matrix that turns a primitive's z axis onto x and puts its base at x.
void AlongShaft(qzmeshtool_primitive& p, double x)
{
    p.matrix.m[0] = 0.0;
    p.matrix.m[2] = -1.0;
    p.matrix.m[8] = 1.0;
    p.matrix.m[10] = 0.0;
    p.matrix.m[12] = x;
}

void BuildPropellerMesh(qzmeshtool_recipe& recipe, double radius)
{
    qzmeshtool_primitive& spinner = *recipe.geometries.EmplaceBack();
    spinner.name = "spinner";
    spinner.kind = "cone";
    spinner.material = "propeller";
    spinner.radius = kSpinnerRadius;
    spinner.height = kSpinnerLength;
    spinner.segments = 16;
    spinner.collision = 0;
    AlongShaft(spinner, kPropellerX - 0.5 * kBladeThickness);
    Skin(spinner);
    Region(spinner, kYellow);

    const double length = radius - kSpinnerRadius;
    for (const double side : {1.0, -1.0})
    {
        qzmeshtool_primitive& blade =
            qzmodelbuilder::Box(recipe, side > 0.0 ? "propellerblade1" : "propellerblade2", "propeller", kPropellerX,
                                side * (kSpinnerRadius + 0.5 * length), 0.0, kBladeThickness, length, kBladeChord);
        blade.collision = 0;
        FaceRegions(blade, {kBladeFace, kBladeFace, kBlack, kBlack, kBlack, kBlack});
    }

    qzmeshtool_primitive& blur =
        qzmodelbuilder::Box(recipe, "propellerblur", "propeller", kPropellerX + kBladeThickness, 0.0, 0.0,
                            0.5 * kBladeThickness, 2.0 * radius, kBlurredChord);
    blur.collision = 0;
    FaceRegions(blur, {kBladeFace, kBladeFace, kBlack, kBlack, kBlack, kBlack});

    qzmeshtool_primitive& disc = *recipe.geometries.EmplaceBack();
    disc.name = "propellerdisc";
    disc.kind = "cylinder";
    disc.material = "propeller";
    disc.radius = radius;
    disc.height = 0.002;
    disc.segments = 32;
    disc.collision = 0;
    AlongShaft(disc, kPropellerX + kBladeThickness);
    // The blades' painted tips sweep a coloured ring over most of the disc.
    Region(disc, kPropellerDisc);
}

void BuildMesh(qzmeshtool_recipe& recipe, const trainer_variant& variant)
{
    qzmeshtool_primitive& fuselage =
        qzmodelbuilder::Box(recipe, "fuselage", "fuselage", -0.25, 0.0, 0.0, 1.22, 0.12, 0.14);
    Skin(fuselage);
    FaceRegions(fuselage, {kYellow, kBlue, kFuselageLeft, kFuselageRight, kFuselageTop, kFuselageBottom});
    qzmeshtool_primitive& wing = qzmodelbuilder::Box(recipe, "wing", "wing", kWingLeadingEdgeX - 0.5 * kWingChord, 0.0,
                                                     kWingZ, kWingChord, kWingSpan, 0.023);
    Skin(wing);
    FaceRegions(wing, {kWingEdge, kWingEdge, kBlue, kBlue, kWingTop, kWingBottom});
    qzmeshtool_primitive& stabiliser = qzmodelbuilder::Box(recipe, "stabiliser", "tail", kStabX - 0.25 * kStabChord,
                                                           0.0, kStabZ, kStabChord, kStabSpan, 0.01);
    Skin(stabiliser);
    FaceRegions(stabiliser, {kWhite, kWhite, kBlue, kBlue, kStabSurface, kStabSurface});
    qzmeshtool_primitive& fin = qzmodelbuilder::Box(recipe, "fin", "tail", kStabX - 0.25 * kFinChord, 0.0,
                                                    kStabZ + 0.5 * kFinHeight, kFinChord, 0.01, kFinHeight);
    FaceRegions(fin, {kBlue, kBlue, kFinSide, kFinOtherSide, kBlue, kWhite});
    if (variant.floats)
    {
        for (const double y : {kFloatY, -kFloatY})
        {
            qzmeshtool_primitive& f = qzmodelbuilder::Box(recipe, y > 0.0 ? "leftfloat" : "rightfloat", "float",
                                                          kFloatX, y, kFloatZ, kFloatLength, kFloatWidth, kFloatHeight);
            f.matrix.m[8] = kFloatShear; // x grows with z
            FaceRegions(f, {kWhite, kWhite, kFloatSide, kFloatSide, kWhite, kWhite});
            if (y > 0.0)
            {
                Skin(f);
            }
        }
    }
    const double wheels[][2] = {{kNoseWheelX, 0.0}, {kMainWheelX, kMainWheelY}, {kMainWheelX, -kMainWheelY}};
    const char* names[] = {"nosewheel", "leftwheel", "rightwheel"};
    for (int i = 0; i < 3 && !variant.floats; ++i)
    {
        qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
        p.name = qzstring_u8::ConstructFromChars(64, names[i]);
        p.kind = "cylinder";
        p.material = "tyre";
        p.radius = kWheelRadius;
        p.height = 0.02;
        p.segments = 16;
        // The cylinder's axis (z) turned onto y, centred on the wheel.
        p.matrix.m[5] = 0.0;
        p.matrix.m[6] = 1.0;
        p.matrix.m[9] = -1.0;
        p.matrix.m[10] = 0.0;
        p.matrix.m[12] = wheels[i][0];
        p.matrix.m[13] = wheels[i][1] + 0.01;
        p.matrix.m[14] = kWheelZ;
        Region(p, kTyre);
        if (i == 0)
        {
            Skin(p);
        }
    }
    BuildPropellerMesh(recipe, variant.propellerRadius);
}

// The glider: the trainer's blocks without a power train.
void BuildGliderComponents(qzmodelbuilder& b, const airfoil_library& library)
{
    BuildAirframe(b, library, kGliderMass, kGliderRollGyration, kGliderPitchGyration, kGliderYawGyration);
    BuildServos(b, kGliderAileronThrow, kGliderElevatorThrow, kGliderRudderThrow, "Rudder");

    wing_shape wing;
    wing.span = kGliderSpan;
    wing.area = kGliderWingArea;
    wing.z = kGliderWingZ;
    wing.dihedral = kGliderDihedral;
    wing.aileronStart = kGliderAileronStart;
    wing.leadingEdge = kGliderLeadingEdgeX;
    wing.chord = kGliderChord;
    wing.incidence = kGliderIncidence;
    BuildWing(b, wing, nullptr);
    BuildTail(b, kGliderStabX, kGliderStabZ, kGliderStabSpan, kGliderStabChord, kGliderFinHeight, kGliderFinChord,
              nullptr);

    b.Begin("aerofuselage", "FuselageDrag");
    b.Set("Body", "Fuselage");
    const double frontal = qzairplaneblocks::SetFuselageStations(b, kGliderStationX, kGliderWidth, kGliderHeight,
                                                                 std::size(kGliderStationX));
    // The fuselage component samples each segment at two points, each with the segment's whole frontal area.
    b.Set("Cdx", kGliderFuselageDrag * kGliderWingArea / (2.0 * frontal));
    b.Set("Cdy", kFuselageBroadside);
    b.Set("Cdz", kFuselageBroadside);
    b.End();

    b.Begin("aerodrag", "ExtraDrag");
    b.Set("Body", "Fuselage");
    b.Set("R0", Vector(0.0, 0.0, 0.0));
    b.Set("Kd", kGliderExtraDrag * kGliderWingArea);
    b.End();

    const struct
    {
        const char* name;
        const double* r0;
    } hooks[] = {{"LaunchHook", kLaunchHook}, {"WinchHook", kWinchHook}, {"TowHook", kTowHook}};

    for (const auto& h : hooks)
    {
        b.Begin("hook", h.name);
        b.Set("Body", "Fuselage");
        b.Set("R0", Vector(h.r0[0], h.r0[1], h.r0[2]));
        b.End();
    }

    b.Begin("wheelhull", "BellyWheel");
    b.Set("Body", "Fuselage");
    b.Set("R0", Vector(kBellyWheelX, 0.0, kBellyWheelZ));
    b.Set("Radius", kBellyWheelRadius);
    b.Set("K", kBellyWheelSpring);
    b.Set("D", kBellyWheelDamping);
    b.End();

    const double half = 0.5 * kGliderSpan;
    const double dz = std::tan(kGliderDihedral) * half;
    const double tipX = kGliderLeadingEdgeX - 0.5 * kGliderChord;

    const struct
    {
        const char* name;
        double x, y, z;
    } skids[] = {{"LeftTipSkid", tipX, half, kGliderWingZ + dz},
                 {"RightTipSkid", tipX, -half, kGliderWingZ + dz},
                 {"TailSkid", kTailSkidX, 0.0, kTailSkidZ}};

    // The nose meeting the ground is a crash; the wing rests on its tip skids and slides on its hull.
    b.AddHull("FuselageHull", "Fuselage", "fuselage", 0.4 * kHullSpring, 0.4 * kHullDamping, true);
    b.AddHull("WingHull", "Fuselage", "wing", 0.4 * kHullSpring, 0.4 * kHullDamping, false);

    for (const auto& skid : skids)
    {
        b.Begin("collisionsphere", skid.name);
        b.Set("Body", "Fuselage");
        b.Set("R0", Vector(skid.x, skid.y, skid.z));
        b.Set("Radius", kSkidRadius);
        b.Set("K", kSkidSpring);
        b.Set("D", kSkidDamping);
        b.End();
    }
}

void FillGliderInformation(modelinformation& info, const trainer_variant& variant)
{
    info.m_DisplayName = Text(variant.displayName);
    info.m_Mass = kGliderMass;
    info.m_WingSpan = kGliderSpan;
    info.m_MinimumSpeed = kGliderMinimumSpeed;
    info.m_MaximumSpeed = kGliderMaximumSpeed;
    info.m_Airplane = false;
    info.m_Glider = true;
    info.m_Gear = false;
    info.m_ContactPoints.Clear();
    const double tipX = kGliderLeadingEdgeX - 0.5 * kGliderChord;
    const double tipZ = kGliderWingZ + std::tan(kGliderDihedral) * 0.5 * kGliderSpan;
    const double points[][4] = {{kBellyWheelX, 0.0, kBellyWheelZ, kBellyWheelRadius},
                                {kTailSkidX, 0.0, kTailSkidZ, kSkidRadius},
                                {tipX, 0.5 * kGliderSpan, tipZ, kSkidRadius},
                                {tipX, -0.5 * kGliderSpan, tipZ, kSkidRadius}};
    for (const auto& p : points)
    {
        info.m_ContactPoints.PushBack(qzvector4d{p[0], p[1], p[2], p[3]});
    }
}

void BuildGliderMesh(qzmeshtool_recipe& recipe)
{
    qzmeshtool_primitive& fuselage =
        qzmodelbuilder::Box(recipe, "fuselage", "fuselage", 0.075, 0.0, 0.0, 0.75, 0.06, 0.07);
    Skin(fuselage, kGliderSkinTexture);
    FaceRegions(fuselage, {kGliderOrange, kGliderWhite, kGliderFuselageLeft, kGliderFuselageRight, kGliderFuselageTop,
                           kGliderFuselageBottom});
    qzmeshtool_primitive& boom = qzmodelbuilder::Box(recipe, "boom", "fuselage", -0.59, 0.0, 0.0, 0.58, 0.02, 0.025);
    FaceRegions(boom, {kGliderWhite, kGliderWhite, kGliderBoomSide, kGliderBoomOtherSide, kGliderWhite, kGliderWhite});
    qzmeshtool_primitive& wing = qzmodelbuilder::Box(recipe, "wing", "wing", kGliderLeadingEdgeX - 0.5 * kGliderChord,
                                                     0.0, kGliderWingZ, kGliderChord, kGliderSpan, 0.015);
    Skin(wing, kGliderSkinTexture);
    FaceRegions(wing,
                {kGliderWingEdge, kGliderWingEdge, kGliderOrange, kGliderOrange, kGliderWingTop, kGliderWingBottom});
    qzmeshtool_primitive& stabiliser =
        qzmodelbuilder::Box(recipe, "stabiliser", "tail", kGliderStabX - 0.25 * kGliderStabChord, 0.0, kGliderStabZ,
                            kGliderStabChord, kGliderStabSpan, 0.008);
    Skin(stabiliser, kGliderSkinTexture);
    FaceRegions(stabiliser,
                {kGliderWhite, kGliderWhite, kGliderOrange, kGliderOrange, kGliderStabSurface, kGliderStabSurface});
    qzmeshtool_primitive& fin =
        qzmodelbuilder::Box(recipe, "fin", "tail", kGliderStabX - 0.25 * kGliderFinChord, 0.0,
                            kGliderStabZ + 0.5 * kGliderFinHeight, kGliderFinChord, 0.008, kGliderFinHeight);
    FaceRegions(fin, {kGliderWhite, kGliderWhite, kGliderFinSide, kGliderFinOtherSide, kGliderOrange, kGliderWhite});
    qzmeshtool_primitive& wheel = *recipe.geometries.EmplaceBack();
    wheel.name = "bellywheel";
    wheel.kind = "cylinder";
    wheel.material = "tyre";
    wheel.radius = kBellyWheelRadius;
    wheel.height = 0.012;
    wheel.segments = 16;
    wheel.matrix.m[5] = 0.0;
    wheel.matrix.m[6] = 1.0;
    wheel.matrix.m[9] = -1.0;
    wheel.matrix.m[10] = 0.0;
    wheel.matrix.m[12] = kBellyWheelX;
    wheel.matrix.m[13] = 0.006;
    wheel.matrix.m[14] = kBellyWheelZ;
    Skin(wheel, kGliderSkinTexture);
    Region(wheel, kGliderTyre);
}

// The propeller's visual node: it turns the spinner and sharp blades with the propeller's angle, shows the blurred
// blades while slow and fades the disc in as it speeds up, rests level (two stops) and is hidden once broken.
bool AddPropellerNode(qzmodelbuilder& b, const trainer_variant& variant)
{
    return b.AddNode("propellergraphics", {{"Name", "Propeller"},
                                           {"GeometryList", "spinner propellerblade1 propellerblade2"},
                                           {"PositionID", "Fuselage.R"},
                                           {"OrientationID", "Fuselage.Q"},
                                           {"AngleID", "Propeller.RotationAngle"},
                                           {"RotationSpeedID", "Propeller.RotationSpeed"},
                                           {"DamageID", "Propeller.Damaged"},
                                           {"Axis", Vector(1.0, 0.0, 0.0)},
                                           {"Pivot", Vector(kPropellerX, 0.0, 0.0)},
                                           {"BladeNumber", "2"},
                                           {"GeometryBlurred", "propellerblur"},
                                           {"GeometryDisk", "propellerdisc"},
                                           {"Radius", Number(variant.propellerRadius)},
                                           {"NumberStops", "2"}});
}

// The wheels' visual nodes: each placed with the fuselage, turned about its axle (y) through its centre by its
// wheel's rolling angle, its tyre flattened towards the ground its wheel touches.
bool AddWheelNodes(qzmodelbuilder& b)
{
    const struct
    {
        const char* node;
        const char* geometry;
        const char* wheel;
        double x;
        double y;
    } wheels[] = {{"NoseWheelGraphics", "nosewheel", "NoseWheel", kNoseWheelX, 0.0},
                  {"LeftWheelGraphics", "leftwheel", "LeftWheel", kMainWheelX, kMainWheelY},
                  {"RightWheelGraphics", "rightwheel", "RightWheel", kMainWheelX, -kMainWheelY}};

    for (const auto& wheel : wheels)
    {
        b.BakePlacement(wheel.geometry);
        const std::string name = wheel.wheel;
        if (!b.AddNode("graphics_wheel", {{"Name", wheel.node},
                                          {"GeometryList", wheel.geometry},
                                          {"PositionID", "Fuselage.R"},
                                          {"OrientationID", "Fuselage.Q"},
                                          {"AngleID", name + ".RotationAngle"},
                                          {"GroundID", name + ".Ground"},
                                          {"Axis", Vector(0.0, 1.0, 0.0)},
                                          {"Pivot", Vector(wheel.x, wheel.y, kWheelZ)},
                                          {"Radius", Number(kWheelRadius)},
                                          {"RimRadius", Number(0.5 * kWheelRadius)}}))
        {
            return false;
        }
    }
    return true;
}

// The visual nodes: the airframe's parts drawn rigidly with the fuselage body, whose position and orientation
// messages they follow, and the propeller turning with its shaft.
bool BuildVisuals(qzmodelbuilder& b, const trainer_variant& variant)
{
    const bool glider = variant.glider;
    if (glider)
    {
        return b.AddRigidNode("Airframe", "fuselage boom wing stabiliser fin", "Fuselage") &&
               b.AddRigidNode("Gear", "bellywheel", "Fuselage");
    }
    for (const char* part : kPropellerParts)
    {
        b.BakePlacement(part);
    }
    if (variant.floats)
    {
        return b.AddRigidNode("Airframe", "fuselage wing stabiliser fin", "Fuselage") &&
               b.AddRigidNode("Floats", "leftfloat rightfloat", "Fuselage") && AddPropellerNode(b, variant);
    }
    return b.AddRigidNode("Airframe", "fuselage wing stabiliser fin", "Fuselage") && AddWheelNodes(b) &&
           AddPropellerNode(b, variant);
}

// The engine sound: its layers follow the shaft's speed (rad/s) and the throttle position (0 to 1) of the motor or
// engine, and sound from the fuselage, moving with it.
bool BuildSounds(qzmodelbuilder& b, bool glow)
{
    const std::string source = glow ? "Engine.RPM" : "Motor.RotationSpeed";
    const std::string throttle = glow ? "Engine.ThrottlePosition" : "Motor.ThrottlePosition";
    const char* const files[3] = {"low", "mid", "high"};
    const double* rpm = glow ? kGlowLayerRpm : kMotorLayerRpm;
    const double loudness = glow ? kGlowLoudness : kMotorLoudness;
    std::string names[3];
    std::string curves[3];
    for (int k = 0; k < 3; ++k)
    {
        names[k] = std::string(glow ? "glow-" : "motor-") + files[k] + ".wav";
        const double* curve = glow ? kGlowCurves[k] : kMotorCurves[k];
        const int points = glow ? kGlowCurvePoints[k] : kMotorCurvePoints[k];
        for (int j = 0; j < 2 * points; ++j)
        {
            if (j > 0)
            {
                curves[k] += ' ';
            }
            curves[k] += Number(curve[j]);
        }
    }
    return b.AddSound("soundengine", {{"Name", "EngineSound"},
                                      {"PositionID", "Fuselage.R"},
                                      {"VelocityID", "Fuselage.V"},
                                      {"RPMID", source},
                                      {"VolumeID", throttle},
                                      {"Sound0", names[0]},
                                      {"Sound1", names[1]},
                                      {"Sound2", names[2]},
                                      {"SoundVolumeFactor0", Number(loudness)},
                                      {"SoundVolumeFactor1", Number(loudness)},
                                      {"SoundVolumeFactor2", Number(loudness)},
                                      {"Sound0RPM", Number(rpm[0])},
                                      {"Sound1RPM", Number(rpm[1])},
                                      {"Sound2RPM", Number(rpm[2])},
                                      {"Volume0", curves[0]},
                                      {"Volume1", curves[1]},
                                      {"Volume2", curves[2]}});
}

// The glider's variometer tone: the telemetry's climb rate picks and pitches the four tones of tools/make_sounds;
// it sounds only while the pilot shows the vario window with its tone switched on.
bool BuildVarioSound(qzmodelbuilder& b)
{
    return b.AddSound("soundvario", {{"Name", "VarioSound"},
                                     {"VarioID", "Telemetry.Vario"},
                                     {"SoundAscent", "vario_ascent.wav"},
                                     {"SoundDescent", "vario_descent.wav"},
                                     {"SoundHold", "vario_hold.wav"},
                                     {"SoundWarning", "vario_warning.wav"},
                                     {"AscentThreshold", "0.2"},
                                     {"DescentThreshold", "-0.8"},
                                     {"WarningThreshold", "-6"},
                                     {"AscentRange", "4"},
                                     {"DescentRange", "8"}});
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_trainer: %s\n", message.c_str());
    return 1;
}

int Run(const std::string& folder, const std::string& airfoilFolder, const trainer_variant& variant)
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
    qzmodelbuilder b(model, "make_trainer");
    if (variant.glider)
    {
        BuildGliderComponents(b, library);
    }
    else
    {
        BuildComponents(b, library, variant);
    }
    if (b.Failed())
    {
        return Fail("the model could not be built");
    }
    b.Finish();
    if (variant.glider)
    {
        FillGliderInformation(model.GetInformation(), variant);
    }
    else
    {
        FillInformation(model.GetInformation(), variant);
    }
    if (!BuildVisuals(b, variant))
    {
        return Fail("the visual nodes could not be built");
    }
    if (!variant.glider && !BuildSounds(b, variant.glow))
    {
        return Fail("the engine sound could not be built");
    }
    if (variant.glider && !BuildVarioSound(b))
    {
        return Fail("the variometer sound could not be built");
    }

    qzmeshtool_recipe recipe;
    if (variant.glider)
    {
        BuildGliderMesh(recipe);
    }
    else
    {
        BuildMesh(recipe, variant);
    }
    if (variant.floats)
    {
        // A swimmer reads its hull from the collision points as they stand, in the model's frame.
        b.BakePlacement("leftfloat");
        b.BakePlacement("rightfloat");
    }
    for (const trainer_picker& picker : kPickers)
    {
        if (std::strcmp(picker.name, variant.name) == 0)
        {
            modelinformation::SetDescription(model.GetInformation(), Text(picker.description));
        }
    }
    std::string error;
    if (!b.Save(folder + "/" + variant.name, recipe, error))
    {
        return Fail(error);
    }
    if (std::strcmp(variant.name, "trainer40") == 0 && !WriteRedScheme(folder, error))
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
    const char* name = argc == 4 ? argv[3] : qzdefaultcontent::kAircraft;
    for (const trainer_variant& variant : kVariants)
    {
        if ((argc == 3 || argc == 4) && std::strcmp(name, variant.name) == 0)
        {
            return Run(argv[1], argv[2], variant);
        }
    }
    std::fprintf(stderr, "usage: make_trainer <output folder> <folder holding airfoils.qzd> [trainer40 | "
                         "trainer40glow | glider2m | trainer40floats | trainer40aero]\n");
    return 2;
}
