/*
 * Builds procedural shapes from a primitive's fields and compares the results with figures that
 * can be worked out by hand: volumes, extents, vertex counts, skin weights and texture
 * coordinates. The path runs from a primitive through Build into a triangle mesh, then through
 * ToPatch into packed float vertices, and from there into a geometry that can weld its patches
 * into a collision mesh. Some tests stop at the mesh, where values are still doubles, and others
 * read the packed floats by fixed offsets, so a change of vertex layout has to be followed here.
 * Two tables of spoiled primitives cover the refusals and their messages.
 */
#include "core/numerics/qzminiball.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_trimesh.h"
#include "physics/visual/qzxglmesh.h"
#include "qzmeshtool_testing.h"
#include "support/qztest_closedmesh.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using qzmeshtool_testing::SignedVolume;
using qzmeshtool_testing::Triangles;

namespace
{
constexpr double kPi = std::numbers::pi;

// Fields other than name and kind keep their defaults, and several tests rely on those making a
// valid shape. The refusal tests search for the name "shape" in the error text.
qzmeshtool_primitive Primitive(const char* kind)
{
    qzmeshtool_primitive p;
    p.name = "shape";
    p.kind = qzstring_u8::ConstructFromCString(kind);
    return p;
}

// The primitive as one patch of a geometry; the build must succeed.
qzxglgeometry Build(const qzmeshtool_primitive& primitive, bool strip = false)
{
    qzmeshtool_trimesh mesh;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this helper
    // has to return a geometry.
    EXPECT_TRUE(primitive.Build(mesh, error)) << error;
    qzlist<qzxglpatch> patches;
    mesh.ToPatch(*patches.EmplaceBack(), primitive.uv != 0, strip);
    return qzxglgeometry(qzstring_u8("shape"), qzmatrix4d(), patches);
}

double Polygon(double radius, int n) // area of the regular n-gon inscribed in the circle
{
    // Each of the n triangles from the centre has the area r * r * sin(2 * pi / n) / 2. For r =
    // 0.5 and n = 12 that is 0.5 * 12 * 0.25 * 0.5 = 0.75, a little less than the circle's 0.785,
    // so the tests compare with the faceted shape and not with the ideal one.
    return 0.5 * n * radius * radius * std::sin(2 * kPi / n);
}
} // namespace

// Runs each shape through four variants, smooth or flat normals and list or strip indices, since
// none of these may change the volume, the direction of the normals or the closedness of the
// surface.
TEST(qzmeshtool_primitive, ClosedShapesMatchTheirVolumesWithOutwardUnitNormals)
{
    const double r = 0.5;
    const double h = 2.0;
    const int n = 12;

    const struct
    {
        const char* kind;
        double volume; // of the tessellated shape; 0: between 0.9 and 1 times the sphere's
        // A point strictly inside the shape, from which outward is judged. Shapes that stand on z
        // = 0 or start at x = 0 need it moved off the origin, or the dot product at their base
        // would be 0 and not positive.
        qzvector3d centre;
    } cases[] = {
        {"box", 2.0 * 3.0 * 4.0, {0, 0, 0}},
        {"cylinder", Polygon(r, n) * h, {0, 0, h / 2}},
        {"cone", Polygon(r, n) * h / 3, {0, 0, h / 4}},
        {"sphere", 0.0, {0, 0, 0}},
        {"arrowshaft", Polygon(r, n) * h, {h / 2, 0, 0}},
        {"arrowhead", Polygon(r, n) * h / 3, {h / 4, 0, 0}},
    };

    for (const auto& c : cases)
    {
        for (const char* normals : {"smooth", "flat"})
        {
            for (const bool strip : {false, true})
            {
                SCOPED_TRACE(std::string(c.kind) + " " + normals + (strip ? " strip" : " list"));
                qzmeshtool_primitive primitive = Primitive(c.kind);
                primitive.size = {2.0, 3.0, 4.0};
                primitive.radius = r;
                primitive.height = h;
                primitive.segments = n;
                primitive.normals = qzstring_u8::ConstructFromCString(normals);
                qzxglgeometry geometry = Build(primitive, strip);
                const qzxglpatch& patch = geometry.patch_list[0];
                // Eight floats a vertex: position at 0, normal at 3 and the texture coordinates in
                // the last two. The stride of 8 in the loop below depends on this.
                EXPECT_EQ(patch.vf_size, 8);
                const auto drawn = Triangles(patch);
                const double volume = SignedVolume(drawn);
                if (c.volume > 0.0)
                {
                    // The tolerance is relative because the vertices are floats: for the box of
                    // volume 24 it comes to 0.00024.
                    EXPECT_NEAR(volume, c.volume, 1e-5 * c.volume);
                }
                else
                {
                    // The facets of an inscribed sphere cut off some volume, so the result must
                    // stay below the ball's 0.5236 but above nine tenths of it, 0.471.
                    const double ball = 4.0 / 3.0 * kPi * r * r * r;
                    EXPECT_GT(volume, 0.9 * ball);
                    EXPECT_LT(volume, ball);
                }
                int outward = 0;
                for (uint64_t v = 0; v < patch.GetVertexCount(); ++v)
                {
                    const float* f = patch.vertices.data + v * 8;
                    const double length = std::sqrt(f[3] * f[3] + f[4] * f[4] + f[5] * f[5]);
                    EXPECT_NEAR(length, 1.0, 1e-6);
                    // Normal times the vector from the inner point to the vertex; a positive value
                    // means that the normal points away from the inside.
                    const double dot =
                        f[3] * (f[0] - c.centre.x) + f[4] * (f[1] - c.centre.y) + f[5] * (f[2] - c.centre.z);
                    outward += dot > 0.0 ? 1 : 0;
                }
                // Counting first and comparing once gives a single failure with the number of good
                // normals instead of one failure for each bad vertex.
                EXPECT_EQ(uint64_t(outward), patch.GetVertexCount());
                // Welded, the triangles close the surface, every edge once each way.
                const qzxglmesh collision = geometry.CreateMeshFromPatchList();
                EXPECT_TRUE(qztest_IsClosedAndConsistent(
                    collision.face_indices_list.data, collision.face_indices_list.count, collision.point_list.count));
            }
        }
    }
}

// Welding matters for the counts: a patch repeats a position wherever normals or texture
// coordinates differ, while the collision mesh merges equal positions.
TEST(qzmeshtool_primitive, CountsAndExtentsFollowTheClosedForms)
{
    // Box: 6 faces of 4 vertices, the bounding box of its size; 8 corners once welded.
    qzmeshtool_primitive box = Primitive("box");
    box.size = {2.0, 4.0, 6.0};
    qzxglgeometry boxGeometry = Build(box);
    qzvector3d low;
    qzvector3d high;
    ASSERT_TRUE(boxGeometry.GetBoundingBox(low, high));
    // The box is centred on the origin, so each extent is half the size: 2, 4 and 6 give 1, 2 and
    // 3.
    EXPECT_EQ(low.x, -1.0);
    EXPECT_EQ(low.y, -2.0);
    EXPECT_EQ(high.z, 3.0);
    EXPECT_EQ(boxGeometry.patch_list[0].GetVertexCount(), 24u);
    EXPECT_EQ(boxGeometry.patch_list[0].num_faces, 12u);
    EXPECT_EQ(boxGeometry.CreateMeshFromPatchList().point_list.count, 8u);

    // Cylinder: a seam column of n + 1 pairs and two caps of a centre and n; the thermal column has no caps.
    for (const int n : {3, 16, 40})
    {
        SCOPED_TRACE(n);
        qzmeshtool_primitive cylinder = Primitive("cylinder");
        cylinder.segments = n;
        // For n = 3 the side has 2 * 4 = 8 vertices and the caps 2 * (1 + 3) = 8, together 16.
        // Without caps the 8 of the side remain.
        EXPECT_EQ(Build(cylinder).patch_list[0].GetVertexCount(), uint64_t(4 * n + 4));
        cylinder.caps = 0;
        EXPECT_EQ(Build(cylinder).patch_list[0].GetVertexCount(), uint64_t(2 * n + 2));
        qzmeshtool_primitive thermal = Primitive("thermal");
        thermal.segments = n;
        thermal.radius = 30.0;
        thermal.height = 200.0;
        qzxglgeometry column = Build(thermal);
        EXPECT_EQ(column.patch_list[0].GetVertexCount(), uint64_t(2 * n + 2));
        ASSERT_TRUE(column.GetBoundingBox(low, high));
        EXPECT_EQ(low.z, 0.0);
        EXPECT_EQ(high.z, 200.0);
        // An inscribed triangle reaches x = 30 only if one of its corners lies on the +x axis, so
        // the case n = 3 also pins where the first column starts.
        EXPECT_NEAR(high.x, 30.0, 1e-5);
    }

    // Sphere: every vertex on the sphere, so the enclosing radius is the radius, within float rounding.
    for (const int rings : {2, 6, 30})
    {
        SCOPED_TRACE(rings);
        qzmeshtool_primitive sphere = Primitive("sphere");
        sphere.radius = 3.0;
        sphere.rings = rings;
        qzxglgeometry geometry = Build(sphere);
        qzvector3d centre;
        double radius = 0.0;
        geometry.GetBoundingSphere(centre, radius);
        EXPECT_NEAR(radius, 3.0, 3e-6);
        // The seam column and the poles are repeated rather than shared, so the count is a full
        // grid of columns and rows.
        EXPECT_EQ(geometry.patch_list[0].GetVertexCount(), uint64_t((sphere.segments + 1) * (rings + 1)));
    }

    // Grid: (nx + 1)(ny + 1) vertices facing +z, two triangles a cell; as a strip, each row is one run.
    qzmeshtool_primitive grid = Primitive("grid");
    grid.size = {10.0, 4.0, 1.0};
    grid.segments = 5;
    grid.rings = 2;
    qzxglgeometry flat = Build(grid);
    // Five by two cells have 6 * 3 = 18 vertices, and 10 cells of two triangles make 20 faces.
    EXPECT_EQ(flat.patch_list[0].GetVertexCount(), 18u);
    EXPECT_EQ(flat.patch_list[0].num_faces, 20u);
    for (uint64_t v = 0; v < 18; ++v)
    {
        // Float 5 of the eight is the normal's z.
        EXPECT_EQ(flat.patch_list[0].vertices[v * 8 + 5], 1.0f);
    }
    qzxglgeometry strip = Build(grid, true);
    // Each of the two rows runs over 2 * 6 = 12 indices, and one further index marks the break
    // between them.
    EXPECT_EQ(strip.patch_list[0].strip_index_list.count, 2u * 12u + 1u);
    // The comparison is of whole lists, so the strip must yield the same triangles as the list, in
    // the same order and with the same corners first.
    EXPECT_EQ(Triangles(strip.patch_list[0]).triangles, Triangles(flat.patch_list[0]).triangles);

    // The arrow parts lie along +x from the origin.
    for (const char* kind : {"arrowhead", "arrowshaft"})
    {
        SCOPED_TRACE(kind);
        qzmeshtool_primitive arrow = Primitive(kind);
        arrow.radius = 0.2;
        arrow.height = 2.0;
        ASSERT_TRUE(Build(arrow).GetBoundingBox(low, high));
        EXPECT_NEAR(low.x, 0.0, 1e-7);
        EXPECT_NEAR(high.x, 2.0, 1e-7);
        EXPECT_NEAR(high.y, 0.2, 1e-6);
        // Only an upper bound: whether a corner of the polygon falls exactly on the z axis depends
        // on the number of segments.
        EXPECT_LE(high.z, 0.2 + 1e-6);
    }
}

TEST(qzmeshtool_primitive, RefusesUnknownKindsAndDimensionsOutOfRange)
{
    const struct
    {
        const char* field;
        // A lambda without captures converts to a plain function pointer, so each row can hold its
        // own change to an otherwise valid primitive.
        void (*spoil)(qzmeshtool_primitive&);
        const char* message;
    } cases[] = {
        {"kind", [](qzmeshtool_primitive& p) { p.kind = "torus"; }, "unknown kind 'torus'"},
        {"radius", [](qzmeshtool_primitive& p) { p.radius = 0.0; }, "radius"},
        {"height", [](qzmeshtool_primitive& p) { p.height = std::nan(""); }, "height"},
        {"segments", [](qzmeshtool_primitive& p) { p.segments = 2; }, "segments"},
        {"rings", [](qzmeshtool_primitive& p) { p.rings = 100000; }, "rings"},
        {"size", [](qzmeshtool_primitive& p) { p.size.y = -1.0; }, "size"},
        {"normals", [](qzmeshtool_primitive& p) { p.normals = "bumpy"; }, "normals"},
        {"weights", [](qzmeshtool_primitive& p) { p.weights = 5; }, "weights"},
        {"weights", [](qzmeshtool_primitive& p) { p.weights = -1; }, "weights"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        // The fields are checked whether or not the kind draws on them: a cylinder's volume does
        // not follow its size, yet a negative size is still refused. The height row uses NaN
        // because comparisons with it are false, so a check that only asks for height <= 0 would
        // let it through.
        qzmeshtool_primitive primitive = Primitive("cylinder");
        c.spoil(primitive);
        qzmeshtool_trimesh mesh;
        std::string error;
        EXPECT_FALSE(primitive.Build(mesh, error));
        EXPECT_NE(error.find("geometry 'shape'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(qzmeshtool_primitive, SkinWeightsRunAlongXBetweenNormalsAndUv)
{
    qzmeshtool_primitive primitive = Primitive("box");
    primitive.size = {2.0, 1.0, 1.0};
    primitive.weights = 2;
    qzmeshtool_trimesh mesh;
    std::string error;
    ASSERT_TRUE(primitive.Build(mesh, error)) << error;
    qzxglpatch patch;
    // The last argument asks for two weights a vertex. They go between normal and texture
    // coordinates, which move from offset 6 to 8 and lengthen the vertex from 8 to 10 floats.
    mesh.ToPatch(patch, true, false, primitive.weights);
    EXPECT_EQ(patch.vf_size, 10);
    EXPECT_EQ(patch.vertex_attrib_offset[3], 6);
    EXPECT_EQ(patch.vertex_attrib_size[3], 2);
    EXPECT_EQ(patch.vertex_attrib_offset[4], 8);
    ASSERT_GT(patch.vertices.count, 0u);
    for (uint64_t v = 0; v < patch.vertices.count / 10; ++v)
    {
        const float* f = &patch.vertices[v * 10];
        const float t = f[0] > 0.0f ? 1.0f : 0.0f; // a box's corners lie at x = ±1
        // The pair sums to one: a corner at x = -1 carries 1 and 0, a corner at x = 1 carries 0
        // and 1.
        EXPECT_FLOAT_EQ(f[6], 1.0f - t) << v;
        EXPECT_FLOAT_EQ(f[7], t) << v;
    }
}

// Works on the mesh before it is packed, where the coordinates are still doubles and can be
// compared almost exactly.
TEST(qzmeshtool_primitive, TextureRegionsMapTheCoordinatesIntoTheirRectangles)
{
    // Each face's region, named by the face's outward normal, and its u and v directions seen from outside.
    const struct
    {
        qzvector3d normal;
        qzvector3d u;
        qzvector3d v;
        // The u and v at the low corner, then the u and v at the high corner. A first value larger
        // than its partner mirrors the image along that axis.
        double region[4];
    } faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.0, 0.0, 0.25, 0.5}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0.25, 0.0, 0.5, 0.5}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0.5, 0.0, 1.0, 0.5}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1.0, 0.0, 0.5, 0.5}}, // mirrored across u
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.0, 0.5, 0.5, 1.0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0.5, 1.0, 1.0, 0.5}}, // mirrored across v
    };

    qzmeshtool_primitive box = Primitive("box");
    box.size = {4.0, 2.0, 1.0};
    // Flattens the table into 24 numbers, four a face. The order of the rows is therefore the
    // order Build expects: +x, -x, +y, -y, +z, -z.
    for (const auto& face : faces)
    {
        for (const double r : face.region)
        {
            box.uv_faces.PushBack(r);
        }
    }
    qzmeshtool_trimesh mesh;
    std::string error;
    ASSERT_TRUE(box.Build(mesh, error)) << error;
    int mapped = 0;
    for (const auto& face : faces)
    {
        for (const qzmeshtool_trimesh::vertex& corner : mesh.GetVertices())
        {
            const qzvector3d& n = corner.normal;
            // Exact comparison works because a box's normals are unit vectors along the axes, free
            // of rounding.
            if (n.x != face.normal.x || n.y != face.normal.y || n.z != face.normal.z)
            {
                continue;
            }
            // The corner's place along u and v across the face, 0 or 1, picks the region's edge.
            const qzvector3d& p = corner.position;
            // On the +x face the corner (2, 1, 0.5) has a positive y and z, so it must take the
            // region's far edges, u = 0.25 and v = 0.5.
            const double alongU = p.x * face.u.x + p.y * face.u.y + p.z * face.u.z > 0.0 ? 1.0 : 0.0;
            const double alongV = p.x * face.v.x + p.y * face.v.y + p.z * face.v.z > 0.0 ? 1.0 : 0.0;
            EXPECT_DOUBLE_EQ(corner.uv.x, alongU > 0.0 ? face.region[2] : face.region[0]);
            EXPECT_DOUBLE_EQ(corner.uv.y, alongV > 0.0 ? face.region[3] : face.region[1]);
            ++mapped;
        }
    }
    // Six faces of four corners. Without this count, a normal that matched no row would pass
    // unnoticed.
    EXPECT_EQ(mapped, 24);

    // One region for a whole shape: the cylinder's coordinates span exactly the rectangle.
    qzmeshtool_primitive cylinder = Primitive("cylinder");
    // Sums of powers of two, which a double holds exactly.
    const double region[4] = {0.125, 0.75, 0.375, 1.0};
    std::copy(region, region + 4, cylinder.uv_rect);
    qzmeshtool_trimesh tube;
    ASSERT_TRUE(cylinder.Build(tube, error)) << error;
    // Both start at the opposite end of the 0 to 1 range, so that the first vertex replaces them.
    double low[2] = {1.0, 1.0};
    double high[2] = {0.0, 0.0};
    for (const qzmeshtool_trimesh::vertex& v : tube.GetVertices())
    {
        low[0] = std::min(low[0], v.uv.x);
        low[1] = std::min(low[1], v.uv.y);
        high[0] = std::max(high[0], v.uv.x);
        high[1] = std::max(high[1], v.uv.y);
    }
    EXPECT_DOUBLE_EQ(low[0], region[0]);
    EXPECT_DOUBLE_EQ(low[1], region[1]);
    EXPECT_DOUBLE_EQ(high[0], region[2]);
    EXPECT_DOUBLE_EQ(high[1], region[3]);
}

// Each row breaks one rule and keeps the others, so that the message can be tied to its cause. The
// five numbers of 0.5 are in range and fail on their count, while the 24 given to the cylinder are
// right in count and range and fail on the kind.
TEST(qzmeshtool_primitive, RefusesRegionsOutsideTheTextureOrTheBox)
{
    const struct
    {
        const char* name;
        const char* kind;
        void (*spoil)(qzmeshtool_primitive&);
        const char* message;
    } cases[] = {
        {"region beyond 1", "box", [](qzmeshtool_primitive& p) { p.uv_rect[2] = 1.5; }, "within 0 to 1"},
        {"region below 0", "cylinder", [](qzmeshtool_primitive& p) { p.uv_rect[1] = -0.25; }, "within 0 to 1"},
        {"region not a number", "box", [](qzmeshtool_primitive& p) { p.uv_rect[0] = std::nan(""); }, "within 0 to 1"},
        {"five face numbers", "box", [](qzmeshtool_primitive& p) { p.uv_faces.AssignFill(5, 0.5); }, "not 5"},
        {"a face beyond 1", "box", [](qzmeshtool_primitive& p) { p.uv_faces.AssignFill(24, 2.0); }, "within 0 to 1"},
        {"faces of a cylinder", "cylinder", [](qzmeshtool_primitive& p) { p.uv_faces.AssignFill(24, 0.5); },
         "of a box only"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzmeshtool_primitive primitive = Primitive(c.kind);
        c.spoil(primitive);
        qzmeshtool_trimesh mesh;
        std::string error;
        EXPECT_FALSE(primitive.Build(mesh, error));
        EXPECT_NE(error.find("geometry 'shape'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
