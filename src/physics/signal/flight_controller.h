#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class rigidbody;

// Fly-by-wire of a delta or tailless jet: the aileron stick commands a roll rate (3 rad/s per unit), the elevator
// stick a pitch rate, both closed on the measured rates of Body; roll is mixed into the flaperons and, by half,
// into the tailerons, the flaps into the flaperons; the rudder passes through. Below 1 m/s the elevator stick
// drives the tailerons directly. Three states (flaps, filtered aileron and elevator); the outputs are computed
// when read from them and from the commands the last Compute stored. Without a Body the laws measure a level body
// at rest. Owned by its model; compute thread.
class flight_controller : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(flight_controller, qzuniverse, "flight_controller");

    static constexpr int32_t kStateCount = 3; // flaps F, filtered aileron A, filtered elevator E

    flight_controller();

    static qztype& GetType() { return qztype::Get<flight_controller>(); }

    void DescribeStates(int32_t* kinds) override; // three plain states
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override; // the roll and pitch commands
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body

    double GetOutputLeftAileron() const;
    double GetOutputRightAileron() const;
    double GetOutputLeftTaileron() const;
    double GetOutputRightTaileron() const;
    double GetOutputRudder() const; // both rudders

    double GetOutputFlaps() const { return m_Flaps; }

    double GetRollCommand() const { return m_RollCommand; }

    double GetPitchCommand() const { return m_PitchCommand; }

    double GetState(int32_t i) const; // i < kStateCount, else 0

private:
    rigidbody* m_Body = nullptr;        // not owned; null: a level body at rest
    qzgetinput<double> m_InputAileron;  // -1..1, positive rolls right
    qzgetinput<double> m_InputElevator; // -1..1, positive pitches the nose down
    qzgetinput<double> m_InputRudder;
    qzgetinput<double> m_InputFlaps; // 0..1
    double m_RollCommand = 0.0;      // R, -1..1, stored by Compute
    double m_PitchCommand = 0.0;     // P, -1..1, stored by Compute
    double m_Flaps = 0.0;            // F
    double m_Aileron = 0.0;          // A, the aileron stick through 0.1 s
    double m_Elevator = 0.0;         // E, the elevator stick through 0.1 s
};
