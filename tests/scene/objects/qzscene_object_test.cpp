/*
 * Exercises how the base scene object turns the patches of a geometry into its list of parts. The
 * constructor already builds the parts, so patches, materials and shaders must be complete before
 * the object is created. A patch is kept or dropped by checking its pass-1 shader, and a kept one
 * becomes a part with its own bounds and a blended byte chosen by the part mode. Parts point back
 * into the geometry, which therefore has to outlive the object.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene_testing.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using qzscene_testing::MakePatch;
using qzscene_testing::MakeTexture;
using qzscene_testing::probeobject;
using qzscene_testing::programshader;

namespace
{
constexpr uint8_t kFloat = qzxglvertexformat::kTypeFloat;
// Texture indices: the number under which a shader samples a texture and a material binds it.
constexpr uint32_t kDiffuse = 12;
constexpr uint32_t kNormalMap = 13;
constexpr uint32_t kShadowLookup = 44;
constexpr uint32_t kShadowArray = 43;

// Returns the geometry it was given, so that a patch can be moved in within the argument list of
// the object's constructor.
qzxglgeometry* GeometryWith(qzxglgeometry& geometry, qzxglpatch patch)
{
    geometry.patch_list.PushBack(std::move(patch));
    return &geometry;
}
} // namespace

TEST(qzscene_object, ConstructorSetsTheFieldsAndNoGeometryGivesNoParts)
{
    qzmatrix4d transform;
    transform.m[12] = 5.0;
    probeobject object(nullptr);
    EXPECT_EQ(object.id, -1);
    EXPECT_EQ(object.kind_flags, 1u);
    EXPECT_EQ(object.sort_group, 0u);
    EXPECT_EQ(object.enabled, 1);
    EXPECT_EQ(object.casts_shadow, 1);
    EXPECT_EQ(object.external, 0);
    EXPECT_EQ(object.parts.GetCount(), 0u);
    // Building without a geometry is allowed and leaves the list empty.
    object.BuildParts(qzscene_object::kPartsByPatch);
    EXPECT_EQ(object.parts.GetCount(), 0u);
    object.SetTransform(transform);
    EXPECT_EQ(object.transform.m[12], 5.0);
}

// The pass-1 program must find its attributes in the patch and its textures in the material; the scene's own
// textures are exempt, and a shader that is not built yet cannot be checked.
TEST(qzscene_object, BuildPartsDropsPatchesThatFailTheShaderCheck)
{
    // An input is an attribute index, a component count and a component type, and all three must
    // match the patch. The patch from MakePatch offers three floats at index 0 and nothing at
    // index 1, so asking for four components, for shorts or for attribute 1 drops it. The row with
    // the unbuilt program asks for a missing attribute and an unbound texture and still keeps its
    // part.
    const struct
    {
        const char* name;
        bool hasShader;
        bool built;
        std::initializer_list<qzxglshader_vertexinput> inputs;
        std::initializer_list<uint32_t> sampled;
        bool withMaterial;
        bool bindDiffuse;
        bool expectPart;
    } cases[] = {
        {"no pass-1 shader", false, true, {}, {}, false, false, true},
        {"program not built", true, false, {{1, 3, kFloat}}, {kDiffuse}, false, false, true},
        {"position present", true, true, {{0, 3, kFloat}}, {}, false, false, true},
        {"normal missing", true, true, {{0, 3, kFloat}, {1, 3, kFloat}}, {}, false, false, false},
        {"component count differs", true, true, {{0, 4, kFloat}}, {}, false, false, false},
        {"component type differs", true, true, {{0, 3, qzxglvertexformat::kTypeShort}}, {}, false, false, false},
        {"diffuse bound", true, true, {{0, 3, kFloat}}, {kDiffuse}, true, true, true},
        {"diffuse not bound", true, true, {{0, 3, kFloat}}, {kDiffuse}, true, false, false},
        {"normal map not bound", true, true, {}, {kDiffuse, kNormalMap}, true, true, false},
        {"no material", true, true, {}, {kDiffuse}, false, false, false},
        {"shadowmap_lookup not bound", true, true, {}, {kShadowLookup}, true, false, true},
        {"shadowmap_map_array not bound", true, true, {}, {kShadowArray, kShadowLookup}, false, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the patch and the geometry, because the patch holds a plain pointer to
        // it and must be gone first.
        qzxglmaterial material;
        if (c.bindDiffuse)
        {
            qztexture_ref texture = MakeTexture("scene_object_diffuse");
            ASSERT_TRUE(material.AddTexture(kDiffuse, texture));
        }
        qzxglpatch patch = MakePatch();
        patch.material = c.withMaterial ? &material : nullptr;
        if (c.hasShader)
        {
            // Slot 1 is the pass-1 shader, the one the check looks at.
            patch.shaders[1] = new programshader("checked", c.inputs, c.sampled, c.built);
        }
        qzxglgeometry geometry;
        probeobject object(GeometryWith(geometry, std::move(patch)));
        EXPECT_EQ(object.parts.GetCount(), c.expectPart ? 1u : 0u);
    }
}

TEST(qzscene_object, OnlyThePass1ShaderIsChecked)
{
    qzxglpatch patch = MakePatch();
    // Passes 0 and 2 ask for attribute 5 and a diffuse texture that the test does not supply. The
    // patch still becomes a part, since demands in these slots are not checked.
    patch.shaders[0] = new programshader("pass0", {{5, 3, kFloat}}, {kDiffuse});
    patch.shaders[2] = new programshader("pass2", {{5, 3, kFloat}}, {kDiffuse});
    qzxglgeometry geometry;
    probeobject object(GeometryWith(geometry, std::move(patch)));
    EXPECT_EQ(object.parts.GetCount(), 1u);
}

TEST(qzscene_object, PartModeSetsTheBlendedByte)
{
    // Mode 0 follows the patch's own flag and mode 2 makes the part blended whatever the flag
    // says. Mode 1 makes it opaque, and so do the values 3 and -1 that lie outside these three.
    const struct
    {
        int32_t mode;
        uint8_t patchFlag;
        uint8_t blended;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}, {2, 0, 1}, {2, 1, 1}, {3, 1, 0}, {-1, 1, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " patch flag " << int(c.patchFlag));
        qzxglpatch patch = MakePatch();
        patch.transparent = c.patchFlag;
        qzxglgeometry geometry;
        probeobject object(GeometryWith(geometry, std::move(patch)), c.mode);
        ASSERT_EQ(object.parts.GetCount(), 1u);
        EXPECT_EQ(object.parts[0].blended, c.blended);
        EXPECT_EQ(object.parts[0].interior, 1);
        EXPECT_EQ(object.parts[0].depth_bias, 0.0);
    }
}

TEST(qzscene_object, PartsCarryPatchBoundsAndTheirWorldTransform)
{
    qzxglgeometry geometry;
    for (float scale : {1.0f, 2.0f, 3.0f})
    {
        geometry.patch_list.PushBack(MakePatch(false, scale));
    }
    qzmatrix4d transform;
    transform.m[12] = 100.0;
    qzscene_testing::probeobject object(&geometry);
    // The constructor has already built parts under the old transform. Setting the field directly
    // leaves them as they are, so BuildParts has to run again. The count of 3 rather than 6 shows
    // that it replaces the list instead of adding to it.
    object.transform = transform;
    object.BuildParts(qzscene_object::kPartsByPatch);
    ASSERT_EQ(object.parts.GetCount(), 3u);
    EXPECT_FALSE(object.parts.IsInline()); // a third part moves the list to the heap
    for (uint64_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const qzscene_object_part& part = object.parts[i];
        // Matches the order in which the patches were added: index 0 has scale 1, index 2 has
        // scale 3.
        const double scale = double(i + 1);
        // Parts keep the address of the patch inside the list, so the list must not grow once they
        // are built.
        EXPECT_EQ(part.patch, &geometry.patch_list[i]);
        EXPECT_EQ(part.geometry, &geometry);
        EXPECT_EQ(part.local_bounds.box_min.x, -scale);
        EXPECT_EQ(part.local_bounds.box_max.z, scale);
        EXPECT_GT(part.local_bounds.radius, 0.0);
        // For scale 2 the world box runs from 100 - 2 = 98 to 100 + 2 = 102, while the radius
        // stays that of the local bounds.
        EXPECT_EQ(part.world_bounds.box_min.x, 100.0 - scale);
        EXPECT_EQ(part.world_bounds.box_max.x, 100.0 + scale);
        EXPECT_EQ(part.world_bounds.radius, part.local_bounds.radius);
    }
}

TEST(qzscene_object, OneOrTwoPartsStayInsideTheObject)
{
    qzxglgeometry geometry;
    geometry.patch_list.PushBack(MakePatch());
    geometry.patch_list.PushBack(MakePatch());
    probeobject object(&geometry);
    EXPECT_EQ(object.parts.GetCount(), 2u);
    // Two is the most that fits without a heap block; the test above shows a third part moving
    // out.
    EXPECT_TRUE(object.parts.IsInline());
}
