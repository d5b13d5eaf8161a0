#pragma once
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"

#include <cmath>
#include <vector>

// Eight static objects of 128 triangles each (8 x 8 cells of 0.4 m over [-1.6, 1.6]^2), stacked 1 mm apart
// from z = 0 down, standing as the current static world while the scene lives: the most a contact record
// gathers. Shared by the contact-record benchmarks.
class qzcontactsolver_benchscene
{
public:
    static constexpr int kObjects = 8;

    qzcontactsolver_benchscene()
    {
        for (int k = 0; k < kObjects; ++k)
        {
            const double z0 = -0.001 * k;
            const auto vertex = [&](int i, int j)
            {
                const double x = -1.6 + 0.4 * i;
                const double y = -1.6 + 0.4 * j;
                return qzvector3d{x, y, z0 - 0.0002 * std::sin(x + k) * std::cos(y)};
            };
            std::vector<qzcollision_worldtriangle> triangles;
            for (int j = 0; j < 8; ++j)
            {
                for (int i = 0; i < 8; ++i)
                {
                    triangles.push_back({vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), 32});
                    triangles.push_back({vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1), 32});
                }
            }
            m_Objects[k] = new qzcollision_object();
            m_Objects[k]->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4, 4, 40}, false);
            m_World.AddObject(m_Objects[k]);
        }
        m_World.Update({5000, 5000, 5000});
        qzcollision_SetCurrent(&m_World);
    }

    ~qzcontactsolver_benchscene()
    {
        qzcollision_SetCurrent(nullptr);
        for (qzcollision_object*& object : m_Objects)
        {
            m_World.RemoveObject(object);
        }
    }

private:
    qzcollision m_World;
    qzcollision_object* m_Objects[kObjects] = {};
};
