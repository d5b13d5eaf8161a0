#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "core/types/qztyped_pointer.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "modelbuilder/qzmodelbuilder.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

// make_heli <output folder>
//
// Writes trainerheli.qzd, trainerheli.qzc and trainerheli.qzb: an electric flybar helicopter of 1.2 m rotor
// diameter and 1.5 kg. The frame carries the battery, the motor and the skids; the hub turns free about the shaft
// on a joint and carries both blades bolted to it; the flybar teeters on the hub. The motor turns the hub through a
// gear with a free wheel and a torque joint on the shaft, and a second gear on the same shaft drives the
// variable-pitch tail rotor. A flight-phase mixer turns the collective stick into blade pitch and a throttle
// command (normal, idle-up and autorotation, from two switches), a speed controller holds the head speed through
// the motor, and a heading-hold gyro flies the tail from the rudder stick. Two hooks under the skids (SkidLeftHook,
// SkidRightHook) carry the heli precision contest's balls. The rotor head draws blurred blades and a
// disc that fade in with the head speed, and the blades fade out as it speeds up. Built in memory from components
// created by type name and written only through the model's own writers and the mesh tool's; the same run always writes
// the same bytes.
//
// Frame: x forward, y to the left, z up, origin at the frame's centre of gravity. The rotor turns clockwise seen
// from above.
namespace
{
constexpr double kPi = std::numbers::pi;

// ---- Figures (every number the files carry comes from here) ----

// Mass: a 500-size electric trainer helicopter ready to fly, 1.5 kg: frame with canopy, skids, servos and
// electronics 0.62 kg, 3-cell 2200 mAh pack 0.19 kg, motor and speed controller 0.27 kg, tail boom, tail rotor and
// drive 0.21 kg (all in the frame body, 1.29 kg); hub 0.05 kg, two blades of 0.06 kg, flybar with paddles 0.04 kg.
constexpr double kFrameMass = 1.29;  // kg
constexpr double kHubMass = 0.05;    // kg
constexpr double kBladeMass = 0.06;  // kg
constexpr double kFlybarMass = 0.04; // kg

// Frame inertia from radii of gyration usual for a pod-and-boom helicopter of 0.9 m length: roll 0.07 m (narrow
// pod), pitch and yaw 0.15 m (boom and tail rotor far aft).
constexpr double kRollGyration = 0.07; // m
constexpr double kPitchGyration = 0.15;
constexpr double kYawGyration = 0.15;

// Main rotor: radius 0.6 m, blades 0.45 m from the grips at 0.15 m, chord 45 mm (500-size wooden trainer
// blades): area 0.02025 m² a blade, solidity 2·c/(πR) = 0.048. Hub 0.25 m above the frame's centre of gravity.
constexpr double kRotorRadius = 0.6;                       // m
constexpr double kBladeRoot = 0.15;                        // m
constexpr double kBladeLength = kRotorRadius - kBladeRoot; // m
constexpr double kBladeChord = 0.045;                      // m
constexpr double kHubHeight = 0.25;                        // m
// A blade as a thin rod about its middle: m·L²/12 flapwise and edgewise, m·c²/12 about its span.
constexpr double kBladeFlapInertia = kBladeMass * kBladeLength * kBladeLength / 12.0;
constexpr double kBladeSpanInertia = kBladeMass * kBladeChord * kBladeChord / 12.0;
// The head block with its grips, mixing arms and swashplate links, lumped: it gives the rotor some inertia about
// the blades' span, which two thin blades alone lack.
constexpr double kHubInertia = 3e-4; // kg·m²

// Rotor visuals: blurred blades three chords wide through the hub, and a disc of the rotor's radius 4 mm above the
// blades, 2 mm thick, of 48 segments.
constexpr double kBlurredWidth = 3.0 * kBladeChord; // m
constexpr double kDiscLift = 0.004;                 // m
constexpr double kDiscThickness = 0.002;            // m
constexpr int32_t kDiscSegments = 48;

// Swashplate: ±0.15 rad collective (±8.6°), ±0.1 rad cyclic of which half reaches the blades directly and the rest
// through the flybar. The flybar mixing is light (0.1 rad of blade pitch per unit flybar tilt, a quarter of a
// flapping head's): the bolted rotor answers the flybar without a flapping lag, and the usual 0.4 turns the
// flybar's damping into a growing wobble of the frame.
constexpr double kCollectiveTravel = 0.15;
constexpr double kCyclicTravel = 0.1;
constexpr double kCyclicDirect = 0.5;
constexpr double kCyclicPaddle = 0.1;
// The blades are bolted to the hub, so a cyclic pitch change tilts the rotor's lift at once, without the quarter
// turn of lag of a flapping rotor: the swashplate is phased a quarter turn back. Swashplate servos of 50 ms
// (rate constant 20); +1 nick, the stick pushed away, lowers the nose.
constexpr double kSwashplateRotation = kPi / 2.0;
// The stabiliser: 4 rad/s of pitch or roll rate at full cyclic, its overall gain 1.
constexpr double kStabiliserRate = 4.0;
constexpr double kStabiliserGain = 1.0;
constexpr double kServoSpeed = 20.0;
// Friction of the swashplate bearings under cyclic: 0.001 N·m per rad/s of rotor speed at full cyclic.
constexpr double kCyclicFriction = 0.001;

// Flybar: paddles of 50 × 50 mm at 0.2 m, 20 mm above the blades; rod inertia with the paddles as point masses.
constexpr double kPaddleRadius = 0.2;   // m
constexpr double kPaddleArea = 0.0025;  // m²
constexpr double kFlybarHeight = 0.27;  // m
constexpr double kFlybarInertia = 8e-4; // kg·m², about its pivot and the shaft
constexpr double kFlybarRodInertia = 1e-4;

// Joints. Shaft: the hub holds its place (4e4 N/m, a quarter of critical damping) and the shaft's direction
// (60 N·m/rad, damped so that the rotor's precession on it settles within a few turns), free about the shaft.
// Stiffer springs would ring faster than the physics step can follow on the rotor's small inertia about the
// blades' span. Flybar pivot: stiff but for the teeter about the axis across the
// rod, which a little friction damps.
constexpr double kShaftForceStiffness = 4e4;
constexpr double kShaftForceDamping = 40.0;
constexpr double kShaftTiltStiffness = 60.0;
constexpr double kShaftTiltDamping = 2.0;
constexpr double kPivotForceStiffness = 5000.0;
constexpr double kPivotForceDamping = 5.0;
constexpr double kPivotTiltStiffness = 20.0;
constexpr double kPivotTiltDamping = 0.03;
constexpr double kPivotTeeterDamping = 5e-4;

// Power: 3-cell LiPo (11.1 V, 2.2 Ah); outrunner of 1620 rpm/V (170 rad/s per V), 0.05 Ω, 1 A no-load current,
// 11:1 to the main rotor, which turns at about 1550 rpm (160 rad/s, tip speed 97 m/s) in hover at full throttle.
constexpr int kCells = 3;
constexpr double kCellVoltage = 3.7;     // V
constexpr double kCellCapacity = 2.2;    // Ah
constexpr double kSpeedConstant = 170.0; // rad/s per V
constexpr double kWindingResistance = 0.05;
constexpr double kNoLoadCurrent = 1.0;
constexpr double kMotorInertia = 2e-5; // kg·m²
constexpr double kMainRatio = 11.0;

// Flight phases: the mixer turns the collective stick into the motor's throttle command and the blade pitch (in
// units of the collective travel). Normal, for spooling up and gentle hovering: the throttle ramps up over the
// lowest quarter of the stick and then stays at 0.5, the pitch runs from −0.35 (−3°) through 0.55 at mid stick to
// full. Idle-up, for flying: a flat 0.7 and the full symmetric pitch range, as electric helicopters flown with a
// speed-holding controller use. Autorotation: the motor is cut; the pitch runs from −0.2 (−1.7°) at the bottom, where
// the rotor keeps nine tenths of its hover speed in the descent, to 1.2 (10.3°) at the top for the flare. A touch of
// throttle with the cyclic covers the rotor's extra drag under cyclic.
constexpr double kCurveMode = -2.0; // the mixer's engine input at −2 selects its throttle curves
constexpr double kMixCyclicThrottle = 0.05;
// Speed controller: the throttle command sets a head speed of (command + 1)/2 × 170 rad/s, 145 rad/s in idle-up
// and 128 rad/s in normal, each below the 160 rad/s that full throttle holds in a hover, so there is throttle left
// to hold it; 0.05 throttle per rad/s of head speed short of that (a 0.2 change of the needed throttle moves the head
// speed by 4 rad/s).
constexpr double kControllerMaximumSpeed = 170.0; // rad/s of the rotor
constexpr double kControllerElasticity = 0.05;    // throttle per rad/s

// Tail rotor: radius 0.12 m, two blades, 4.5 times the main rotor's speed, 0.78 m behind the centre of gravity;
// its thrust to the left (+y) holds the frame against the main rotor's drag torque. Collective pitch of slope 0.08
// (4.6°) at neutral rudder, ±0.1 (±5.7°) from the rudder, so that full rudder stays short of the blades' stall.
constexpr double kTailRadius = 0.12; // m
constexpr double kTailRatio = 4.5;
constexpr double kTailX = -0.78;    // m
constexpr double kTailZ = 0.05;     // m
constexpr double kTailSlope = 0.08; // blade slope at neutral rudder
constexpr double kTailPitchChange = 0.1;
constexpr double kTailInertia = 2e-5; // kg·m²

// Tail gyro (heading hold): the rudder stick commands a yaw rate of up to 4 rad/s. One unit of gyro output turns the
// tail blades by 0.1 rad. Angle gain 2 and rate gain 0.5 bring the hovering model back to its heading within about
// a second and a half after a yaw upset without overshoot; the offset is the output that holds the main rotor's
// torque in an idle-up hover (0.08), so the held angle rests near zero, well inside its ±0.5.
constexpr double kGyroPirouetteSpeed = 4.0; // rad/s per unit of rudder
constexpr double kGyroGainAngle = 2.0;
constexpr double kGyroGainOmega = 0.5;
constexpr double kGyroOffset = 0.08;

// Skids: four contact points of 10 mm radius at the skid ends, 3000 N/m each (1.2 mm static sag), 30 N·s/m.
constexpr double kSkidX = 0.12;  // m
constexpr double kSkidY = 0.1;   // m
constexpr double kSkidZ = -0.18; // m
constexpr double kSkidRadius = 0.01;
constexpr double kSkidSpring = 3000.0;
constexpr double kSkidDamping = 30.0;
constexpr double kSkidFriction = 0.5; // sliding on the skids, as rolling friction
// The pod's box as a hull, per touching corner: it holds the model where the skids give way.
constexpr double kHullSpring = 15000.0; // N/m
constexpr double kHullDamping = 100.0;  // N s/m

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

void Body(qzmodelbuilder& b, const char* name, double mass, const qzvector3d& r0, double ixx, double iyy, double izz,
          const std::string& b0 = "1 0 0 0 1 0 0 0 1")
{
    b.Begin("rigidbody", name);
    b.Set("Mass", mass);
    b.Set("Inertia", List({ixx, 0.0, 0.0, 0.0, iyy, 0.0, 0.0, 0.0, izz}));
    b.Set("R0", Vector(r0.x, r0.y, r0.z));
    b.Set("B0", b0);
    b.End();
}

void BuildComponents(qzmodelbuilder& b)
{
    Body(b, "Fuselage", kFrameMass, {0.0, 0.0, 0.0}, kFrameMass * kRollGyration * kRollGyration,
         kFrameMass * kPitchGyration * kPitchGyration, kFrameMass * kYawGyration * kYawGyration);
    Body(b, "Hub", kHubMass, {0.0, 0.0, kHubHeight}, kHubInertia, kHubInertia, kHubInertia);
    const double middle = kBladeRoot + 0.5 * kBladeLength;
    // Each blade body has X along its chord towards the leading edge, Y out along its span, Z up.
    Body(b, "Blade1", kBladeMass, {0.0, middle, kHubHeight}, kBladeFlapInertia, kBladeSpanInertia, kBladeFlapInertia);
    Body(b, "Blade2", kBladeMass, {0.0, -middle, kHubHeight}, kBladeFlapInertia, kBladeSpanInertia, kBladeFlapInertia,
         "-1 0 0 0 -1 0 0 0 1");
    // The flybar across the blades: its rod (Y) along x, the paddles' chords (X) along -y.
    Body(b, "Flybar", kFlybarMass, {0.0, 0.0, kFlybarHeight}, kFlybarInertia, kFlybarRodInertia, kFlybarInertia,
         "0 -1 0 1 0 0 0 0 1");

    b.Begin("telemetry", "Telemetry");
    b.Set("Body", "Fuselage");
    b.End();

    // Channels: the helicopter functions 1 roll, 2 nick (+1 tilts the nose down), 3 tail rotor, 4 collective, 5 the
    // flight-phase (idle-up) switch, 6 autorotation.
    b.Begin("receiver", "Receiver");
    b.Set("ChannelInputNames", "Roll Nick TailRotor Pitch Flight-Mode Autorotation");
    b.End();

    b.Begin("constant", "CurveMode");
    b.Set("Value", kCurveMode);
    b.End();

    b.Begin("mixheli", "Mixer");
    b.Set("InputPitch", "Receiver.Channel4");
    b.Set("InputAutorotation", "Receiver.Channel6");
    b.Set("InputFlightPhase", "Receiver.Channel5");
    b.Set("InputCyclicPitch", "Receiver.Channel2");
    b.Set("InputCyclicRoll", "Receiver.Channel1");
    b.Set("InputEngine", "CurveMode.Output");
    b.Set("InputThrottleNormal", List({-1.0, -0.5, 1.0}));
    b.Set("OutputThrottleNormal", List({-1.0, 0.5, 0.5}));
    b.Set("InputThrottleIdleUp", List({-1.0, 1.0}));
    b.Set("OutputThrottleIdleUp", List({0.7, 0.7}));
    b.Set("InputPitchNormal", List({-1.0, 0.0, 1.0}));
    b.Set("OutputPitchNormal", List({-0.35, 0.55, 1.0}));
    b.Set("InputPitchIdleUp", List({-1.0, 1.0}));
    b.Set("OutputPitchIdleUp", List({-1.0, 1.0}));
    b.Set("InputPitchAutorotation", List({-1.0, 0.0, 1.0}));
    b.Set("OutputPitchAutorotation", List({-0.2, 0.45, 1.2}));
    b.Set("MixCyclicThrottle", kMixCyclicThrottle);
    b.End();

    b.Begin("enginecontroller", "SpeedController");
    b.Set("Input", "Mixer.GetOutputThrottle");
    b.Set("RotationSpeed", "Mast.GetRotationSpeed");
    b.Set("MaximumSpeed", kControllerMaximumSpeed);
    b.Set("Elasticity", kControllerElasticity);
    b.End();

    const struct
    {
        const char* name;
        const char* channel;
        double throw_;
    } servos[] = {{"AileronServo", "Stabiliser.OutputCyclicRoll", 1.0},
                  {"ElevatorServo", "Stabiliser.OutputCyclicPitch", 1.0}};

    // A trainer's electronic stabiliser between the receiver and the swashplate servos: the cyclic sticks command
    // rotation rates that it holds, which damps the bolted head's quick answer so that gentle hands (and the hover
    // trainer's small gains) keep the model level. The tail keeps its own heading-hold gyro.
    b.Begin("flybarless", "Stabiliser");
    b.Set("Body", "Fuselage");
    b.Set("InputCyclicPitch", "Receiver.Channel2");
    b.Set("InputCyclicRoll", "Receiver.Channel1");
    b.Set("InputCollective", "Receiver.Channel4");
    b.Set("CyclicRate", kStabiliserRate);
    b.Set("Gain", kStabiliserGain);
    b.End();

    for (const auto& servo : servos)
    {
        b.Begin("servoclassic", servo.name);
        b.Set("Input", servo.channel);
        b.Set("Speed", kServoSpeed);
        b.Set("P0", 0.0);
        b.Set("P1", servo.throw_);
        b.End();
    }

    for (const char* blade : {"Blade1", "Blade2"})
    {
        b.Begin("jointlinear", (std::string(blade) + "Grip").c_str());
        b.Set("Body0", "Hub");
        b.Set("Body1", blade);
        b.Set("R0", Vector(0.0, 0.0, kHubHeight));
        b.Set("Rigid", "1");
        b.End();
    }

    b.Begin("jointlinear", "Shaft");
    b.Set("Body0", "Fuselage");
    b.Set("Body1", "Hub");
    b.Set("R0", Vector(0.0, 0.0, kHubHeight));
    for (const char* key : {"Kfx", "Kfy", "Kfz"})
    {
        b.Set(key, kShaftForceStiffness);
    }
    for (const char* key : {"Dfx", "Dfy", "Dfz"})
    {
        b.Set(key, kShaftForceDamping);
    }
    b.Set("Ktx", kShaftTiltStiffness);
    b.Set("Kty", kShaftTiltStiffness);
    b.Set("Ktz", 0.0);
    b.Set("Dtx", kShaftTiltDamping);
    b.Set("Dty", kShaftTiltDamping);
    b.Set("Dtz", 0.0);
    b.End();

    b.Begin("jointlinear", "FlybarPivot");
    b.Set("Body0", "Hub");
    b.Set("Body1", "Flybar");
    b.Set("R0", Vector(0.0, 0.0, kFlybarHeight));
    b.Set("X0", Vector(0.0, -1.0, 0.0));
    b.Set("Y0", Vector(1.0, 0.0, 0.0));
    b.Set("Z0", Vector(0.0, 0.0, 1.0));
    for (const char* key : {"Kfx", "Kfy", "Kfz"})
    {
        b.Set(key, kPivotForceStiffness);
    }
    for (const char* key : {"Dfx", "Dfy", "Dfz"})
    {
        b.Set(key, kPivotForceDamping);
    }
    b.Set("Ktx", 0.0);
    b.Set("Kty", kPivotTiltStiffness);
    b.Set("Ktz", kPivotTiltStiffness);
    b.Set("Dtx", kPivotTeeterDamping);
    b.Set("Dty", kPivotTiltDamping);
    b.Set("Dtz", kPivotTiltDamping);
    b.End();

    // The drive: the torque joint's speed is the rotor's clockwise turn relative to the frame.
    b.Begin("jointtorque", "Mast");
    b.Set("Z0", Vector(0.0, 0.0, -1.0));
    b.Set("Body0", "Fuselage");
    b.Set("Body1", "Hub");
    b.End();

    b.Begin("gear", "MainGear");
    b.Set("AddTorque0", "Mast.AddTorque");
    b.Set("AddInertia0", "Mast.AddInertia");
    b.Set("RotationSpeed0", "Mast.GetRotationSpeed");
    b.Set("ReductionRatio", kMainRatio);
    b.Set("FreeWheel", "true");
    b.End();

    b.Begin("gear", "TailGear");
    b.Set("AddTorque0", "Mast.AddTorque");
    b.Set("AddInertia0", "Mast.AddInertia");
    b.Set("RotationSpeed0", "Mast.GetRotationSpeed");
    b.Set("ReductionRatio", kTailRatio);
    b.End();

    b.Begin("gyrolinear", "TailGyro");
    b.Set("Body", "Fuselage");
    b.Set("Input", "Receiver.Channel3");
    b.Set("PirouetteSpeed", kGyroPirouetteSpeed);
    b.Set("GainAngle", kGyroGainAngle);
    b.Set("GainOmega", kGyroGainOmega);
    b.Set("Offset", kGyroOffset);
    b.End();

    b.Begin("battery", "Battery");
    b.Set("CellsSerial", kCells);
    b.Set("CellsParallel", 1.0);
    b.Set("CellVoltage", kCellVoltage);
    b.Set("CellCapacity", kCellCapacity);
    b.End();

    b.Begin("engineelectric", "Motor");
    b.Set("U0", kCells * kCellVoltage);
    b.Set("Ns", kSpeedConstant);
    b.Set("Ri", kWindingResistance);
    b.Set("I0", kNoLoadCurrent);
    b.Set("RotationInertia", kMotorInertia);
    b.Set("ThrottleControl", "SpeedController.Output");
    b.Set("RotationSpeed", "MainGear.GetRotationSpeed1");
    b.Set("AddTorque", "MainGear.AddTorque1");
    b.Set("AddInertia", "MainGear.AddInertia1");
    b.End();

    b.Begin("rotorhead", "RotorHead");
    b.Set("Rotor", "Hub");
    b.Set("Frame", "Fuselage");
    b.Set("Paddle", "Flybar");
    b.Set("Radius", kRotorRadius);
    b.Set("CollectiveControl", "Mixer.GetOutputPitch");
    b.Set("CyclicPitchControl", "ElevatorServo.Output");
    b.Set("CyclicRollControl", "AileronServo.Output");
    b.Set("TailControl", "TailGyro.Output");
    b.Set("CyclicPitchInput", "ElevatorServo.Output");
    b.Set("CyclicRollInput", "AileronServo.Output");
    b.Set("SwashplateRotation", kSwashplateRotation);
    b.Set("CollectiveTravel", kCollectiveTravel);
    b.Set("CyclicTravel", kCyclicTravel);
    b.Set("CyclicPaddle", kCyclicPaddle);
    b.Set("CyclicDirect", kCyclicDirect);
    b.Set("CyclicFriction", kCyclicFriction);
    b.End();

    for (const char* blade : {"Blade1", "Blade2"})
    {
        b.Begin("bladeforce", (std::string(blade) + "Force").c_str());
        b.Set("Body", blade);
        b.Set("RotorHead", "RotorHead");
        b.Set("BladeArea", kBladeLength * kBladeChord);
        b.Set("BladeLength", kBladeLength);
        b.Set("Flybar", "Flybar");
        b.End();
    }

    b.Begin("paddleforce", "Paddles");
    b.Set("Body", "Flybar");
    b.Set("RotorHead", "RotorHead");
    b.Set("PaddleArea", kPaddleArea);
    b.Set("PaddleRadius", kPaddleRadius);
    b.End();

    // Thrust along +y, the disc's axes completing a right-handed frame.
    b.Begin("aeropropeller", "TailRotor");
    b.Set("Body", "Fuselage");
    b.Set("R0", Vector(kTailX, 0.03, kTailZ));
    b.Set("X0", Vector(0.0, 1.0, 0.0));
    b.Set("Y0", Vector(-1.0, 0.0, 0.0));
    b.Set("Z0", Vector(0.0, 0.0, 1.0));
    b.Set("Radius", kTailRadius);
    b.Set("Pitch", kTailSlope * 2.0 * kPi * kTailRadius);
    b.Set("Twist", 0.0);
    b.Set("Inertia", kTailInertia);
    b.Set("EngineRotationSpeed", "TailGear.GetRotationSpeed1");
    b.Set("AddTorque", "TailGear.AddTorque1");
    b.Set("AddInertia", "TailGear.AddInertia1");
    b.Set("PitchControl", "TailGyro.Output");
    b.Set("PitchChange", kTailPitchChange);
    b.Set("LinearTwist", "true");
    b.Set("VariablePitch", "true");
    b.Set("TorqueReduction", 1.0);
    b.End();

    const struct
    {
        const char* name;
        double x;
        double y;
    } skids[] = {{"SkidFrontLeft", kSkidX, kSkidY},
                 {"SkidFrontRight", kSkidX, -kSkidY},
                 {"SkidRearLeft", -kSkidX, kSkidY},
                 {"SkidRearRight", -kSkidX, -kSkidY}};

    for (const auto& skid : skids)
    {
        b.Begin("wheelhull", skid.name);
        b.Set("Body", "Fuselage");
        b.Set("R0", Vector(skid.x, skid.y, kSkidZ));
        b.Set("Radius", kSkidRadius);
        b.Set("K", kSkidSpring);
        b.Set("D", kSkidDamping);
        b.Set("RollingFrictionCoefficient", kSkidFriction);
        b.End();
    }
    // The heli precision contest hangs its balls' ropes from these, under the middle of each skid tube.
    for (const auto& [name, y] : {std::pair{"SkidLeftHook", kSkidY}, std::pair{"SkidRightHook", -kSkidY}})
    {
        b.Begin("hook", name);
        b.Set("Body", "Fuselage");
        b.Set("R0", Vector(0.0, y, kSkidZ));
        b.End();
    }
    // A hard landing sets the skid tubes down, springing like the skids; an impact that presses them 0.1 m in
    // (about 15 m/s) brings the pod down, which is a crash.
    b.AddHull("LeftSkidHull", "Fuselage", "skidleft", kSkidSpring, kSkidDamping, false);
    b.AddHull("RightSkidHull", "Fuselage", "skidright", kSkidSpring, kSkidDamping, false);
    b.AddHull("PodHull", "Fuselage", "pod", kHullSpring, kHullDamping, true);
}

void FillInformation(modelinformation& info)
{
    info.m_DisplayName = Text("Trainer Heli");
    info.m_Mass = kFrameMass + kHubMass + 2.0 * kBladeMass + kFlybarMass;
    info.m_WingSpan = 2.0 * kRotorRadius;
    info.m_MinimumSpeed = 0.0;
    info.m_MaximumSpeed = 20.0;
    info.m_Airplane = false;
    info.m_Helicopter = true;
    info.m_Gear = false;
    info.m_ContactPoints.Clear();
    for (const double x : {kSkidX, -kSkidX})
    {
        for (const double y : {kSkidY, -kSkidY})
        {
            info.m_ContactPoints.PushBack(qzvector4d{x, y, kSkidZ, kSkidRadius});
        }
    }
}

// The skin, made by the texture tool from tools/textool/recipes/skins.qzr into data/texture and named from the
// model's folder: a 256 x 256 atlas whose regions the table below names in texels from its top-left corner, as the
// recipe draws them.
constexpr const char* kSkinTexture = "../../texture/heli_skin";
constexpr double kAtlasSide = 256.0; // texels

using atlas_rect = qzmodelbuilder::atlas_rect;

// The pod's left side (nose at the left; the right side mirrors it), front and top (nose at the right), a blade's
// faces (tip at the top), and swatches of white, red, dark grey, silver and yellow.
constexpr atlas_rect kPodSide{0, 0, 128, 64};
constexpr atlas_rect kPodOtherSide{128, 0, 0, 64};
constexpr atlas_rect kPodFront{0, 64, 64, 128};
constexpr atlas_rect kPodTop{64, 64, 192, 96};
constexpr atlas_rect kBladeFace{192, 64, 208, 192};
constexpr atlas_rect kWhite = atlas_rect::Swatch(0, 192);
constexpr atlas_rect kRed = atlas_rect::Swatch(1, 192);
constexpr atlas_rect kDark = atlas_rect::Swatch(2, 192);
constexpr atlas_rect kSilver = atlas_rect::Swatch(3, 192);

void Skin(qzmeshtool_primitive& p)
{
    qzmodelbuilder::Skin(p, kSkinTexture);
}

void Region(qzmeshtool_primitive& p, const atlas_rect& rect)
{
    qzmodelbuilder::Region(p, kAtlasSide, rect);
}

// Each node draws its geometries in the frame of the body it follows: the frame's at the model's origin, the
// flybar's at its pivot (rod along its y, paddle chords along its x). The rotor head turns in the frame's
// coordinates about the mast, its blades along x at rest (the head's angle message is a quarter turn behind the hub
// body's x axis); each blade is drawn from the hub along its own y and shifted onto its body's centre.
void BuildMesh(qzmeshtool_recipe& recipe)
{
    qzmeshtool_primitive& pod = qzmodelbuilder::Box(recipe, "pod", "frame", 0.02, 0.0, 0.0, 0.34, 0.12, 0.16);
    Skin(pod);
    // Faces +x, -x, +y, -y, +z, -z: front, back, left, right, top, bottom.
    qzmodelbuilder::FaceRegions(pod, kAtlasSide, {kPodFront, kWhite, kPodSide, kPodOtherSide, kPodTop, kRed});
    Region(qzmodelbuilder::Box(recipe, "boom", "frame", -0.42, 0.0, 0.05, 0.6, 0.025, 0.025), kWhite);
    Region(qzmodelbuilder::Box(recipe, "fin", "frame", kTailX, -0.01, kTailZ, 0.08, 0.004, 0.16), kRed);
    Region(qzmodelbuilder::Box(recipe, "tailrotor", "frame", kTailX, 0.03, kTailZ, 0.03, 0.004, 2.0 * kTailRadius),
           kDark);
    Region(qzmodelbuilder::Box(recipe, "skidleft", "frame", 0.0, kSkidY, kSkidZ, 0.36, 0.01, 0.01), kSilver);
    Region(qzmodelbuilder::Box(recipe, "skidright", "frame", 0.0, -kSkidY, kSkidZ, 0.36, 0.01, 0.01), kSilver);
    Region(qzmodelbuilder::Box(recipe, "mast", "frame", 0.0, 0.0, 0.5 * (0.08 + kHubHeight), 0.01, 0.01,
                               kHubHeight - 0.08),
           kSilver);
    const double middle = kBladeRoot + 0.5 * kBladeLength;
    qzmeshtool_primitive& hub =
        qzmodelbuilder::Box(recipe, "hub", "rotor", 0.0, 0.0, kHubHeight, 2.0 * kBladeRoot, 0.03, 0.02);
    Skin(hub);
    Region(hub, kDark);
    Region(qzmodelbuilder::Box(recipe, "bladesblurred", "rotor", 0.0, 0.0, kHubHeight, 2.0 * kRotorRadius,
                               kBlurredWidth, 0.004),
           kDark);
    qzmeshtool_primitive& disc =
        qzmodelbuilder::Box(recipe, "disc", "rotor", 0.0, 0.0, kHubHeight + kDiscLift, 1.0, 1.0, 1.0);
    disc.kind = "cylinder";
    disc.radius = kRotorRadius;
    disc.height = kDiscThickness;
    disc.segments = kDiscSegments;
    Region(disc, kDark);
    for (const char* name : {"blade1", "blade2"})
    {
        qzmeshtool_primitive& blade =
            qzmodelbuilder::Box(recipe, name, "rotor", 0.0, middle, 0.0, kBladeChord, kBladeLength, 0.006);
        qzmodelbuilder::FaceRegions(blade, kAtlasSide, {kDark, kDark, kDark, kDark, kBladeFace, kBladeFace});
    }
    Region(qzmodelbuilder::Box(recipe, "flybar", "rotor", 0.0, 0.0, 0.0, 0.004, 2.0 * kPaddleRadius, 0.004), kDark);
    Region(qzmodelbuilder::Box(recipe, "paddles", "rotor", 0.0, 0.0, 0.0, 0.05, 2.0 * kPaddleRadius + 0.05, 0.003),
           kDark);
}

// A visual node of the type with its properties set from text, in order; false when the type or a property is
// unknown.
bool AddNode(qzmodel& model, const char* type, std::initializer_list<std::pair<const char*, std::string>> properties)
{
    const qztyped_pointer created = model.GetGraphicsRoot()->CreateByName(type, std::strlen(type));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "make_heli: no visual node type '%s'\n", type);
        return false;
    }
    model.SetCurrentGraphics(created);
    model.AppendGraphics(created);
    bool known = true;
    for (const auto& [property, value] : properties)
    {
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
        {
            std::fprintf(stderr, "make_heli: no property '%s' of '%s'\n", property, type);
            known = false;
            break;
        }
        model.SetGraphicsProperty(created.object, *created.type, Text(property), Text(value));
    }
    model.SetCurrentGraphics(qztyped_pointer{});
    return known;
}

// The main rotor's head turns with the head's angle message over the frame; its blurred blades and disc fade in with
// the head speed and the disc tilts with the flapping. The blades follow their own bodies and fade out as the head
// speeds up.
bool BuildRotorVisuals(qzmodel& model)
{
    const std::string radius = qzmodelbuilder::Number(kRotorRadius);
    if (!AddNode(model, "rotorgraphics",
                 {{"Name", "MainRotor"},
                  {"GeometryList", "hub"},
                  {"PositionID", "Fuselage.R"},
                  {"OrientationID", "Fuselage.Q"},
                  {"AngleID", "RotorHead.RotationAngle"},
                  {"RotationSpeedID", "RotorHead.RotationSpeed"},
                  {"FlappingID", "RotorHead.Flapping"},
                  {"Axis", Vector(0.0, 0.0, 1.0)},
                  {"Pivot", Vector(0.0, 0.0, kHubHeight)},
                  {"BladeNumber", "2"},
                  {"GeometryBlurred", "bladesblurred"},
                  {"GeometryDisk", "disc"},
                  {"Radius", radius}}))
    {
        return false;
    }
    const double middle = kBladeRoot + 0.5 * kBladeLength;
    for (const char* blade : {"Blade1", "Blade2"})
    {
        const std::string name(blade);
        std::string geometry = name;
        geometry[0] = 'b';
        if (!AddNode(model, "rotorbladegraphics",
                     {{"Name", name},
                      {"GeometryList", geometry},
                      {"PositionID", name + ".R"},
                      {"OrientationID", name + ".Q"},
                      {"RotationSpeedID", "RotorHead.RotationSpeed"},
                      {"Shift", Vector(0.0, -middle, 0.0)},
                      {"Pivot", Vector(0.0, 0.0, 0.0)},
                      {"Radius", radius}}))
        {
            return false;
        }
    }
    return true;
}

bool BuildVisuals(qzmodelbuilder& b, qzmodel& model)
{
    return b.AddRigidNode("Airframe", "pod boom fin tailrotor skidleft skidright mast", "Fuselage") &&
           BuildRotorVisuals(model) && b.AddRigidNode("FlybarPaddles", "flybar paddles", "Flybar");
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_heli: %s\n", message.c_str());
    return 1;
}

int Run(const std::string& folder)
{
    qzmodel model;
    model.SetModelID(0);
    qzmodelbuilder b(model, "make_heli");
    BuildComponents(b);
    if (b.Failed())
    {
        return Fail("the model could not be built");
    }
    b.Finish();
    FillInformation(model.GetInformation());
    if (!BuildVisuals(b, model))
    {
        return Fail("the visual nodes could not be built");
    }
    qzmeshtool_recipe recipe;
    BuildMesh(recipe);
    modelinformation::SetDescription(model.GetInformation(),
                                     Text("A small flybarred trainer helicopter with a two-blade rotor."));
    std::string error;
    if (!b.Save(folder + "/trainerheli", recipe, error))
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
        std::fprintf(stderr, "usage: make_heli <output folder>\n");
        return 2;
    }
    return Run(argv[1]);
}
