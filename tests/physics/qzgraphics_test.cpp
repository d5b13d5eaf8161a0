/*
 * Checks the base graphics record in two ways: its type can create an object by name, and a node
 * hands over the geometries it was given.
 */
#include "core/qzmemberbase.h"
#include "core/qzmemory.h"
#include "core/qztype.h"
#include "physics/qzgraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(qzgraphics, BaseRecordIsACreatableRootWithItsProperties)
{
    const qztype& type = qzgraphics::GetType();
    EXPECT_EQ(std::string(type.GetName().GetText()), "qzgraphics");
    EXPECT_TRUE(type.GetBases().IsEmpty());
    EXPECT_NE(type.FindProperty("Name", 4), nullptr);
    EXPECT_NE(type.FindProperty("ShowInside", 10), nullptr);

    const qztyped_pointer created = type.CreateByName("qzgraphics", 10);
    ASSERT_NE(created.object, nullptr);
    EXPECT_EQ(created.type, &type);
    // The created object belongs to the caller, so the test has to destroy it.
    qzmemory_Destroy(static_cast<qzgraphics*>(created.object));
    // The wrong name has the same length and differs in its last letter only, so a match on length
    // or prefix would fail here.
    EXPECT_EQ(type.CreateByName("qzgraphicz", 10).object, nullptr);
}

TEST(qzgraphics, BaseTakesNoMessageAndListsItsGeometries)
{
    qzgraphics node;
    const double payload = 1.0;
    EXPECT_FALSE(node.HandleMessage({(1u << 16) | 1024u, &payload, sizeof(payload)}));
    EXPECT_FALSE(node.IsAutoCreated());

    // Geometries are only pointed at here; fake addresses suffice.
    alignas(8) char storage[2] = {};
    auto* first = reinterpret_cast<qzxglgeometry_base*>(&storage[0]);
    auto* second = reinterpret_cast<qzxglgeometry_base*>(&storage[1]);
    node.GetGeometries().PushBack(first);
    node.GetGeometries().PushBack(second);
    qzlist<qzxglgeometry_base*> collected;
    // The entry already in the list shows that collecting appends instead of clearing: 1 + 2 = 3,
    // with the geometries from index 1 in the order they were added.
    collected.PushBack(nullptr);
    node.CollectGeometries(collected);
    ASSERT_EQ(collected.count, 3u);
    EXPECT_EQ(collected[1], first);
    EXPECT_EQ(collected[2], second);
}
