/*
 * Tests the scene object that draws a simulation node's geometry, with a probe node whose answers
 * each test sets. Update lets the node prepare its view, then refreshes the transform, the bounds
 * and the blend override; Cull decides on the object as a whole, and PrepareDraw on a single part
 * for one camera and pass. The cull settings are shared by reference between the test, the object
 * and its visibility callback, so they must outlive the object. The remaining tests cover custom
 * geometry, its uploads, and a comparison of the oriented box test with corners computed in clip
 * space.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "renderer/qzcamera.h"
#include "scene/draw/qzscene_cullsettings.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglmeshdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzscene_object_graphics_testing
{
using qzscene_testing::MakePatch;

// A node whose transform, custom geometry, blend override and answers the test sets.
class probenode : public qzgraphics
{
public:
    qzxglgeometry* GetCustomGeometry() override { return custom; }

    bool IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview&) override { return visible; }

    qzgraphics_drawlistoverride GetDrawListOverride() override { return blend; }

    void PrepareView(const qzcamera&) override { ++views; }

    // Reports a rebuild once and clears the flag, so a second query without a new rebuild answers
    // false.
    bool UpdateCustomGeometry() override
    {
        const bool answer = rebuilt;
        rebuilt = false;
        return answer;
    }

    // The node's transform changes only here. A test that sets next sees no effect until the
    // object's Update has called this.
    void UpdateTransform() override
    {
        ++updates;
        m_Transform = next;
    }

    // Keeps the values handed over and always agrees to the draw, so a refusal by PrepareDraw must
    // come from the object's own checks.
    bool BeforeDraw(const qzgraphics_drawrequest& request) override
    {
        seen = request.centre_and_scaling;
        return true;
    }

    qzxglgeometry* custom = nullptr;
    bool rebuilt = false;
    bool visible = true;
    qzgraphics_drawlistoverride blend;
    qzmatrix4d next;
    qzvector4d seen;
    int views = 0;
    int updates = 0;
};

// A geometry of cube patches (half size each), each on its own material.
struct Geometry
{
    Geometry(std::initializer_list<std::pair<const char*, float>> patches)
    {
        geometry.name = "part";
        for (const auto& [materialName, half] : patches)
        {
            qzxglmaterial& material = *materials.EmplaceBack();
            material.name = qzstring_u8::ConstructFromCString(materialName);
            geometry.patch_list.PushBack(MakePatch(false, half));
        }
        // Material addresses are taken in a second pass, because adding to the list may move the
        // elements already in it and leave earlier pointers stale.
        for (uint64_t i = 0; i < geometry.patch_list.count; ++i)
        {
            geometry.patch_list[i].material = &materials[i];
        }
    }

    // Declared before the geometry and so destroyed after it, which keeps the materials alive as
    // long as the patches that point to them.
    qzlist<qzxglmaterial> materials;
    qzxglgeometry geometry;
};

// The null renderer with the place and size of each vertex upload.
class uploadrenderer : public qztest_nullrenderer
{
public:
    // Records the mesh by address, so a test can match an upload to the patch that owns the mesh.
    void gl_VertexBufferUpdate(qzrenderer_state*, qzrenderer_mesh& mesh, uint32_t byteOffset, const void*,
                               uint32_t byteSize) override
    {
        uploads.push_back({&mesh, byteOffset, byteSize});
    }

    struct upload
    {
        const qzrenderer_mesh* mesh;
        uint32_t offset;
        uint32_t size;
    };

    std::vector<upload> uploads;
};

// The callback holds a reference to the settings, not a copy: changes made after construction take
// effect, and the settings must live at least as long as the object.
qzscene_object_graphics::visibilitycallback Rule(const qzscene_cullsettings& settings)
{
    return [&settings](qzscene_object_graphics& object, qzxglpatch* patch, const qzcamera& camera, int32_t pass)
    { return qzscene_object_graphics::IsPartVisible(settings, object, patch, camera, pass); };
}

// The object receives the addresses of the node, the geometry and the settings, so callers declare
// all three before it. The default base is the identity, which leaves the placement to the node.
qzscene_object_graphics Make(probenode& node, Geometry& geometry, const qzscene_cullsettings& settings,
                             const qzmatrix4d& base = qzmatrix4d())
{
    return qzscene_object_graphics("node_part", &node, &geometry.geometry, base, true, Rule(settings), 1, false,
                                   nullptr, &settings);
}

qzcamera Chase(const qzvector3d& at = {-5, 0, 0})
{
    return qztest_camera::Perspective(at, {1, 0, 0});
}
} // namespace qzscene_object_graphics_testing

TEST(qzscene_object_graphics, InteriorComesFromTheMaterialName)
{
    using namespace qzscene_object_graphics_testing;
    probenode node;
    // The word is found anywhere in the name and in either case; "interio" is one letter short and
    // must not match.
    Geometry geometry({{"cockpitINTERIORpanel", 1.0f}, {"hull", 1.0f}, {"interio", 1.0f}});
    qzscene_cullsettings settings;
    qzscene_object_graphics object = Make(node, geometry, settings);
    ASSERT_EQ(object.parts.count, 3u);
    EXPECT_EQ(object.parts[0].interior, 1);
    EXPECT_EQ(object.parts[1].interior, 0);
    EXPECT_EQ(object.parts[2].interior, 0);
    EXPECT_EQ(object.kind_flags, 32u);
}

TEST(qzscene_object_graphics, InteriorPartsFollowTheViewAndThePass)
{
    using namespace qzscene_object_graphics_testing;

    struct Case
    {
        double minRadius;
        bool skipInShadow;
        bool insideView;
        int32_t pass;
        bool drawn;
    };

    // The interior part has a radius of 0.3, so a minimum of 0.5 hides it unless the camera is
    // inside. A minimum of -1 lets any size through and leaves the decision to the shadow rule,
    // which applies in pass 2 only.
    const Case cases[] = {
        {0.5, false, false, 0, false}, // small interior part from a chase camera
        {0.5, false, true, 0, true},   // from an interior view
        {-1.0, true, false, 2, false}, // shadow depth pass
        {-1.0, true, false, 1, true},  // only pass 2
        {-1.0, false, false, 2, true},
    };
    probenode node;
    // A cube of half size h has a bounding radius of h times the square root of 3, so this
    // division yields a radius of 0.3.
    Geometry geometry({{"interior", 0.3f / std::sqrt(3.0f)}, {"hull", 0.1f}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        qzscene_cullsettings settings;
        settings.InteriorMinRadius = c.minRadius;
        settings.ShadowSkipInterior = c.skipInShadow;
        qzscene_object_graphics object = Make(node, geometry, settings);
        EXPECT_NEAR(object.parts[0].world_bounds.radius, 0.3, 1e-6);
        qzcamera camera = Chase();
        camera.inside = c.insideView;
        EXPECT_EQ(object.PrepareDraw(nullptr, object.parts[0].patch, camera, c.pass), c.drawn);
        // The hull's radius is about 0.17, also below the minimum of 0.5, yet it is drawn in every
        // case: the size and shadow rules here concern interior parts only.
        EXPECT_TRUE(object.PrepareDraw(nullptr, object.parts[1].patch, camera, c.pass)); // not interior
    }
}

TEST(qzscene_object_graphics, ShadowPassAndInteriorViewsChangeTheSizeTests)
{
    using namespace qzscene_object_graphics_testing;
    probenode node;
    // The radius is 0.02, below the shadow minimum of 0.05 set next, so the shadow pass must drop
    // what the normal pass keeps from one unit away.
    Geometry small({{"hull", 0.02f / std::sqrt(3.0f)}});
    qzscene_cullsettings settings;
    settings.ShadowMinRadius = 0.05;
    qzscene_object_graphics object = Make(node, small, settings);
    qzcamera camera = Chase({-1, 0, 0});
    EXPECT_TRUE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6)); // its level of detail passes
    EXPECT_FALSE(object.Cull(camera, camera, false, true, 0.0, nullptr, 6));

    // Beyond the view distance and far below the detail limit: only an interior view draws it.
    settings.MaxViewDistance = 0.5;
    settings.LodFactor = 10.0;
    EXPECT_FALSE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6));
    camera.inside = true;
    EXPECT_TRUE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6));
    // The node has the last word: its own refusal holds even for an interior view that skips the
    // size tests.
    node.visible = false;
    EXPECT_FALSE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6));
}

TEST(qzscene_object_graphics, UpdatePlacesByBaseFirstAndAppliesBlendOverride)
{
    using namespace qzscene_object_graphics_testing;
    probenode node;
    Geometry geometry({{"hull", 0.1f}, {"fin", 0.1f}});
    qzscene_cullsettings settings;
    qzmatrix4d base;
    base.m[12] = 1.0;
    qzscene_object_graphics object = Make(node, geometry, settings, base);
    // A quarter turn about z, combined with a base that shifts along x, makes the two orders of
    // multiplication give different results.
    node.next = qzmatrix4d::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1});
    node.blend = {1, 1};
    const qzcamera camera = Chase();
    object.Update(camera, 0.0);
    EXPECT_EQ(node.views, 1);
    EXPECT_EQ(node.updates, 1);
    // The geometry's origin: B moves it to (1, 0, 0), N turns that to (0, 1, 0).
    EXPECT_NEAR(object.transform.m[12], 0.0, 1e-12);
    // In the reverse order the origin would end at (1, 0, 0), with m[12] = 1 and m[13] = 0.
    EXPECT_NEAR(object.transform.m[13], 1.0, 1e-12);
    EXPECT_NEAR(object.world_bounds.centre.y, 1.0, 1e-12);
    for (const qzscene_object_part& part : object.parts)
    {
        // The node's override reaches each part, whatever list its material would have chosen.
        EXPECT_EQ(part.blended, 1);
        EXPECT_NEAR(part.world_bounds.centre.y, 1.0, 1e-12);
    }

    // Without bounds only the node's view step runs.
    object.local_bounds.radius = -1.0;
    object.Update(camera, 0.0);
    EXPECT_EQ(node.views, 2);
    EXPECT_EQ(node.updates, 1);
}

TEST(qzscene_object_graphics, CustomGeometryWarnsOnceAtConstruction)
{
    using namespace qzscene_object_graphics_testing;
    // The capture has to start before the object is made, because the warning comes from its
    // constructor.
    qztest_logcapture log;
    probenode node;
    Geometry named({{"hull", 1.0f}});
    Geometry custom({{"rope", 1.0f}});
    node.custom = &custom.geometry;
    qzscene_cullsettings settings;
    qzscene_object_graphics object = Make(node, named, settings);
    EXPECT_EQ(object.geometry, &custom.geometry);
    ASSERT_EQ(object.parts.count, 2u); // the named geometry's part, then the custom one
    EXPECT_EQ(object.parts[1].patch, &custom.geometry.patch_list[0]);
    qzcamera camera = Chase();
    // Update and Cull run before the count is taken, so a warning repeated per frame would push it
    // above 1.
    object.Update(camera, 0.0);
    object.Cull(camera, camera, false, false, 0.0, nullptr, 6);
    EXPECT_EQ(log.Count("WARNING:  graphics has custom geometry. do not mix with geometry 'part'!"), 1);
}

TEST(qzscene_object_graphics, PrepareDrawRefusesANaNTransformAndHandsTheViewValues)
{
    using namespace qzscene_object_graphics_testing;
    probenode node;
    Geometry geometry({{"hull", 1.0f}});
    qzscene_cullsettings settings;
    qzscene_object_graphics object = Make(node, geometry, settings);
    const qzcamera camera = Chase();
    EXPECT_TRUE(object.PrepareDraw(nullptr, object.parts[0].patch, camera, 0));
    EXPECT_EQ(node.seen.w, 1.0); // no scene model: the default centre and scaling

    // One NaN element is enough for a refusal, but it reaches the object's transform only through
    // the Update that follows.
    node.next.m[0] = std::numeric_limits<double>::quiet_NaN();
    object.Update(camera, 0.0);
    EXPECT_FALSE(object.PrepareDraw(nullptr, object.parts[0].patch, camera, 0));

    object.visibility_callback = nullptr;
    // The transform is made valid again, so the refusal below can only come from the missing
    // callback.
    node.next = qzmatrix4d();
    object.Update(camera, 0.0);
    EXPECT_FALSE(object.PrepareDraw(nullptr, object.parts[0].patch, camera, 0));
}

TEST(qzscene_object_graphics, OrientedTestRejectsWhatTheWorldBoxKeeps)
{
    using namespace qzscene_object_graphics_testing;
    probenode node;
    Geometry geometry({{"rod", 1.0f}});
    qzscene_cullsettings settings;
    qzscene_object_graphics object = Make(node, geometry, settings);
    qzscene_bounds rod;
    // A rod of length 2 and thickness 0.02. Turned by 45 degrees and moved to (2, 3.2), it runs
    // parallel to the view edge y = x with y - x = 1.2 along its axis, so it is entirely outside.
    rod.centre = {};
    rod.radius = 1.0;
    rod.box_min = {-1.0, -0.01, -0.01};
    rod.box_max = {1.0, 0.01, 0.01};
    // The camera looks along +x with a 90 degree view; the rod lies diagonally beside the y = x edge.
    qzcamera camera = qztest_camera::Perspective({0, 0, 0}, {1, 0, 0});
    qzmatrix4d placement = qzmatrix4d::FromAxisAngle(std::numbers::pi / 4, {0, 0, 1});
    placement.m[12] = 2.0;
    placement.m[13] = 3.2;
    object.transform = placement;
    // The world box spans about 1.29 to 2.71 in x and 2.49 to 3.91 in y. Its corner (2.71, 2.49)
    // has y below x and so lies in view, which is why the coarser test keeps the rod.
    EXPECT_TRUE(qzscene_bounds::IsVisible(qzscene_bounds::TransformBounds(rod, placement), camera));
    EXPECT_FALSE(object.IsBoxInCameraSpace(rod, camera));

    // Against the eight corners in clip space: a corner inside the clip volume keeps the box, all corners beyond
    // one clip plane reject it.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const qzmatrix4d& view = camera.view;
    const qzmatrix4d& projection = camera.projection;
    qzmatrix4d clip;
    qzmatrix4d::Multiply(projection, view, clip);
    int kept = 0;
    int rejected = 0;
    for (int trial = 0; trial < 200; ++trial)
    {
        // The axis has length 1, since 0.36 + 0.64 = 1, so the matrix is a pure rotation.
        qzmatrix4d m = qzmatrix4d::FromAxisAngle(3.0 * uniform(random), {0.6, 0.0, 0.8});
        // The centre lies 2 to 10 units ahead and up to 8 to either side, which gives boxes
        // inside, outside and across the edges of the view.
        m.m[12] = 6.0 + 4.0 * uniform(random);
        m.m[13] = 8.0 * uniform(random);
        m.m[14] = 8.0 * uniform(random);
        object.transform = m;
        qzscene_bounds box;
        box.box_min = {-1.0, -0.2, -0.5};
        // The upper y varies between 0.1 and 0.3 against a fixed -0.2, so the box is usually not
        // centred on its origin and a test that assumed so would fail.
        box.box_max = {1.0, 0.2 + 0.1 * uniform(random), 0.5};
        bool anyInside = false;
        int outside[6] = {};
        for (int i = 0; i < 8; ++i)
        {
            // The three low bits of i choose the corner: i = 5 takes the maximum x, the minimum y
            // and the maximum z.
            const qzvector3d local{(i & 1) ? box.box_max.x : box.box_min.x, (i & 2) ? box.box_max.y : box.box_min.y,
                                   (i & 4) ? box.box_max.z : box.box_min.z};
            double world[4] = {0, 0, 0, 1};
            for (int r = 0; r < 3; ++r)
            {
                world[r] = m.m[r] * local.x + m.m[4 + r] * local.y + m.m[8 + r] * local.z + m.m[12 + r];
            }
            double c[4] = {};
            for (int r = 0; r < 4; ++r)
            {
                c[r] = clip.m[r] * world[0] + clip.m[4 + r] * world[1] + clip.m[8 + r] * world[2] +
                       clip.m[12 + r] * world[3];
            }
            // Each coordinate is compared with w instead of being divided by it, so corners behind
            // the camera are handled too: with a negative w, at least one comparison of each pair
            // holds and the corner never counts as inside.
            const bool beyond[6] = {c[0]<-c[3], c[0]> c[3], c[1]<-c[3], c[1]> c[3], c[2]<-c[3], c[2]> c[3]};
            bool inside = true;
            for (int p = 0; p < 6; ++p)
            {
                outside[p] += beyond[p] ? 1 : 0;
                inside = inside && !beyond[p];
            }
            anyInside = anyInside || inside;
        }
        // A count of 8 means that one plane has all corners on its far side, which proves that the
        // whole box is out of view.
        const bool allBeyondOne = std::any_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
        SCOPED_TRACE(trial);
        // A box with no corner inside and no single separating plane is left unchecked, because
        // the corners alone do not settle whether it touches the view.
        if (anyInside)
        {
            EXPECT_TRUE(object.IsBoxInCameraSpace(box, camera));
            ++kept;
        }
        else if (allBeyondOne)
        {
            EXPECT_FALSE(object.IsBoxInCameraSpace(box, camera));
            ++rejected;
        }
    }
    // Both outcomes must occur often among the 200 trials; otherwise the loop could pass while
    // checking almost nothing.
    EXPECT_GT(kept, 20);
    EXPECT_GT(rejected, 20);
}

TEST(qzscene_object_graphics, RebuiltCustomGeometryIsUploadedOncePerRebuild)
{
    using namespace qzscene_object_graphics_testing;
    uploadrenderer renderer;
    qzrenderer::SetCurrent(&renderer);
    probenode node;
    Geometry custom({{"rope", 1.0f}, {"rope", 2.0f}});
    for (qzxglpatch& patch : custom.geometry.patch_list)
    {
        // A new holder for each patch, so the patches get separate meshes; the checks below expect
        // each upload at offset 0 of its own mesh.
        std::shared_ptr<qzxglmeshdata> holder;
        ASSERT_TRUE(qzxglmeshdata_AddPatch(patch, holder, false));
    }
    node.custom = &custom.geometry;
    qzscene_cullsettings settings;
    // No named geometry is passed, so the parts come from the custom geometry alone and there are
    // two of them.
    qzscene_object_graphics object("node", &node, nullptr, qzmatrix4d(), true, Rule(settings), 1, false, nullptr,
                                   &settings);
    qzcamera camera = Chase();
    object.Update(camera, 0.0);
    ASSERT_TRUE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6));
    EXPECT_TRUE(renderer.uploads.empty()); // nothing rebuilt yet

    // The next Cull queries the node, gets true once and uploads both patches.
    node.rebuilt = true;
    ASSERT_TRUE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6));
    ASSERT_EQ(renderer.uploads.size(), 2u);
    for (uint64_t i = 0; i < 2; ++i)
    {
        const qzxglpatch& patch = custom.geometry.patch_list[i];
        EXPECT_EQ(renderer.uploads[i].mesh, &patch.mesh_data->renderer_mesh);
        EXPECT_EQ(renderer.uploads[i].offset, 0u);
        // The whole vertex array is sent, at 4 bytes per element.
        EXPECT_EQ(renderer.uploads[i].size, patch.vertices.count * 4);
    }
    // The node cleared its flag when it answered, so this Cull adds no upload and the total stays
    // at 2.
    ASSERT_TRUE(object.Cull(camera, camera, false, false, 0.0, nullptr, 6));
    EXPECT_EQ(renderer.uploads.size(), 2u);
    // The current renderer is a local object, so the global pointer is reset before it goes out of
    // scope.
    qzrenderer::SetCurrent(nullptr);
}
