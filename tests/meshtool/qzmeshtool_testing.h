#pragma once
#include "core/numerics/qzvector3d.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Measures of built patches shared by the mesh tool's suites. Tests only.
namespace qzmeshtool_testing
{
struct patch_triangles
{
    std::vector<qzvector3d> positions;
    // As drawn, strips unrolled, each starting at its smallest index (the winding kept); triangles that repeat a
    // corner are left out.
    std::vector<uint32_t> triangles;
};

inline patch_triangles Triangles(const qzxglpatch& patch)
{
    patch_triangles out;
    qzlist<qzvector3d> positions;
    qzlist<uint32_t> triangles;
    EXPECT_TRUE(patch.AppendPositions(positions));
    EXPECT_TRUE(patch.AppendTriangles(triangles, 0));
    out.positions.assign(positions.begin(), positions.end());
    for (uint64_t t = 0; t + 2 < triangles.count; t += 3)
    {
        uint32_t i[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        if (i[0] == i[1] || i[1] == i[2] || i[0] == i[2])
        {
            continue;
        }
        std::rotate(i, std::min_element(i, i + 3), i + 3);
        out.triangles.insert(out.triangles.end(), {i[0], i[1], i[2]});
    }
    return out;
}

// Volume enclosed by the triangles, positive when they turn counter-clockwise seen from outside.
inline double SignedVolume(const patch_triangles& mesh)
{
    double volume = 0.0;
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
    {
        const qzvector3d& a = mesh.positions[mesh.triangles[t]];
        const qzvector3d& b = mesh.positions[mesh.triangles[t + 1]];
        const qzvector3d& c = mesh.positions[mesh.triangles[t + 2]];
        volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    return volume;
}
} // namespace qzmeshtool_testing
