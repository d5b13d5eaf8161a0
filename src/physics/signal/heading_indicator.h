#pragma once
#include "physics/model/qzuniverse.h"

// Heading indicator: the direction of Body's nose in the horizontal plane, π/2 − φ with φ its angle from x̂ toward
// ŷ: 0 with the nose along ŷ, π/2 along x̂, in (−3π/2, π/2]. Owned by its model; compute thread. Without a Body it
// reads 0.
class heading_indicator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(heading_indicator, qzuniverse, "heading_indicator");

    static qztype& GetType() { return qztype::Get<heading_indicator>(); }

    void Initialise() override; // warns once when Body names no rigid body

    double GetHeadingAngle() const; // rad; π/2 with the nose straight up or down

    void SetBody(rigidbody* body) { m_Body = body; }

private:
    rigidbody* m_Body = nullptr; // not owned
};
