#pragma once
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision_object.h"
#include "support/qztest_logcapture.h"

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

using qzcollision_logcapture = qztest_logcapture;

// k upward triangles around centre, their ring of radius r starting at angle0 (radians), all at the centre's
// height; every spoke is an edge shared by two triangles.
inline std::vector<qzcollision_worldtriangle> MakeFan(const qzvector3d& centre, int k, double r, double angle0)
{
    std::vector<qzcollision_worldtriangle> triangles;
    const auto ring = [&](int i)
    {
        const double angle = angle0 + 2.0 * 3.14159265358979323846 * i / k;
        return qzvector3d{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle), centre.z};
    };
    for (int i = 0; i < k; ++i)
    {
        triangles.push_back({centre, ring(i), ring(i + 1), 32});
    }
    return triangles;
}

// A point on the ground; a rim point lies on the surface's outer border, where only a vertical segment, rounded
// like the corners, is sure to meet the surface.
struct qzcollision_seampoint
{
    qzvector3d at;
    bool rim = false;
};

// A place where neighbouring ground triangles meet (one object each entry of objects), and points on the ground
// there; for a row whose ground flag is false the points lie just off the surface's border and find nothing.
struct qzcollision_seam
{
    std::string name;
    std::vector<std::vector<qzcollision_worldtriangle>> objects;
    std::vector<qzcollision_seampoint> points;
    bool ground = true;
};

// Seams away from the origin with cells that are no binary fractions, so that the float32 local coordinates of
// corners and query points round differently: a quad's diagonal, the edges and vertices of flat and sloped grids
// (six triangles at a vertex), fans of four and six, a 2 km tile whose local coordinates reach 1000 m, the edge
// between two objects, points a hair to either side of a diagonal, and points just outside the border.
inline std::vector<qzcollision_seam> MakeSeams()
{
    std::vector<qzcollision_seam> seams;
    const double x0 = 1234.5678;
    const double y0 = -2345.6789;
    const double z0 = 12.345;
    const auto along =
        [](const qzvector3d& a, const qzvector3d& b, int steps, bool rim, std::vector<qzcollision_seampoint>& out)
    {
        for (int i = 0; i <= steps; ++i)
        {
            const double t = static_cast<double>(i) / steps;
            out.push_back(
                {{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}, rim || i == 0 || i == steps});
        }
    };

    const qzvector3d a = {x0, y0, z0};
    const qzvector3d c = {x0 + 3.3, y0 + 2.9, z0};
    const std::vector<qzcollision_worldtriangle> quad = MakeSquare(a.x, a.y, c.x, c.y, z0);
    qzcollision_seam diagonal{"diagonal and border of a quad", {quad}, {}};
    along(a, c, 400, false, diagonal.points);
    along(a, {c.x, a.y, z0}, 50, true, diagonal.points);
    along({c.x, a.y, z0}, c, 50, true, diagonal.points);
    seams.push_back(diagonal);

    qzcollision_seam beside{"a hair either side of the diagonal", {quad}, {}};
    for (const double offset : {-1e-4, -1e-6, 1e-6, 1e-4})
    {
        // Along the diagonal's normal (-2.9, 3.3) / |.|, away from the corners.
        const double nx = -2.9 / std::hypot(2.9, 3.3) * offset;
        const double ny = 3.3 / std::hypot(2.9, 3.3) * offset;
        along({a.x + 0.33 + nx, a.y + 0.29 + ny, z0}, {c.x - 0.33 + nx, c.y - 0.29 + ny, z0}, 100, false,
              beside.points);
    }
    for (qzcollision_seampoint& p : beside.points)
    {
        p.rim = false;
    }
    seams.push_back(beside);

    const auto flat = [z0](double, double) { return z0; };
    const auto slope = [](double x, double y) { return 0.07 * (x - 1234.0) - 0.05 * (y + 2345.0) + 3.0; };
    const auto grid = [&](const std::string& name, int n, double cell, auto height)
    {
        qzcollision_seam seam{name, {MakeTerrain(n, cell, x0, y0, height)}, {}};
        for (int j = 0; j < n; ++j)
        {
            for (int i = 0; i < n; ++i)
            {
                const double x = x0 + i * cell;
                const double y = y0 + j * cell;
                const bool rimX = i == 0 || i + 1 == n;
                const bool rimY = j == 0 || j + 1 == n;
                seam.points.push_back({{x, y, height(x, y)}, rimX || rimY}); // a vertex of up to six triangles
                if (i + 1 < n)
                {
                    const double xm = x + cell * 0.37; // on the edge along x
                    seam.points.push_back({{xm, y, height(xm, y)}, rimY});
                }
                if (j + 1 < n)
                {
                    const double ym = y + cell * 0.61; // on the edge along y
                    seam.points.push_back({{x, ym, height(x, ym)}, rimX});
                }
            }
        }
        return seam;
    };
    seams.push_back(grid("edges and vertices of a flat grid", 12, 3.3, flat));
    seams.push_back(grid("edges and vertices of a sloped grid", 12, 3.3, slope));
    seams.push_back(grid("edges and vertices of a 2 km tile", 41, 50.1, slope));

    for (const int k : {4, 6})
    {
        const qzvector3d centre = {x0 + 7.77, y0 + 5.55, z0};
        qzcollision_seam fan{"vertex and spokes of a fan of " + std::to_string(k), {MakeFan(centre, k, 2.7, 0.3)}, {}};
        for (const qzcollision_worldtriangle& t : fan.objects[0])
        {
            along(t.a, t.b, 50, false, fan.points);
            fan.points[fan.points.size() - 51].rim = false; // the centre
        }
        seams.push_back(fan);
    }

    // Two objects, each with its own frame, meeting along x = x0 + 3.3.
    qzcollision_seam objects{"edge between two objects", {quad, MakeSquare(c.x, a.y, c.x + 4.1, c.y, z0)}, {}};
    along({c.x, a.y, z0}, c, 200, false, objects.points);
    seams.push_back(objects);

    qzcollision_seam outside{"just outside the border of a quad", {quad}, {}, false};
    for (int i = 1; i < 100; ++i)
    {
        const double tx = a.x + (c.x - a.x) * i / 100.0;
        const double ty = a.y + (c.y - a.y) * i / 100.0;
        for (const qzvector3d& p : {qzvector3d{tx, a.y - 1e-3, z0}, qzvector3d{tx, c.y + 1e-3, z0},
                                    qzvector3d{a.x - 1e-3, ty, z0}, qzvector3d{c.x + 1e-3, ty, z0}})
        {
            outside.points.push_back({p, true});
        }
    }
    seams.push_back(outside);
    return seams;
}
