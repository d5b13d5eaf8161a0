#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class plugable;
class qzmessage_names;

// Exhaust puffs and a smoke trail: 40 puffs of gas leave a point fixed on a body with its motion and an exhaust
// velocity, drift with the wind, rise while warm, are dragged by the air and blown by a propeller's or rotor's
// wash, spread along the ground, grow and fade. The puffs are continuous states integrated with the bodies; once a
// frame their values and chain links go out as local-only messages for the smoke's visual node. Every slot is
// reused in place: all storage is made at the first Initialise. Owned by its model; compute thread inside the
// physics step, WriteMessages on the simulator's thread.
class smoke : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(smoke, qzuniverse, "smoke");

    static qztype& GetType() { return qztype::Get<smoke>(); }

    static constexpr int32_t kPuffs = 40;         // n
    static constexpr int32_t kSubdivisions = 8;   // S: exhaust puffs per trail interval, largest subdivision count
    static constexpr int32_t kThinningLevels = 3; // L
    static constexpr int32_t kStatesPerPuff = 11; // position, velocity, r, a, d, t, T
    static constexpr double kRotorWashGain = 1.5; // not PropellerInfluence
    static constexpr int32_t kChainBytes = (3 * kPuffs + 3) & ~3; // padded to 4

    ~smoke() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // point and radius × s, interval × √s
    // Makes the storage at the first call (later calls reset the puffs only); logs an emitter without Body, which
    // then emits nothing.
    void Initialise() override;
    void EndStep() override;                                                        // splitting, emission, refresh
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // resets the puffs, keeps A
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;
    // Name + ".Positions", ".Radii", ".Angles", ".Densities", ".Opacities", ".Interpolations", in this order.
    void RegisterMessageNames(qzmessage_names& names);

    // Every puff free: tiny, transparent, aged, at the body-frame production point; chains broken.
    void ResetPuffs();
    // Smoke factor F and throttle factor K, both 1 without their sources.
    void GetControlFactors(double& smokeFactor, double& throttleFactor) const;
    // Extra air velocity at a world point from the wash inputs (m/s, world), with its ground mirror image.
    qzvector3d RotorWash(const qzvector3d& point) const;
    qzvector3d PropellerWash(const qzvector3d& point) const;

    // (2U₁ − 1)(2U₂ − 1) from the process-wide generator: in [−1, 1], peaked at 0.
    static double RandomPair();
    // The process-wide count of trail puffs emitted, q of the lifetime thinning; shared by every emitter.
    static uint32_t GetTrailCount();
    static void SetTrailCount(uint32_t count);

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetBody() const { return m_Body; }

    void SetInput(plugable* value) { m_Input = value; }

    void SetThrottle(plugable* value) { m_Throttle = value; }

    qzgetinput<double>& GetThrottleInput() { return m_ThrottleInput; }

    qzgetinput<qzvector3d>& GetWashInput() { return m_WashInput; }

    qzgetinput<double>& GetRadiusInput() { return m_RadiusInput; }

    qzgetinput<qzvector3d>& GetPositionInput() { return m_PositionInput; }

    void SetRotor(bool rotor) { m_IsRotor = rotor; }

    double GetActivity() const { return m_Activity; }

    int32_t GetNewestTrailPuff() const { return m_NewestTrail; }

    int32_t GetNewestExhaustPuff() const { return m_NewestExhaust; }

    bool HasStorage() const { return m_Positions.GetCount() == uint64_t(kPuffs); }

    // Per puff; valid once Initialise made the storage.
    const qzvector3d& GetPosition(int32_t i) const { return m_Positions[i]; }

    const qzvector3d& GetVelocity(int32_t i) const { return m_Velocities[i]; }

    double GetRadius(int32_t i) const { return m_Radii[i]; }

    double GetAngle(int32_t i) const { return m_Angles[i]; }

    double GetDensity(int32_t i) const { return m_Densities[i]; }

    double GetPeakDensity(int32_t i) const { return m_PeakDensities[i]; }

    double GetAge(int32_t i) const { return m_Ages[i]; }

    double GetTemperature(int32_t i) const { return m_Temperatures[i]; }

    double GetOpacity(int32_t i) const { return m_Opacities[i]; }

    double GetLifetime(int32_t i) const { return m_Lifetimes[i]; }

    const qzvector3d& GetAirVelocity(int32_t i) const { return m_AirVelocities[i]; }

    uint8_t GetCount(int32_t i) const { return m_Chain[i]; }

    uint8_t GetPrevious(int32_t i) const { return m_Chain[kPuffs + i]; }

    uint8_t GetNext(int32_t i) const { return m_Chain[2 * kPuffs + i]; }

    const qzvector3d& GetProductionPoint() const { return m_ProductionPoint; }

    double GetProductionInterval() const { return m_ProductionInterval; }

    double GetProductionRadius() const { return m_ProductionRadius; }

private:
    bool IsLive(int32_t i) const;
    // The lowest index other than exclude whose density is below the first threshold that finds one; -1: none.
    int32_t FindSlot(int32_t exclude) const;
    void EmitTrailPuff(int32_t i);
    void EmitExhaustPuff(int32_t i);
    void EmitCommon(int32_t i, double smokeFactor, double throttleFactor); // position, motion, size, opacity
    void Unchain(int32_t i);
    void RefreshEnvironment(int32_t i);
    void ReadWash(qzvector3d& wash, qzvector3d& centre, double& radius) const;
    bool SendArray(qzmessagepump& pump, int32_t id, const double* values) const;

    rigidbody* m_Body = nullptr;          // not owned
    qzvector3d m_ProductionPoint;         // m, design frame
    qzvector3d m_ProductionVelocity;      // m/s, design frame
    double m_ProductionTemperature = 100; // drives the buoyancy: 0.1·T m/s²
    double m_ExhaustDensity = 0.1;        // opacity share, whatever the smoke switch says
    double m_SmokeDensity = 0.1;          // opacity share, times the smoke factor
    double m_ProductionInterval = 0.1;    // s between trail puffs
    double m_ProductionRadius = 0.01;     // m
    double m_ProductionRange = 0.1;       // m/s, random spread per axis
    double m_RandomRange = 0.0;           // relative spread of speed, radius, opacity and spin
    double m_ExhaustLifeTime = 0.5;       // share of the trail's lifetime left with the smoke off
    double m_PropellerInfluence = 1.0;
    double m_ThrottleMin = 0.0;
    double m_Diffusion = 1.0;       // m/s of radius growth
    plugable* m_Input = nullptr;    // not owned; the smoke switch, −1 .. 1
    plugable* m_Throttle = nullptr; // not owned; −1 .. 1
    qzgetinput<double> m_ThrottleInput;
    qzgetinput<qzvector3d> m_WashInput;     // m/s, world
    qzgetinput<double> m_RadiusInput;       // m
    qzgetinput<qzvector3d> m_PositionInput; // m, world
    bool m_IsRotor = false;
    double m_CustomDragFactor = 1.0;

    qzvector3d m_BodyPoint;                       // pb, m, body frame
    qzvector3d m_BodyVelocity = {-1.0, 0.0, 0.0}; // vb, m/s, body frame
    bool m_Initialised = false;

    // One entry per puff each, made at the first Initialise.
    qzlist<qzvector3d> m_Positions;  // m, world
    qzlist<qzvector3d> m_Velocities; // m/s
    qzlist<double> m_Radii;          // m
    qzlist<double> m_Angles;         // rad
    qzlist<double> m_Densities;
    qzlist<double> m_Ages;         // s
    qzlist<double> m_Temperatures; // see ProductionTemperature
    qzlist<double> m_PeakDensities;
    qzlist<double> m_Opacities;
    qzlist<double> m_EmittedOpacities;
    qzlist<double> m_Lifetimes;           // s
    qzlist<qzvector3d> m_Accelerations;   // m/s², summed by Compute
    qzlist<double> m_RadiusRates;         // m/s
    qzlist<double> m_Spins;               // rad/s, the puff's own ω
    qzlist<double> m_DensityRates;        // 1/s
    qzlist<double> m_TemperatureRates;    // 1/s
    qzlist<qzvector3d> m_AirVelocities;   // m/s, world
    qzlist<double> m_GroundHeights;       // m
    qzlist<qzvector3d> m_GroundNormals;   //
    qzlist<double> m_RefreshTimes;        // s, next wind, ground and wash look-up
    qzlist<uint8_t> m_Chain;              // counts, previous indexes, next indexes, zero padding
    int32_t m_NewestTrail = kPuffs - 1;   // M
    int32_t m_NewestExhaust = kPuffs - 1; // E
    double m_Activity = 0.0;              // A: 0 until the first EndStep after loading or a reset
    double m_Time = 0.0;                  // s, of the last Compute or SetStates
    double m_GroundTime = 0.0;            // s, of the last ground-force evaluation
    int32_t m_PositionsID = 0;
    int32_t m_InterpolationsID = 0;
    int32_t m_RadiiID = 0;
    int32_t m_AnglesID = 0;
    int32_t m_DensitiesID = 0;
    int32_t m_OpacitiesID = 0;
};
