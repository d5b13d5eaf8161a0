#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/aero/airfoil.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class aeropropeller;

// One computing station of a wing, in the frame of the wing's body after Initialise.
struct aerowing_station
{
    qzvector3d point;          // m, quarter-chord point
    qzvector3d chord;          // unit, towards the leading edge
    qzvector3d normal;         // unit, lift side at positive incidence
    qzvector3d side;           // normal × chord
    qzvector3d side_normal;    // side × normal: the direction a flap turns the normal against
    double area = 0.0;         // m²
    double chord_length = 0.0; // m
    uint32_t flap = 0;         // low 2 bits: control (1 Flap0, 2 Flap1); bit 3: brake panel
    double half_flap_fraction = 0.0;
};

// A lifting surface (wing, tail or fin) of up to 16 span-wise defining stations, evaluated at 8 to 15
// computing stations, each with its own airfoil blended between root and tip. Per station it keeps a lagged
// induced velocity (the lifting line's downwash) and a lagged attached-flow weight (stall hysteresis) as
// continuous states, and applies lift, drag and pitching moment to its body with propwash, downwash, flaps,
// brakes, sideslip, wing drop and ground effect. Owned by its model; compute thread during the step, the
// simulator's thread when the editor rebuilds it.
class aerowing : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(aerowing, qzuniverse, "aerowing");

    static constexpr int32_t kSlotCount = 16;                      // states exist for every slot
    static constexpr int32_t kStateCount = 4 * kSlotCount;         // 16 vectors, then 16 weights
    static constexpr double kInducedRate = 400.0;                  // 1/s, induced-velocity lag
    static constexpr double kWeightRate = 2.27;                    // 1/s, attached-weight lag
    static constexpr double kSpeedOfSoundSquaredPerK = 402.455316; // m²/s²/K, γR of air

    aerowing();
    ~aerowing() override;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;
    void PropertiesChanged() override;

    // The class's default airfoil, which new wings reference until the definition names one.
    static airfoil& GetDefaultAirfoil();

    // References as the loader's link pass sets them (not owned; null: none).
    void SetBody(rigidbody* body) { m_Body = body; }

    void SetAirfoils(airfoil* root, airfoil* tip);

    void SetPropeller(aeropropeller* propeller) { m_Propeller = propeller; }

    aeropropeller* GetPropeller() const { return m_Propeller; }

    void SetDownWashInput(qzvector3d* downWash) { m_DownWashInput = downWash; }

    int32_t GetStationCount() const { return m_StationCount; }

    const aerowing_station& GetStation(int32_t i) const { return m_Stations[i]; } // i < kSlotCount

    const airfoil& GetStationAirfoil(int32_t i) const { return m_StationAirfoils[i]; }

    double GetAspectRatio() const { return m_AspectRatio; }

    double GetMeanChord() const { return m_MeanChord; }

    double GetLargestLeadingEdgeX() const { return m_LargestLeadingEdgeX; }

    const qzvector3d& GetDownWashMean() const { return m_DownWashMean; }

    qzvector3d GetInducedTarget(int32_t i) const { return Triple(m_InducedTargets, i); }

    double GetWeightTarget(int32_t i) const { return m_WeightTargets[i]; }

    // The station force and torque sums of the last Compute (N and N·m, world), without the pitch damping.
    const qzvector3d& GetLastForce() const { return m_LastForce; }

    const qzvector3d& GetLastTorque() const { return m_LastTorque; }

private:
    // n = the shortest of the four station lists, at most 16; the other lists grow with zeros to n.
    int32_t DetermineDefiningCount();
    // Computing stations per panel; returns their total.
    int32_t DistributeStations(int32_t definingCount, int32_t* perPanel) const;
    void BuildStations(int32_t definingCount);

    static qzvector3d Triple(const double* values, int32_t i)
    {
        return {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
    }

    // The stations' geometry once more, one aligned array a quantity, so that Compute takes two stations per
    // operation. Slots past the stations hold zeros. The masks are all ones where the station's flap follows
    // Flap0Control or Flap1Control, or where it is a brake panel.
    struct station_arrays
    {
        alignas(16) double point_x[kSlotCount];
        alignas(16) double point_y[kSlotCount];
        alignas(16) double point_z[kSlotCount];
        alignas(16) double normal_x[kSlotCount];
        alignas(16) double normal_y[kSlotCount];
        alignas(16) double normal_z[kSlotCount];
        alignas(16) double side_x[kSlotCount];
        alignas(16) double side_y[kSlotCount];
        alignas(16) double side_z[kSlotCount];
        alignas(16) double side_normal_x[kSlotCount];
        alignas(16) double side_normal_y[kSlotCount];
        alignas(16) double side_normal_z[kSlotCount];
        alignas(16) double area[kSlotCount];
        alignas(16) double chord_length[kSlotCount];
        alignas(16) double half_flap_fraction[kSlotCount];
        alignas(16) uint64_t flap0[kSlotCount];
        alignas(16) uint64_t flap1[kSlotCount];
        alignas(16) uint64_t brake[kSlotCount];
    };

    // Fills m_Arrays from m_Stations.
    void BuildStationArrays();

    rigidbody* m_Body = nullptr;
    double m_Span = 0.0;     // m
    double m_Area = 0.0;     // m²
    double m_AreaFlap = 0.0; // m²
    double m_Incidence = 0.0;
    aeropropeller* m_Propeller = nullptr;
    double m_PropwashPercentage = 1.0;
    double m_PropwashOmega = 4.0; // rad/s at which the propwash halves
    double m_PropwashRotation = 0.0;
    qzgetinput<qzvector3d> m_PropwashInput; // m/s, world
    qzvector3d* m_DownWashInput = nullptr;  // m/s, world; read only
    qzvector3d m_DownWashMean;              // m/s, world
    double m_DownWashPercentage = 1.0;
    airfoil* m_AirfoilRoot = nullptr;
    airfoil* m_AirfoilTip = nullptr;
    qzlist<double> m_StationY;         // m, design frame
    qzlist<double> m_StationLE;        // m
    qzlist<double> m_StationTE;        // m
    qzlist<double> m_StationZ;         // m
    qzlist<double> m_StationIncidence; // rad
    qzlist<uint32_t> m_StationFlap;
    qzlist<double> m_StationFlapFraction;
    double m_AspectRatioMultiplier = 1.0;
    qzgetinput<double> m_Flap0Control;
    qzgetinput<double> m_Flap1Control;
    qzgetinput<double> m_BrakeControl; // 0..1
    double m_Flap0Area = 0.0;          // relative area per unit command
    double m_Flap1Area = 0.0;
    double m_RotationalChordFraction = 0.1;
    bool m_NoSplash = false;
    double m_GroundEffectFactor = 0.0;
    double m_GroundEffectScale = 1.0; // half spans
    double m_BetaSlope = 10.0;
    double m_BetaMax = 2.0;
    double m_Stall = 0.0; // sine of the stall angle handed to the air data

    int32_t m_StationCount = 0;
    aerowing_station m_Stations[kSlotCount];
    station_arrays m_Arrays = {};
    airfoil m_StationAirfoils[kSlotCount];
    double m_ReferenceSpan = 0.0;           // m
    double m_MeanChord = 0.0;               // m; 0 without stations, which turns the pitch damping off
    double m_AspectRatio = 7.2;             // kept while the wing has no stations
    double m_LargestLeadingEdgeX = -1000.0; // m
    double m_SideValue = 0.0;               // sum of StationY: which side of the model the wing is on
    // The states in their order, flat so that whole-vector copies run as vector code: the induced velocities as
    // x, y, z triples (m/s, world), then the attached-flow weights.
    alignas(16) double m_States[kStateCount] = {};
    alignas(16) double m_InducedTargets[3 * kSlotCount] = {}; // m/s, world; triples
    alignas(16) double m_WeightTargets[kSlotCount] = {};
    qzvector3d m_LastForce;  // N, world
    qzvector3d m_LastTorque; // N·m, world
};
