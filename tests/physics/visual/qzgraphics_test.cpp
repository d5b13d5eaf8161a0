/*
 * Pins down what the base graphics node does by itself: its type record and creation by name, the
 * geometry list it hands out, the rule that hides geometry from inside views, and the neutral
 * answers of its remaining methods. The visibility rule compares the camera's name hash with
 * hashes of the ShowInside names, which are built on first use and then kept. The list therefore
 * has to be complete before the first inside view asks. No real geometry is needed; null and
 * made-up pointers are passed.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzvector3d.h"
#include "core/qzcamera_insideview.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzgraphics.h"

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
    const qzmemberbase* geometries = type.FindProperty("GeometryList", 12);
    ASSERT_NE(geometries, nullptr);
    EXPECT_EQ(std::string(geometries->GetTypeName().GetData()), "pointer_list_qzxglgeometry");
    EXPECT_EQ(geometries->GetFlags(), qzmemberbase::kFlagGeometryList);
    // Registration order: Name, GeometryList, ShowInside.
    ASSERT_EQ(type.GetMembers().GetCount(), 3u);
    EXPECT_EQ(type.GetMembers()[1], geometries);

    // Creation hands back the object together with its type, and the caller owns the object and
    // must destroy it.
    const qztyped_pointer created = type.CreateByName("qzgraphics", 10);
    ASSERT_NE(created.object, nullptr);
    EXPECT_EQ(created.type, &type);
    qzmemory_Destroy(static_cast<qzgraphics*>(created.object));
    // Same length, with only the last letter changed: the whole name has to match before anything
    // is created.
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
    // An entry already in the list shows that collecting appends: the null stays at index 0 and
    // the two geometries follow.
    collected.PushBack(nullptr);
    node.CollectGeometries(collected);
    ASSERT_EQ(collected.count, 3u);
    EXPECT_EQ(collected[1], first);
    EXPECT_EQ(collected[2], second);
}

namespace
{
qzstring GraphicsText(const char* text)
{
    return qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(text));
}

qzcamera_insideview Camera(bool inside, uint64_t nameHash)
{
    qzcamera_insideview camera;
    camera.inside = inside;
    camera.name_hash = nameHash;
    return camera;
}
} // namespace

TEST(qzgraphics, ShowInsideLimitsOnlyInsideViews)
{
    const uint64_t cockpit = qzstringhash("cockpit").value;
    qzgraphics open;
    // An empty ShowInside list sets no limit, so even an inside view whose hash is 0 sees the
    // geometry.
    EXPECT_TRUE(open.IsGeometryVisible(nullptr, Camera(true, 0)));

    struct Case
    {
        bool inside;
        uint64_t hash;
        bool visible;
    };

    // Outside views pass whether the hash is 0 or 99. Inside views need a match: the cockpit hash
    // equals that of the second name, while 0 and 99 match neither.
    const Case cases[] = {
        {false, 0, true}, {false, 99, true}, {true, 0, false}, {true, cockpit, true}, {true, 99, false}};
    qzgraphics node;
    node.GetShowInside().PushBack(GraphicsText("panel"));
    node.GetShowInside().PushBack(GraphicsText("cockpit"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hash);
        EXPECT_EQ(node.IsGeometryVisible(nullptr, Camera(c.inside, c.hash)), c.visible);
    }
    // The hashes were made on the first inside frame: a later edit does not count.
    node.GetShowInside()[1] = GraphicsText("outside");
    // This relies on the loop above, whose inside cases had the hashes built from panel and
    // cockpit.
    EXPECT_TRUE(node.IsGeometryVisible(nullptr, Camera(true, cockpit)));
    EXPECT_FALSE(node.IsGeometryVisible(nullptr, Camera(true, qzstringhash("outside").value)));
}

TEST(qzgraphics, InsideNameHashTakesTheSignExtendedLowByte)
{
    // U+00E9 and U+01E9 share the low byte 0xE9, which enters the hash as a negative byte.
    const char16_t units[] = {u'a', u'\u00E9', u'\u01E9'};
    qzgraphics node;
    node.GetShowInside().PushBack(qzstring::ConstructFromUtf16(3, units));
    uint64_t h = 0xcbf29ce484222325ull;
    // 0xE9 read as a signed byte is -23, which widens to 0xFFFFFFFFFFFFFFE9. Both accented
    // characters therefore contribute the same value.
    for (uint64_t byte : {uint64_t(0x61), uint64_t(0xFFFFFFFFFFFFFFE9ull), uint64_t(0xFFFFFFFFFFFFFFE9ull)})
    {
        h = (h ^ byte) * 0x100000001b3ull;
    }
    // Xor with zero changes nothing, so only the multiplication is left of this step.
    h *= 0x100000001b3ull; // the closing zero byte
    EXPECT_TRUE(node.IsGeometryVisible(nullptr, Camera(true, h)));
    EXPECT_FALSE(node.IsGeometryVisible(nullptr, Camera(true, h ^ 1)));
}

TEST(qzgraphics, BaseSlotsAnswerTheirDefaults)
{
    qzgraphics node;
    // Recognisable start values: when GetBoundingSphere returns false it must leave both outputs
    // as they were.
    qzvector3d centre{1.0, 2.0, 3.0};
    double radius = 4.0;
    EXPECT_EQ(node.GetCustomGeometry(), nullptr);
    EXPECT_EQ(node.GetBillboardMesh(), nullptr);
    EXPECT_FALSE(node.UpdateCustomGeometry());
    EXPECT_FALSE(node.GetBoundingSphere(centre, radius));
    EXPECT_EQ(centre.y, 2.0);
    EXPECT_EQ(radius, 4.0);
    const qzgraphics_drawlistoverride override = node.GetDrawListOverride();
    EXPECT_EQ(override.value, 0);
    EXPECT_EQ(override.apply, 0);
    EXPECT_FALSE(node.HandleValue(1024, 1.0));
    EXPECT_EQ(node.GetDepthOffset(nullptr), 0.0);
    EXPECT_TRUE(node.GetText().IsEmpty());

    // Without geometries nothing is registered.
    qzmodel model;
    node.RegisterGeometryUsers(model);
    EXPECT_TRUE(model.GetDrawList().IsEmpty());
}
