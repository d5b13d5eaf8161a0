/*
 * Checks that assigning standard shaders to a geometry is delegated to an installed function
 * pointer and reports false while none is set.
 */
#include "graphics/qzgraphics_standardshaders.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

namespace
{
qzxglgeometry* g_Seen = nullptr;

void Record(qzxglgeometry& geometry)
{
    g_Seen = &geometry;
}
} // namespace

TEST(qzgraphics_standardshaders, AssignsThroughTheInstalledHookOnly)
{
    qzlist<qzxglpatch> patches;
    qzxglgeometry geometry(qzstring_u8("rope"), qzmatrix4d(), patches);
    const qzgraphics_standardshaders::assigner previous = qzgraphics_standardshaders::Get();
    qzgraphics_standardshaders::Set(nullptr);
    g_Seen = nullptr;
    EXPECT_FALSE(qzgraphics_standardshaders::Assign(geometry));
    qzgraphics_standardshaders::Set(&Record);
    EXPECT_TRUE(qzgraphics_standardshaders::Assign(geometry));
    EXPECT_EQ(g_Seen, &geometry);
    // The hook outlives this test, so the one found at the start goes back for later tests.
    qzgraphics_standardshaders::Set(previous);
}
