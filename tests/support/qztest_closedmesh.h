#pragma once
#include <cstdint>
#include <map>
#include <utility>

// True when every directed edge of the triangle list occurs once and its reverse once: a closed surface whose
// triangles all turn the same way. An index outside the vertices, or a triangle repeating a corner, fails, and so
// does an empty list. A remainder of fewer than three indices is ignored.
template <typename Index>
bool qztest_IsClosedAndConsistent(const Index* indices, uint64_t indexCount, uint64_t vertexCount)
{
    std::map<std::pair<int64_t, int64_t>, int> edges;
    for (uint64_t t = 0; t + 2 < indexCount; t += 3)
    {
        for (uint64_t k = 0; k < 3; ++k)
        {
            const int64_t from = int64_t(indices[t + k]);
            const int64_t to = int64_t(indices[t + (k + 1) % 3]);
            if (from < 0 || uint64_t(from) >= vertexCount || from == to)
            {
                return false;
            }
            ++edges[{from, to}];
        }
    }
    for (const auto& [edge, count] : edges)
    {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
        {
            return false;
        }
    }
    return !edges.empty();
}
