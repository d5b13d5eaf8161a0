#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/collision/qzcollision_object.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Inputs shared by the placed-object tests and the draping benchmark: terrain that is a tilted plane (so the
// ground under any point is known exactly) and flat grid geometries such as a landing pad. Tests and
// benchmarks only.

// z = a x + b y + c (m).
struct qz_scenery_placedobject_slope
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    double Height(double x, double y) const { return a * x + b * y + c; }
};

// The plane over [-half, half]² in square cells, two upward triangles a cell.
inline std::vector<qzcollision_worldtriangle> MakeSlopeTerrain(const qz_scenery_placedobject_slope& slope, double half,
                                                               double cell)
{
    const int32_t n = int32_t(2.0 * half / cell);
    const auto vertex = [&](int32_t i, int32_t j)
    {
        const double x = -half + i * cell;
        const double y = -half + j * cell;
        return qzvector3d{x, y, slope.Height(x, y)};
    };
    std::vector<qzcollision_worldtriangle> triangles;
    for (int32_t j = 0; j < n; ++j)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            triangles.push_back({vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), 32});
            triangles.push_back({vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1), 32});
        }
    }
    return triangles;
}

// A flat grid of columns x rows vertices over sizeX x sizeY metres centred on the origin at z = 0, as a pad's
// decal: position then normal, six floats a vertex, one triangle list.
inline std::unique_ptr<qzxglgeometry> MakeGridGeometry(const char* name, uint32_t columns, uint32_t rows, double sizeX,
                                                       double sizeY)
{
    qzxglpatch patch;
    patch.vf_size = 6;
    patch.vertex_attrib_offset[qzxglpatch::kKindPosition] = 0;
    patch.vertex_attrib_size[qzxglpatch::kKindPosition] = 3;
    patch.vertex_attrib_offset[qzxglpatch::kKindNormal] = 3;
    patch.vertex_attrib_size[qzxglpatch::kKindNormal] = 3;
    for (uint32_t j = 0; j < rows; ++j)
    {
        for (uint32_t i = 0; i < columns; ++i)
        {
            const float vertex[6] = {float(-sizeX / 2.0 + sizeX * i / (columns - 1)),
                                     float(-sizeY / 2.0 + sizeY * j / (rows - 1)),
                                     0.0f,
                                     0.0f,
                                     0.0f,
                                     1.0f};
            for (const float f : vertex)
            {
                patch.vertices.PushBack(f);
            }
        }
    }
    for (uint32_t j = 0; j + 1 < rows; ++j)
    {
        for (uint32_t i = 0; i + 1 < columns; ++i)
        {
            const uint32_t corner = j * columns + i;
            const uint32_t quad[6] = {corner, corner + 1,           corner + columns + 1,
                                      corner, corner + columns + 1, corner + columns};
            for (const uint32_t index : quad)
            {
                patch.index_list.PushBack(index);
            }
        }
    }
    patch.num_faces = uint32_t(patch.index_list.count / 3);
    qzlist<qzxglpatch> patches;
    patches.PushBack(std::move(patch));
    return std::make_unique<qzxglgeometry>(qzstring_u8::ConstructFromCString(name), qzmatrix4d(), patches);
}
