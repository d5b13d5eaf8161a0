#pragma once
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_testing.h"

#include <vector>

// A static collision world that owns its objects and stands as the current world while it lives.
class contact_world
{
public:
    contact_world() { qzcollision_SetCurrent(&world); }

    ~contact_world()
    {
        qzcollision_SetCurrent(nullptr);
        for (qzcollision_object*& object : m_Owned)
        {
            world.RemoveObject(object);
        }
    }

    // Adds the triangles as one object and rebuilds the world's object tree.
    qzcollision_object* Add(const std::vector<qzcollision_worldtriangle>& triangles)
    {
        m_Owned.push_back(MakeObject(triangles));
        world.AddObject(m_Owned.back());
        world.Update({5000, 5000, 5000});
        return m_Owned.back();
    }

    qzcollision world;

private:
    std::vector<qzcollision_object*> m_Owned;
};

// The triangles with every surface kind set to kind.
inline std::vector<qzcollision_worldtriangle> WithSurface(std::vector<qzcollision_worldtriangle> triangles,
                                                          int32_t kind)
{
    for (qzcollision_worldtriangle& t : triangles)
    {
        t.surface_kind = kind;
    }
    return triangles;
}
