/*
 * Puts a test's triangles into a collision world of its own and makes that world the current one
 * until the fixture is destroyed.
 */
#pragma once
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzsimenvironment.h"

#include <vector>

// A ground made of the given triangles, the current collision world while the fixture lives.
class qzsim_groundfixture
{
public:
    explicit qzsim_groundfixture(const std::vector<qzcollision_worldtriangle>& triangles)
    {
        m_Object = MakeObject(triangles);
        world.AddObject(m_Object);
        world.Update(qzvector3d{5000, 5000, 5000});
        qzcollision_SetCurrent(&world);
    }

    ~qzsim_groundfixture()
    {
        // The current pointer goes first, so nothing can reach the world through it while its
        // object is taken out.
        qzcollision_SetCurrent(nullptr);
        qzsimenvironment::SetSceneryWater(false, 0.0);
        world.RemoveObject(m_Object);
    }

    qzsim_groundfixture(const qzsim_groundfixture&) = delete;
    qzsim_groundfixture& operator=(const qzsim_groundfixture&) = delete;

    qzcollision world;

private:
    qzcollision_object* m_Object = nullptr;
};
