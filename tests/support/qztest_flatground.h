#pragma once
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "sim/qzsim_groundfixture.h"

// Level ground at one height over a square around the origin, the current collision world while it lives, with
// scenery water at a level when asked: what qzsim::GetGroundHeight and the heights above ground read. Tests only.
class qztest_flatground
{
public:
    explicit qztest_flatground(double height = 0.0, double halfSize = 2000.0)
        : m_Fixture(MakeSquare(-halfSize, -halfSize, halfSize, halfSize, height))
    {
    }

    // The fixture takes the water away again.
    void SetWater(double level) { qzsimenvironment::SetSceneryWater(true, level); }

private:
    qzsim_groundfixture m_Fixture;
};
