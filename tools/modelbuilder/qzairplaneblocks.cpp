/*
 * Turns a few airplane dimensions into runs of components, written through a qzmodelbuilder as
 * property text. Components refer to one another by name: the camera and both tail surfaces name
 * the "Fuselage" body that AddAirframe creates, and the tail names the NACA 0012 airfoil copied
 * there. AddTail also refers to "Elevator", "Rudder" and "Wing", which the caller has to add, the
 * first two for instance with AddServo. SetFuselageStations opens no component itself, so it
 * belongs between the caller's own Begin and End.
 */
#include "modelbuilder/qzairplaneblocks.h"

#include "modelbuilder/qzmodelbuilder.h"

#include <cstddef>
#include <string>
#include <vector>

namespace
{
// Gives the same format as qzmodelbuilder::List for an array whose length is known only at run
// time; a count of zero gives an empty text.
std::string BlockList(const double* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text.append(i == 0 ? "" : " ").append(qzmodelbuilder::Number(values[i]));
    }
    return text;
}
} // namespace

void qzairplaneblocks::AddAirframe(qzmodelbuilder& b, const airfoil_library& library, double mass, double rollGyration,
                                   double pitchGyration, double yawGyration, const char* channelNames)
{
    b.CopyAirfoil(library, "SD7037 Re200k");
    b.CopyAirfoil(library, "NACA 0012 Re160k");

    b.Begin("rigidbody", "Fuselage");
    b.Set("Mass", mass);
    b.Set("R0", qzmodelbuilder::Vector(0.0, 0.0, 0.0));
    // A radius of gyration k gives the moment m·k²: 2 kg at 0.1 m gives 0.02 kg·m². The products
    // of inertia are written as zero, so the body axes are taken as principal axes.
    const double ixx = mass * rollGyration * rollGyration;
    const double iyy = mass * pitchGyration * pitchGyration;
    const double izz = mass * yawGyration * yawGyration;
    b.Set("Inertia", qzmodelbuilder::List({ixx, 0.0, 0.0, 0.0, iyy, 0.0, 0.0, 0.0, izz}));
    b.End();

    // The hub: it reports the fuselage's pose to the scene (which the camera, the sounds and the crash handling
    // read) and collects the wheels' crash and contact events.
    b.Begin("telemetry", "Telemetry");
    b.Set("Body", "Fuselage");
    b.End();

    b.Begin("receiver", "Receiver");
    b.Set("ChannelInputNames", channelNames);
    b.End();
}

void qzairplaneblocks::AddCockpit(qzmodelbuilder& b, double x, double y, double z)
{
    b.Begin("camera", "Cockpit");
    b.Set("Body", "Fuselage");
    b.Set("R0", qzmodelbuilder::Vector(x, y, z));
    b.Set("X0", qzmodelbuilder::Vector(1.0, 0.0, 0.0));
    b.Set("ID", 1.0);
    b.Set("InCockpit", "true");
    b.Set("Description", "Cockpit");
    b.End();
}

void qzairplaneblocks::AddServo(qzmodelbuilder& b, const char* name, const char* input, double speed, double p0,
                                double p1)
{
    b.Begin("servoclassic", name);
    b.Set("Input", input);
    b.Set("Speed", speed);
    b.Set("P0", p0);
    b.Set("P1", p1);
    b.End();
}

void qzairplaneblocks::AddTail(qzmodelbuilder& b, const tail_shape& t, const char* propeller)
{
    using B = qzmodelbuilder;
    // x points forward, so the leading edge has the larger x. With stabX = -0.8 and a chord of 0.2
    // the edges lie at -0.75 and -0.95, which puts the quarter chord back at -0.8.
    const double stabLE = t.stabX + 0.25 * t.stabChord;
    const double stabTE = stabLE - t.stabChord;
    b.Begin("aerowing", "Stabiliser");
    b.Set("Body", "Fuselage");
    b.Set("Span", t.stabSpan);
    b.Set("Area", t.stabSpan * t.stabChord);
    b.Set("AirfoilRoot", "NACA 0012 Re160k");
    b.Set("AirfoilTip", "NACA 0012 Re160k");
    b.Set("StationY", B::List({-0.5 * t.stabSpan, 0.0, 0.5 * t.stabSpan}));
    b.Set("StationZ", B::List({t.stabZ, t.stabZ, t.stabZ}));
    b.Set("StationLE", B::List({stabLE, stabLE, stabLE}));
    b.Set("StationTE", B::List({stabTE, stabTE, stabTE}));
    // The station lists run in parallel, one entry per station from -y to +y, and must keep equal
    // lengths. The last station carries neither flap nor flap fraction.
    b.Set("StationFlap", B::List({1, 1, 0}));
    b.Set("StationFlapFraction", B::List({t.controlChordFraction, t.controlChordFraction, 0.0}));
    b.Set("Flap0Control", "Elevator.Output");
    b.Set("DownWashInput", "Wing.DownWashMean");
    if (propeller != nullptr)
    {
        b.Set("Propeller", propeller);
    }
    b.End();

    const double finLE = t.stabX + 0.25 * t.finChord;
    const double finTE = finLE - t.finChord;
    b.Begin("aerowing", "Fin");
    b.Set("Body", "Fuselage");
    b.Set("Span", t.finHeight);
    b.Set("Area", t.finHeight * t.finChord);
    b.Set("AirfoilRoot", "NACA 0012 Re160k");
    b.Set("AirfoilTip", "NACA 0012 Re160k");
    b.Set("StationY", B::List({0.0, 0.0}));
    b.Set("StationZ", B::List({t.stabZ, t.stabZ + t.finHeight}));
    b.Set("StationLE", B::List({finLE, finLE}));
    b.Set("StationTE", B::List({finTE, finTE}));
    // The fin's lift side is chord × up: to the right (-y), so a right rudder is a negative command.
    b.Set("StationFlap", B::List({1, 0}));
    b.Set("StationFlapFraction", B::List({t.controlChordFraction, 0.0}));
    b.Set("Flap0Control", "Rudder.Output");
    if (propeller != nullptr)
    {
        b.Set("Propeller", propeller);
    }
    b.End();
}

// Needs at least two stations, because the sum is divided by the number of segments. Segments
// count equally whatever their length: station areas of 0, 0.04 and 0.02 give segment means of
// 0.02 and 0.03, and a result of 0.025.
double qzairplaneblocks::SetFuselageStations(qzmodelbuilder& b, const double* x, const double* width,
                                             const double* height, size_t stations)
{
    const std::vector<double> zeros(stations, 0.0);
    b.Set("StationX", BlockList(x, stations));
    b.Set("StationY", BlockList(zeros.data(), stations));
    b.Set("StationZ", BlockList(zeros.data(), stations));
    b.Set("StationWidth", BlockList(width, stations));
    b.Set("StationHeight", BlockList(height, stations));
    double frontal = 0.0;
    for (size_t i = 0; i + 1 < stations; ++i)
    {
        frontal += 0.5 * (width[i] * height[i] + width[i + 1] * height[i + 1]);
    }
    return frontal / double(stations - 1);
}
