#pragma once
#include "extras/qz_extras_base.h"

// The hover trainer: a helicopter is put 4 m in front of pilot 1 and the trainer autopilot helps hold it at the
// chosen height over the ground, near the spot where it was put, nose away from the pilot. The rotor spins up over
// the first seconds after each placement. Only pilot 1 is trained. Made once by the framework (Install registers
// the maker); render thread only.
class qz_flightschool_heli : public qz_extras_base
{
public:
    static constexpr double kSpinUpSeconds = 7.0;
    static constexpr double kTimerPeriod = 0.1; // s

    qz_flightschool_heli();

    // The Extras entry: as the torque trainer's.
    void Open() override;
    void Update(int32_t pilot, double dt) override;
    void Start() override;
    void OnTrainerHook() override;
    // The window's 0.1 s timer: the spin-up runs out.
    void OnPeriodic() override;

    qzstring GetHelpTopic() const override;

    // The model 4 m ahead of the pilot's camera, set down on the ground.
    void PlaceModel();

    double GetSpinUp() const { return m_SpinUp; }

    // Registers the maker with the framework.
    static void Install();

private:
    double m_SpinUp = 0.0; // s left of the spin-up
};
