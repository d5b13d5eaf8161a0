/*
 * Checks the settings of a primitive and generates its triangles into the caller's mesh. Build
 * picks a shape function by kind; these append vertices with normals and uvs from 0 to 1, and wind
 * triangles counter-clockwise as seen from the side the normals point to. The steps that follow
 * work on that result in a fixed order: MapRegions places the uvs, arrow parts are turned onto the
 * x axis, and the normals setting is applied. MapRegions relies on the order in which Box adds its
 * vertices, so the two must change together.
 */
#include "meshtool/qzmeshtool_primitive.h"

#include "core/types/qzmember_declare.h"
#include "meshtool/qzmeshtool_trimesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr double kPi = std::numbers::pi;
// Limits segments and rings alike. A sphere at both limits has 4097 × 4097 = 16,785,409 vertices,
// which still fits the 32-bit indices.
constexpr int32_t kMaxSegments = 4096;

// Turns the z axis onto x (x → y, y → z): the arrow parts are built along z and point along x.
constexpr double kZToX[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};

// Angle i of n around the axis; the seam's last column repeats the first exactly, so that welding closes it.
double Angle(int32_t i, int32_t n)
{
    // i % n sends i = n back to 0. Without it the seam would use sin(2π), which in double is about
    // -2.4e-16 and not 0.
    return 2 * kPi * (i % n) / n;
}

std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Adds 24 vertices, four to a face, so that each face has its own normal and its own full 0 to 1
// uv square.
void Box(const qzvector3d& size, qzmeshtool_trimesh& mesh)
{
    const qzvector3d h{size.x / 2, size.y / 2, size.z / 2};
    // Per face: normal, then u and v with u × v = normal.
    const qzvector3d faces[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& [n, u, v] : faces)
    {
        uint32_t corner[4] = {};
        // These signs walk the corners counter-clockwise around the normal, starting at uv (0, 0).
        const double su[4] = {-1, 1, 1, -1};
        const double sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k)
        {
            // The three axes are perpendicular unit vectors, so each sum is -1 or 1 and h scales
            // it to the surface. The first corner of the +x face is (1, -1, -1) times h.
            const qzvector3d p{(n.x + su[k] * u.x + sv[k] * v.x) * h.x, (n.y + su[k] * u.y + sv[k] * v.y) * h.y,
                               (n.z + su[k] * u.z + sv[k] * v.z) * h.z};
            corner[k] = mesh.AddVertex(p, n, {(su[k] + 1) / 2, (sv[k] + 1) / 2});
        }
        mesh.AddQuad(corner[0], corner[1], corner[2], corner[3]);
    }
}

// A disc at height z facing up or down: centre plus a ring of n.
void Cap(double radius, double z, bool up, int32_t n, qzmeshtool_trimesh& mesh)
{
    // The cap has its own rim vertices instead of sharing those of the side, because the two need
    // different normals at the same position.
    const qzvector3d normal{0, 0, up ? 1.0 : -1.0};
    const uint32_t centre = mesh.AddVertex({0, 0, z}, normal, {0.5, 0.5});
    const uint32_t first = centre + 1;
    for (int32_t i = 0; i < n; ++i)
    {
        const double a = Angle(i, n);
        mesh.AddVertex({radius * std::cos(a), radius * std::sin(a), z}, normal,
                       {0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)});
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t a = first + uint32_t(i);
        // The ring wraps around without a seam column, since the uvs are a flat picture of the
        // disc: with n = 8 the last triangle joins ring vertices 7 and 0.
        const uint32_t b = first + uint32_t((i + 1) % n);
        if (up)
        {
            mesh.AddTriangle(centre, a, b);
        }
        else
        {
            // Swapping the rim vertices turns the winding over to match the downward normal.
            mesh.AddTriangle(centre, b, a);
        }
    }
}

// Side of a cylinder from z = 0 to height, with a seam column so that u runs 0 to 1.
void Tube(double radius, double height, int32_t n, qzmeshtool_trimesh& mesh)
{
    // The mesh may already hold vertices, so indices start from the present count.
    const uint32_t first = uint32_t(mesh.GetVertices().size());
    for (int32_t i = 0; i <= n; ++i)
    {
        const double a = Angle(i, n);
        const qzvector3d normal{std::cos(a), std::sin(a), 0};
        mesh.AddVertex({radius * normal.x, radius * normal.y, 0}, normal, {double(i) / n, 0});
        mesh.AddVertex({radius * normal.x, radius * normal.y, height}, normal, {double(i) / n, 1});
    }
    for (uint32_t i = 0; i < uint32_t(n); ++i)
    {
        const uint32_t b0 = first + 2 * i;
        // Column i holds its bottom vertex at 2i and its top vertex at 2i + 1. The quad runs
        // bottom, next bottom, next top, top, which is counter-clockwise from outside.
        mesh.AddQuad(b0, b0 + 2, b0 + 3, b0 + 1);
    }
}

// Side of a cone from its base at z = 0 to its apex at height; one apex vertex per segment carries that
// segment's slant normal.
void ConeSide(double radius, double height, int32_t n, qzmeshtool_trimesh& mesh)
{
    // Dividing by the slant length makes the normals unit length. Radius 3 and height 4 give slant
    // 5 and a normal of 0.8 outward and 0.6 up, perpendicular to the side.
    const double slant = std::sqrt(radius * radius + height * height);
    const uint32_t first = uint32_t(mesh.GetVertices().size());
    for (int32_t i = 0; i <= n; ++i)
    {
        const double a = Angle(i, n);
        mesh.AddVertex({radius * std::cos(a), radius * std::sin(a), 0},
                       {height * std::cos(a) / slant, height * std::sin(a) / slant, radius / slant},
                       {double(i) / n, 0});
    }
    for (int32_t i = 0; i < n; ++i)
    {
        // The half step points the apex normal at the middle of the segment: with n = 4 the first
        // one lies at 45 degrees. Angle takes whole steps only, so the formula is written out.
        const double a = 2 * kPi * (i + 0.5) / n;
        const uint32_t apex =
            mesh.AddVertex({0, 0, height}, {height * std::cos(a) / slant, height * std::sin(a) / slant, radius / slant},
                           {(i + 0.5) / n, 1});
        // The n + 1 base vertices were all added before the first apex, so i and i + 1 stay within
        // the base even for the last segment.
        mesh.AddTriangle(first + uint32_t(i), first + uint32_t(i) + 1, apex);
    }
}

void Sphere(double radius, int32_t n, int32_t m, qzmeshtool_trimesh& mesh)
{
    const uint32_t first = uint32_t(mesh.GetVertices().size());
    for (int32_t j = 0; j <= m; ++j)
    {
        // From the south pole; the poles exact, so that their vertices weld into one.
        const double phi = kPi * j / m;
        // sin(π) in double is about 1.2e-16, so computed poles would be tiny rings instead of
        // points.
        const double ring = j == 0 || j == m ? 0.0 : std::sin(phi);
        const double up = j == 0 ? -1.0 : j == m ? 1.0 : -std::cos(phi);
        for (int32_t i = 0; i <= n; ++i)
        {
            const double theta = Angle(i, n);
            const qzvector3d normal{ring * std::cos(theta), ring * std::sin(theta), up};
            mesh.AddVertex({radius * normal.x, radius * normal.y, radius * normal.z}, normal,
                           {double(i) / n, double(j) / m});
        }
    }
    // A row has one vertex more than there are segments because of the seam. With n = 8, first =
    // 0, j = 1 and i = 2, the corners a, b, c, d are 11, 12, 21 and 20.
    const uint32_t row = uint32_t(n) + 1;
    for (uint32_t j = 0; j < uint32_t(m); ++j)
    {
        for (uint32_t i = 0; i < uint32_t(n); ++i)
        {
            const uint32_t a = first + j * row + i;
            const uint32_t b = a + 1;
            const uint32_t c = b + row;
            const uint32_t d = a + row;
            // The quads at the poles close to one triangle each.
            if (j == 0)
            {
                // At the south pole a and b share one position, so the triangle a, b, c would have
                // no area and is left out. At the north pole the same holds for c and d. At least
                // two rings keep these two cases in separate rows.
                mesh.AddTriangle(d, a, c);
            }
            else if (j + 1 == uint32_t(m))
            {
                mesh.AddTriangle(c, a, b);
            }
            else
            {
                mesh.AddQuad(a, b, c, d);
            }
        }
    }
}

// Lies in the xy plane, centred on the origin and facing +z; size.z is not used. A size.x of 10
// with nx = 4 puts the columns at -5, -2.5, 0, 2.5 and 5.
void Grid(const qzvector3d& size, int32_t nx, int32_t ny, qzmeshtool_trimesh& mesh)
{
    const uint32_t first = uint32_t(mesh.GetVertices().size());
    for (int32_t j = 0; j <= ny; ++j)
    {
        for (int32_t i = 0; i <= nx; ++i)
        {
            const double u = double(i) / nx;
            const double v = double(j) / ny;
            mesh.AddVertex({(u - 0.5) * size.x, (v - 0.5) * size.y, 0}, {0, 0, 1}, {u, v});
        }
    }
    const uint32_t row = uint32_t(nx) + 1;
    for (uint32_t j = 0; j < uint32_t(ny); ++j)
    {
        for (uint32_t i = 0; i < uint32_t(nx); ++i)
        {
            const uint32_t a = first + j * row + i;
            mesh.AddQuad(a, a + 1, a + 1 + row, a + row);
        }
    }
}
} // namespace

// mesh should arrive empty, because MapRegions addresses vertices from 0. After a false return it
// may hold geometry, since uv regions and normals are checked once the shape is built.
bool qzmeshtool_primitive::Build(qzmeshtool_trimesh& mesh, std::string& error) const
{
    const std::string shape = Text(kind);
    const std::string label = "geometry '" + Text(name) + "': ";
    // Written as !(x > 0) so that NaN fails too. The limits apply to every kind, so even a grid
    // needs a positive radius.
    if (!(radius > 0.0) || !(height > 0.0) || !std::isfinite(radius) || !std::isfinite(height))
    {
        error = label + "radius and height must be positive";
        return false;
    }
    if (segments < 3 || segments > kMaxSegments || rings < 2 || rings > kMaxSegments)
    {
        error = label + "segments must lie in 3 to 4096 and rings in 2 to 4096";
        return false;
    }
    if (weights < 0 || weights > 4)
    {
        error = label + "weights must lie in 0 to 4";
        return false;
    }
    if (!(size.x > 0.0) || !(size.y > 0.0) || !(size.z > 0.0) || !std::isfinite(size.x) || !std::isfinite(size.y) ||
        !std::isfinite(size.z))
    {
        error = label + "size must be positive";
        return false;
    }
    if (shape == "box")
    {
        Box(size, mesh);
    }
    else if (shape == "cylinder" || shape == "thermal" || shape == "arrowshaft")
    {
        Tube(radius, height, segments, mesh);
        // A "thermal" stays an open tube whatever caps says, while cones get their base in any
        // case.
        if (caps != 0 && shape != "thermal")
        {
            Cap(radius, 0.0, false, segments, mesh);
            Cap(radius, height, true, segments, mesh);
        }
    }
    else if (shape == "cone" || shape == "arrowhead")
    {
        ConeSide(radius, height, segments, mesh);
        Cap(radius, 0.0, false, segments, mesh);
    }
    else if (shape == "sphere")
    {
        Sphere(radius, segments, rings, mesh);
    }
    else if (shape == "grid")
    {
        Grid(size, segments, rings, mesh);
    }
    else
    {
        error = label + "unknown kind '" + shape + "'";
        return false;
    }
    // Runs straight after the shape is built, while vertex numbers still follow the order in which
    // the shape function added them.
    if (!MapRegions(mesh, error))
    {
        return false;
    }
    if (shape == "arrowhead" || shape == "arrowshaft")
    {
        // Moves an arrowhead's apex from (0, 0, height) to (height, 0, 0), with the base in the
        // plane x = 0.
        mesh.Rotate(kZToX, {0, 0, 0});
    }
    if (normals == "flat")
    {
        mesh.MakeFlat();
    }
    else if (normals != "smooth")
    {
        // "smooth" needs no step of its own, as it keeps the normals from the shape functions.
        error = label + "normals must be smooth or flat, not '" + Text(normals) + "'";
        return false;
    }
    return true;
}

bool qzmeshtool_primitive::MapRegions(qzmeshtool_trimesh& mesh, std::string& error) const
{
    const std::string label = "geometry '" + Text(name) + "': ";
    // NaN fails both comparisons and is rejected. An empty uv_faces passes, as there is nothing to
    // test.
    const auto inUnitRange = [](double value) { return value >= 0.0 && value <= 1.0; };
    if (!std::all_of(uv_rect, uv_rect + 4, inUnitRange) || !std::all_of(uv_faces.begin(), uv_faces.end(), inUnitRange))
    {
        error = label + "uv_rect and uv_faces must lie within 0 to 1";
        return false;
    }
    // Without uv_faces, uv_rect applies to all vertices. When uv_faces is given, uv_rect is still
    // range checked but not applied.
    if (uv_faces.count == 0)
    {
        mesh.MapUvs(uv_rect, 0, uint32_t(mesh.GetVertices().size()));
        return true;
    }
    if (kind != "box")
    {
        error = label + "uv_faces maps the faces of a box only, not of a " + Text(kind);
        return false;
    }
    if (uv_faces.count != 6 * 4)
    {
        error = label + "uv_faces must be six regions of four numbers (24), not " + std::to_string(uv_faces.count);
        return false;
    }
    // Box builds its faces in this order, four corners each.
    for (uint32_t face = 0; face < 6; ++face)
    {
        // Face 2, which is +y, takes numbers 8 to 11 for vertices 8 to 11. The full order is +x,
        // -x, +y, -y, +z, -z.
        mesh.MapUvs(uv_faces.data + 4 * face, 4 * face, 4);
    }
    return true;
}

// Ties each name string to its member. Build shapes the mesh from only some of them: matrix,
// strip, collision and the material settings play no part there, and weights is only range
// checked.
void qzmeshtool_primitive::DeclareMembers(qztype& type)
{
    using C = qzmeshtool_primitive;
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("tag", &C::tag));
    type.AddMember(qzmember_Declare("kind", &C::kind));
    type.AddMember(qzmember_Declare("matrix", &C::matrix));
    type.AddMember(qzmember_Declare("size", &C::size));
    type.AddMember(qzmember_Declare("radius", &C::radius));
    type.AddMember(qzmember_Declare("height", &C::height));
    type.AddMember(qzmember_Declare("segments", &C::segments));
    type.AddMember(qzmember_Declare("rings", &C::rings));
    type.AddMember(qzmember_Declare("caps", &C::caps));
    type.AddMember(qzmember_Declare("normals", &C::normals));
    type.AddMember(qzmember_Declare("uv", &C::uv));
    type.AddMember(qzmember_Declare("strip", &C::strip));
    type.AddMember(qzmember_Declare("weights", &C::weights));
    type.AddMember(qzmember_Declare("collision", &C::collision));
    type.AddMember(qzmember_Declare("material", &C::material));
    type.AddMember(qzmember_Declare("shader_hint", &C::shader_hint));
    type.AddMember(qzmember_Declare("texture_list", &C::texture_list));
    type.AddMember(qzmember_Declare("uniform_list", &C::uniform_list));
    type.AddMember(qzmember_Declare("file", &C::file));
    type.AddMember(qzmember_Declare("uv_rect", &C::uv_rect));
    type.AddMember(qzmember_Declare("uv_faces", &C::uv_faces));
}

QZ_REGISTER_TYPE(qzmeshtool_primitive);
