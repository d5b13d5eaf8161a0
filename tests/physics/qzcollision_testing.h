#pragma once
#include "core/qzsysdebug.h"
#include "physics/qzcollision_object.h"

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

// Shared fixtures of the static collision tests: meshes in world coordinates and a view of the log.

// An n x n vertex grid of cell metres from origin with heights f(x, y), two upward triangles per cell.
template <typename Height>
std::vector<qzcollision_worldtriangle> MakeTerrain(int n, double cell, double originX, double originY, Height f)
{
    std::vector<qzcollision_worldtriangle> triangles;
    triangles.reserve(static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1) * 2);
    const auto vertex = [&](int i, int j)
    {
        const double x = originX + i * cell;
        const double y = originY + j * cell;
        return qzvector3d{x, y, f(x, y)};
    };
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

// A flat square [x0, x1] x [y0, y1] at height z, facing up (or down).
inline std::vector<qzcollision_worldtriangle> MakeSquare(double x0, double y0, double x1, double y1, double z,
                                                         bool facingUp = true)
{
    const qzvector3d a = {x0, y0, z};
    const qzvector3d b = {x1, y0, z};
    const qzvector3d c = {x1, y1, z};
    const qzvector3d d = {x0, y1, z};
    if (facingUp)
    {
        return {{a, b, c, 32}, {a, c, d, 32}};
    }
    return {{a, c, b, 32}, {a, d, c, 32}};
}

// A new object over the triangles (20 per leaf, cells of 4 x 4 x 40 m, as the scenery's own object).
inline qzcollision_object* MakeObject(const std::vector<qzcollision_worldtriangle>& triangles, uint32_t maxPerLeaf = 20,
                                      qzvector3d minCell = {4, 4, 40})
{
    qzcollision_object* object = new qzcollision_object();
    object->BuildFromWorldTriangles(triangles.data(), triangles.size(), maxPerLeaf, minCell, false);
    return object;
}

// The log text written since construction (module prefixes included).
class qzcollision_logcapture
{
public:
    qzcollision_logcapture()
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        m_Start = qzsysdebug_GetBuffer().GetLength();
    }

    std::string GetText() const
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        const qzstring_u8& buffer = qzsysdebug_GetBuffer();
        const uint64_t start = buffer.GetLength() < m_Start ? 0 : m_Start; // the buffer restarted meanwhile
        return std::string(buffer.GetData() + start, buffer.GetData() + buffer.GetLength());
    }

    int Count(const std::string& text) const
    {
        const std::string all = GetText();
        int count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        {
            ++count;
        }
        return count;
    }

private:
    uint64_t m_Start = 0;
};
