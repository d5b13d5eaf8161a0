#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <array>
#include <cstdint>

class rigidbody;

// A self-contained lifting-line wing: 64 circulation points along the span, whose trailing vortices induce
// a velocity at the 62 inner stations; each station adds lift and drag at its point, and the circulation
// relaxes towards the station's lift once per Compute. The circulation is kept between evaluations but is
// neither a state nor part of a snapshot. Owned by its model; Compute runs on the compute thread.
class wing : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(wing, qzuniverse, "wing");

    static constexpr int32_t kPointCount = 64;
    static constexpr int32_t kIntervalCount = kPointCount - 1; // N

    ~wing() override = default;

    void Compute(double t) override;
    void Initialise() override; // warns once when Span is not positive: such a wing applies no force

    // γ′j = (Γj+1 − Γj)·N/span, j = 0..62: the circulation shed per metre of span between points j and j + 1.
    static void GetSheddingRate(const std::array<double, kPointCount>& circulation, double span,
                                std::array<double, kIntervalCount>& rate);
    // The velocity along the station normal that the shed vortices induce at station i (Biot–Savart of
    // semi-infinite straight vortices half an interval off the points), m/s.
    static double GetInducedVelocity(const std::array<double, kIntervalCount>& rate, int32_t station);

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetR(const qzvector3d& r) { m_R = r; }

    void SetZ(const qzvector3d& z) { m_Z = z; }

    void SetY(const qzvector3d& y) { m_Y = y; }

    void SetSpan(double span) { m_Span = span; }

    void SetArea(double area) { m_Area = area; }

    const std::array<double, kPointCount>& GetCirculation() const { return m_Circulation; }

    void SetCirculation(int32_t index, double value) { m_Circulation[static_cast<size_t>(index)] = value; }

private:
    qzvector3d m_R;                    // m, wing centre, body coordinates
    qzvector3d m_Z = {0.0, 0.0, 1.0};  // wing normal, body coordinates
    qzvector3d m_Y = {0.0, 1.0, 0.0};  // span direction, body coordinates
    rigidbody* m_Body = nullptr;       // not owned; no force without one
    double m_Span = 0.0;               // m
    double m_Area = 0.0;               // m²
    qzgetinput<double> m_ServoAileron; // linkable so that definitions may name it; this wing has no ailerons
    std::array<double, kPointCount> m_Circulation = {}; // Γ, m²/s
};
