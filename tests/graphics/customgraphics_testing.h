/*
 * Carries a test through a procedural node and back: payload packs float64 values into a message
 * and hands it to the node, Vertices and IndexCount read the mesh the node then offers, and the
 * Expect helpers check it. currentrenderer keeps a null renderer current while it is in scope. The
 * readers look at the first patch of the geometry, so a further patch would go unchecked.
 */
#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "graphics/procedural/customgraphics.h"
#include "renderer/qzrenderer.h"
#include "support/qztest_nullrenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The procedural node tests: messages built in the test and the vertices read back.
namespace customgraphics_testing
{
inline qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Makes the renderer current for one test.
struct currentrenderer
{
    currentrenderer() { qzrenderer::SetCurrent(&renderer); }

    // The destructor body runs before the members are destroyed, so the current pointer is cleared
    // while renderer still exists.
    ~currentrenderer() { qzrenderer::SetCurrent(nullptr); }

    qztest_nullrenderer renderer;
};

// A message payload of float64 values, as a simulated component sends it.
struct payload
{
    std::vector<double> values;

    void Add(const qzvector3d& p)
    {
        values.push_back(p.x);
        values.push_back(p.y);
        values.push_back(p.z);
    }

    // UINT32_MAX stands for the real size: one added point is 3 doubles, so 24 bytes. Another
    // value is sent as given, which lets a test announce a size that differs from its data. The
    // message points into values, so that pointer holds only until values reallocates.
    bool SendTo(customgraphics& node, uint32_t id, uint32_t bytes = UINT32_MAX) const
    {
        qzgraphics_message message;
        message.id = id;
        message.payload = values.data();
        message.size = bytes != UINT32_MAX ? bytes : uint32_t(values.size() * sizeof(double));
        return node.HandleMessage(message);
    }
};

// One vertex of the built mesh.
struct vertex
{
    qzvector3d position;
    qzvector3d normal;
    double u = 0.0;
    double v = 0.0;
};

inline std::vector<vertex> Vertices(customgraphics& node)
{
    std::vector<vertex> out;
    qzxglgeometry* geometry = node.GetCustomGeometry();
    if (geometry == nullptr || geometry->patch_list.count == 0)
    {
        return out;
    }
    const qzlist<float>& data = geometry->patch_list[0].vertices;
    // Stops before a partial vertex at the end, so a stray float or two cannot cause a read past
    // the data.
    for (uint64_t i = 0; i + customgraphics::kFloatsPerVertex <= data.count; i += customgraphics::kFloatsPerVertex)
    {
        const float* f = data.data + i;
        out.push_back({{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, f[6], f[7]});
    }
    return out;
}

inline uint64_t IndexCount(customgraphics& node)
{
    qzxglgeometry* geometry = node.GetCustomGeometry();
    return geometry != nullptr && geometry->patch_list.count != 0 ? geometry->patch_list[0].index_list.count : 0;
}

inline void ExpectNear(const qzvector3d& actual, const qzvector3d& expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectUnitNormals(const std::vector<vertex>& vertices)
{
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const qzvector3d& n = vertices[i].normal;
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-5) << "vertex " << i;
    }
}

// The back half of a two-sided mesh repeats the front with negated normals.
inline void ExpectBackCopies(const std::vector<vertex>& vertices)
{
    // An odd count leaves this function only; the calling test goes on. An empty list passes.
    ASSERT_EQ(vertices.size() % 2, 0u);
    const size_t front = vertices.size() / 2;
    for (size_t i = 0; i < front; ++i)
    {
        const vertex& a = vertices[i];
        const vertex& b = vertices[front + i];
        EXPECT_EQ(b.position.x, a.position.x) << i;
        EXPECT_EQ(b.position.y, a.position.y) << i;
        EXPECT_EQ(b.position.z, a.position.z) << i;
        // The exact comparison still accepts zero components, since 0.0 equals -0.0.
        EXPECT_EQ(b.normal.x, -a.normal.x) << i;
        EXPECT_EQ(b.normal.y, -a.normal.y) << i;
        EXPECT_EQ(b.normal.z, -a.normal.z) << i;
        EXPECT_EQ(b.u, a.u) << i;
        EXPECT_EQ(b.v, a.v) << i;
    }
}
} // namespace customgraphics_testing
