#pragma once
#include "physics/model/qzuniverse.h"

// Artificial horizon: Body's pitch and bank angles against the world's up axis. Bank is 0 upright and level, π
// inverted, in (−π/2, 3π/2]. Owned by its model; compute thread. Without a Body it reads 0.
class attitude_indicator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(attitude_indicator, qzuniverse, "attitude_indicator");

    static qztype& GetType() { return qztype::Get<attitude_indicator>(); }

    void Initialise() override; // warns once when Body names no rigid body

    double GetBankAngle() const;  // rad; 0 with the nose straight up or down, where bank has no meaning
    double GetPitchAngle() const; // rad, nose up positive

    void SetBody(rigidbody* body) { m_Body = body; }

private:
    rigidbody* m_Body = nullptr; // not owned
};
