#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// The model's hub: it names the model's main body, integrates the variometer V and the filtered airspeed A,
// collects what other components deposit during a step (crash and contact events, airbrake deployment,
// display values, the model summary, particle spawn points, the receiver's channel table), owns the model's
// noise table, adds the debug overlay rows and writes the model-level message records once a frame.
// Components reach it through their base record's telemetry reference (null in a model without one: they
// then skip their deposits). Owned by its model. The deposits and states belong to the compute thread during
// the physics step; WriteMessages runs on the simulator's thread, which never overlaps the step.
class telemetry : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(telemetry, qzuniverse, "telemetry");

    static constexpr uint32_t kNoiseTableSize = 256;
    static constexpr uint32_t kMaxParticles = 172;
    static constexpr uint32_t kChannelCount = 128;
    static constexpr uint32_t kKindCount = 40;                    // model-level kinds are below this
    static constexpr double kInverseGravity = 0.1019367991845056; // 1/9.81, s²/m

    // Points its own telemetry reference at itself, sizes the two states and draws the noise table from the
    // program's shared generator.
    telemetry();
    ~telemetry() override;

    static qztype& GetType() { return qztype::Get<telemetry>(); }

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override; // also clears the contact-seen flag
    void Compute(double t) override;                    // debug overlay
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of the model-level kinds for the model of that index, then "<Name>.Vario" and
    // "<Name>.SplashCreateParticle" from the model's message-name table, in that order.
    void RegisterMessageIDs(int32_t modelIndex, qzmessage_names& names);
    void RegisterKindIDs(int32_t modelIndex);

    // The receiver's channel table: controller values and function keys of its 128 channels.
    void CopyChannels(const float (&values)[kChannelCount], const uint64_t (&keys)[kChannelCount]);
    // The same table from its first count channels (at most 128), the rest zero.
    void CopyChannels(const float* values, const uint64_t* keys, uint32_t count);

    // The noise lookup N(x): linear interpolation over the table at x, index taken modulo 256 (0 for x
    // that is not finite).
    double GetNoise(double x) const;

    // The same through a component's telemetry reference; a model without a telemetry has no noise.
    static double GetNoise(const telemetry* hub, double x) { return hub != nullptr ? hub->GetNoise(x) : 0.0; }

    double GetNoiseEntry(uint32_t i) const { return m_NoiseTable[i]; } // i < kNoiseTableSize

    // Deposits of other components during the physics step.
    void SetCrash() { m_Crash = true; }

    void SetSecondCrash() { m_SecondCrash = true; }

    // A hull touched: contact seen for this evaluation, at point (world coordinates).
    void SetContact(const qzvector3d& point)
    {
        m_ContactSeen = true;
        m_ContactPoint = point;
    }

    void SetAirbrakeDeployment(double deployment) { m_AirbrakeDeployment = deployment; } // 0..1

    void SetDisplayValue(uint32_t i, double value); // D0..D3; other indexes are ignored
    void SetSummary(double totalMass, const qzvector3d& centreOfGravity, double wingspan);
    // Appends (x, y, strength) while fewer than kMaxParticles points are held; false when it was dropped.
    bool AddParticle(double x, double y, double strength);

    // The model's main body (null when Body names none).
    rigidbody* GetBody() const { return m_Body; }

    void SetBody(rigidbody* body) { m_Body = body; }

    bool GetCrash() const { return m_Crash; }

    bool GetSecondCrash() const { return m_SecondCrash; }

    bool GetContactSeen() const { return m_ContactSeen; }

    bool GetContactFlag() const { return m_ContactFlag; }

    const qzvector3d& GetContactPoint() const { return m_ContactPoint; }

    double GetAirbrakeDeployment() const { return m_AirbrakeDeployment; }

    double GetDisplayValue(uint32_t i) const { return i < 4 ? m_DisplayValues[i] : 0.0; }

    double GetTotalMass() const { return m_TotalMass; }

    const qzvector3d& GetCentreOfGravity() const { return m_CentreOfGravity; }

    double GetWingspan() const { return m_Wingspan; }

    uint32_t GetParticleCount() const { return m_ParticleCount; }

    const qzvector3d& GetParticle(uint32_t i) const { return m_Particles[i]; } // i < GetParticleCount()

    float GetChannelValue(uint32_t i) const { return m_ChannelValues[i]; } // i < kChannelCount

    uint64_t GetChannelKey(uint32_t i) const { return m_ChannelKeys[i]; }

    double GetVariometer() const { return m_Variometer; }

    double GetFilteredAirspeed() const { return m_FilteredAirspeed; }

    bool IsCompensatedVariometer() const { return m_CompensatedVariometer; }

    void SetCompensatedVariometer(bool compensated) { m_CompensatedVariometer = compensated; }

    void SetLookAtPosition(const qzvector3d& point) { m_LookAtPosition = point; }

    qzlist<qzvector2d>& GetFlapPositions() { return m_FlapPositions; }

    // The id written for a model-level kind (0 before registration or for another kind).
    int32_t GetKindID(uint32_t kind) const { return kind < kKindCount ? m_KindIDs[kind] : 0; }

    int32_t GetVarioID() const { return m_VarioID; }

    int32_t GetSplashID() const { return m_SplashID; }

    // The published flap position for lever f through the (X, Y) pairs of table.
    static double MapFlap(const qzlist<qzvector2d>& table, double f);

private:
    // Properties.
    rigidbody* m_Body = nullptr; // not owned
    qzgetinput<double> m_Values[8];
    qzstring m_Names[8];
    qzgetinput<double> m_RotationSpeeds[4]; // rad/s
    bool m_CompensatedVariometer = false;
    qzgetinput<double> m_Airspeed; // m/s
    qzgetinput<double> m_CopilotPosition;
    qzgetinput<double> m_PowerPosition;
    qzgetinput<double> m_FlapPosition;
    qzgetinput<double> m_GearPosition;
    qzgetinput<double> m_BrakePosition;
    qzgetinput<double> m_AirbrakePosition;
    qzgetinput<double> m_WinchIsConnected;
    qzvector3d m_LookAtPosition;        // m, model frame
    qzlist<qzvector2d> m_FlapPositions; // (lever, published) pairs

    // Continuous states.
    double m_Variometer = 0.0;       // V, m/s
    double m_FilteredAirspeed = 0.0; // A, m/s

    // Hub fields.
    bool m_Crash = false;
    bool m_SecondCrash = false;
    bool m_ContactSeen = false; // some hull touched in this evaluation
    bool m_ContactFlag = false; // latched by GetDerivatives
    qzvector3d m_ContactPoint;  // m, world
    double m_AirbrakeDeployment = 0.0;
    double m_DisplayValues[4] = {};
    double m_TotalMass = 0.0;     // kg
    qzvector3d m_CentreOfGravity; // m, model frame
    double m_Wingspan = 0.0;      // m
    uint32_t m_ParticleCount = 0;
    qzvector3d m_Particles[kMaxParticles]; // x, y (world) and strength
    float m_ChannelValues[kChannelCount] = {};
    uint64_t m_ChannelKeys[kChannelCount] = {};
    uint32_t m_ChannelsWritten = 0; // the channels past it are zero
    qzlist<double> m_NoiseTable;

    // Message ids and the scratch values of the latest write.
    int32_t m_KindIDs[kKindCount] = {};
    int32_t m_VarioID = 0;
    int32_t m_SplashID = 0; // registered for the receiving side; not written here
    double m_NegatedYawRate = 0.0;
    double m_AirspeedTrend = 0.0;
    double m_VariometerCopy = 0.0;
    qzstring m_BlankLabel; // label of the overlay's closing blank row
};
