#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "physics/model/qzuniverse.h"

#include <atomic>
#include <cstdint>

// A rising column of air from a foot to a head that drifts with the wind, grows to a target strength, swirls and
// dies away. A fixed set of them belongs to the thermal helper model; the manager (qzwindfield_UpdateThermals)
// spawns the inactive ones near the flying model, the wind query adds their updraft and swirl.
//
// Owned by the helper model. The physics step (compute thread) integrates the states; the manager runs on the
// render thread between physics steps; AddWind may run on the render thread during a physics step, so the
// fields it reads are relaxed atomics. Every thermal stands in one global list from construction to
// destruction; nothing else changes the list.
class thermal : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(thermal, qzuniverse, "thermal");

    static constexpr int32_t kStateCount = 9; // foot x y z, head x y z, strength, age, swirl angle

    thermal();
    ~thermal() override; // leaves the global list

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override; // a strength below −0.001 ends the thermal
    void Compute(double t) override;                    // drift, rise, growth and wear; active thermals only
    void GetDerivatives(double t, const double* y, double* dy) override;

    // Adds the thermal's updraft and swirl (m/s) at the position to the accumulator; nothing when inactive.
    virtual void AddWind(const qzvector3d& position, qzvector3f& accumulator) const;

    // Starts the thermal at the spot with a radius around size, a column around height tall and a target
    // strength around strength (m/s); takes six numbers of the global random generator.
    void Spawn(const qzvector3d& spot, double size, double height, double strength);
    // The construction values: inactive, far above everything.
    void Reset();

    bool IsActive() const { return m_Active.load(std::memory_order_relaxed) != 0; }

    qzvector3d GetBottom() const;
    qzvector3d GetTop() const;

    double GetStrength() const { return m_Strength.load(std::memory_order_relaxed); }

    double GetRadius() const { return m_Radius.load(std::memory_order_relaxed); }

    double GetSwirl() const { return m_Swirl.load(std::memory_order_relaxed); }

    double GetTargetStrength() const { return m_TargetStrength; }

    double GetRiseTime() const { return m_RiseTime; }

    double GetDecayTime() const { return m_DecayTime; }

    double GetAge() const { return m_Age; }

    double GetSwirlAngle() const { return m_SwirlAngle.load(std::memory_order_relaxed); }

    void SetFade(double fade) { m_Fade = fade; }

    double GetFade() const { return m_Fade; }

    static const qzlist<thermal*, 8>& GetThermals();

private:
    void SetBottom(const qzvector3d& p);
    void SetTop(const qzvector3d& p);

    std::atomic<double> m_Bottom[3] = {0.0, 0.0, 100000.0}; // m, world
    std::atomic<double> m_Top[3] = {0.0, 0.0, 100100.0};    // m, world
    qzvector3d m_BottomVelocity;                            // m/s, summed by Compute
    qzvector3d m_TopVelocity;                               // m/s
    double m_TargetStrength = 0.0;                          // m/s
    std::atomic<double> m_Strength{0.0};                    // m/s, updraft on the axis
    double m_StrengthRate = 0.0;                            // m/s²
    std::atomic<double> m_Radius{50.0};                     // m
    double m_RiseTime = 2.0;                                // s
    double m_DecayTime = 10.0;                              // s
    double m_Age = 0.0;                                     // s since spawning
    double m_Fade = 0.0;                                    // m/s², wear for distance from the model
    std::atomic<double> m_Swirl{0.0};                       // turn per unit strength, 1/m
    double m_SwirlRate = 0.0;                               // rad/s
    std::atomic<double> m_SwirlAngle{0.0};                  // rad, turns the marker; read by the render thread
    std::atomic<uint8_t> m_Active{0};
};
