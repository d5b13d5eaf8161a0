#pragma once
#include "core/memory/qzmemory.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_testing.h"
#include "world/qzwindfield.h"

#include <vector>

// Shared fixtures of the wind-field tests: a field owned by the test and a collision world over a mesh.

// A field owned by the test: created through the counted allocator, deleted at scope end.
class map_field
{
public:
    map_field(float x0, float y0, float z0, float x1, float y1, float resolution, qzcollision* world = nullptr)
    {
        const float origin[3] = {x0, y0, z0};
        const float far[2] = {x1, y1};
        m_Field = qzmemory_Create<qzwindfield>(origin, far, world, resolution);
    }

    ~map_field() { qzmemory_Destroy(m_Field); }

    map_field(const map_field&) = delete;
    map_field& operator=(const map_field&) = delete;

    qzwindfield* operator->() const { return m_Field; }

    qzwindfield& operator*() const { return *m_Field; }

private:
    qzwindfield* m_Field = nullptr;
};

// A collision world over the triangles, owning its object.
class ground_world
{
public:
    explicit ground_world(const std::vector<qzcollision_worldtriangle>& triangles)
    {
        m_Object = MakeObject(triangles);
        world.AddObject(m_Object);
        world.Update({5000, 5000, 5000});
    }

    ~ground_world() { world.RemoveObject(m_Object); }

    ground_world(const ground_world&) = delete;
    ground_world& operator=(const ground_world&) = delete;

    qzcollision world;

private:
    qzcollision_object* m_Object = nullptr;
};

inline double Flat(double, double)
{
    return 0.0;
}

// A 640 m square field over flat ground at z = 0: 7 levels, 10 m cells, 20 m spacing on level 0.
struct flat_scene
{
    flat_scene()
        : ground(MakeTerrain(41, 20.0, -50.0, -50.0, Flat))
        , field(0, 0, 0, 640, 640, 20, &ground.world)
    {
        field->GenerateMap();
    }

    ground_world ground;
    map_field field;
};
