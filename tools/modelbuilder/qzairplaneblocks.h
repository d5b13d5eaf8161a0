#pragma once

#include <cstddef>

class airfoil_library;
class qzmodelbuilder;

// The blocks the sample airplanes share, each a run of components in the order the generators have always written
// them: the airframe (the two library airfoils, the fuselage body with its inertia from radii of gyration, the
// telemetry hub, the receiver), the cockpit camera, a classic servo, the tail (stabiliser with its elevator in the
// wing's downwash and fin with its rudder) and the fuselage's stations. One thread.
struct qzairplaneblocks
{
    // The tail's shape: both surfaces with their quarter chord at stabX, the fin standing on the stabiliser.
    struct tail_shape
    {
        double stabX = 0.0;                 // m, quarter chord
        double stabZ = 0.0;                 // m
        double stabSpan = 0.0;              // m
        double stabChord = 0.0;             // m
        double finHeight = 0.0;             // m
        double finChord = 0.0;              // m
        double controlChordFraction = 0.25; // elevator and rudder, of their surface's chord
    };

    static void AddAirframe(qzmodelbuilder& b, const airfoil_library& library, double mass, double rollGyration,
                            double pitchGyration, double yawGyration, const char* channelNames);
    // The model's first camera: in the cockpit, looking along +x, offered among the model's views.
    static void AddCockpit(qzmodelbuilder& b, double x, double y, double z);
    static void AddServo(qzmodelbuilder& b, const char* name, const char* input, double speed, double p0, double p1);
    // propeller: the aerodynamic propeller whose wash both surfaces sit in, or null.
    static void AddTail(qzmodelbuilder& b, const tail_shape& shape, const char* propeller);
    // The fuselage's stations along x, on the axis; returns the segments' mean frontal area (each segment the mean
    // of its two end stations).
    static double SetFuselageStations(qzmodelbuilder& b, const double* x, const double* width, const double* height,
                                      size_t stations);
};
