#pragma once
#include "physics/collision/qzcollision_object.h"

#include <cmath>
#include <vector>

// An n x n vertex grid of cell metres from the origin with heights f(x, y), two upward triangles per cell.
template <typename Height> std::vector<qzcollision_worldtriangle> MakeBenchTerrain(int n, double cell, Height f)
{
    const auto vertex = [&](int i, int j)
    {
        const double x = i * cell;
        const double y = j * cell;
        return qzvector3d{x, y, f(x, y)};
    };
    std::vector<qzcollision_worldtriangle> triangles;
    triangles.reserve(static_cast<size_t>(n - 1) * (n - 1) * 2);
    for (int j = 0; j + 1 < n; ++j)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            triangles.push_back({vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), 32});
            triangles.push_back({vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1), 32});
        }
    }
    return triangles;
}

// The terrain the collision and wind-field benchmarks share: 708 x 708 vertices (999,698 triangles) of 2 m
// cells over an analytic surface, kLargeTerrainSize metres square from the origin.
constexpr double kLargeTerrainSize = 707 * 2.0;

inline double LargeTerrainHeight(double x, double y)
{
    return 20.0 * std::sin(x / 50.0) * std::cos(y / 70.0);
}

inline std::vector<qzcollision_worldtriangle> MakeLargeTerrain()
{
    return MakeBenchTerrain(708, 2.0, LargeTerrainHeight);
}
