/*
 * Provides the numeric steps for turning message points into procedural mesh vertices: reading and
 * rebasing points, smoothing them with splines, shaping a ring and writing the interleaved floats.
 * World positions stay in double until an origin has been subtracted. For a two-sided mesh the
 * front vertices must be complete before WriteBack copies them, and the buffer must hold twice
 * their number.
 */
#include "graphics/math/graphics_custommath.h"

#include "graphics/procedural/customgraphics.h"

#include <cmath>
#include <cstring>

qzvector3f graphics_custommath_Normalise(const qzvector3f& a, const qzvector3f& fallback)
{
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // NaN fails the comparison and so takes the fallback too.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        return fallback;
    }
    return graphics_custommath_Scale(a, 1.0f / length);
}

qzvector3d graphics_custommath_ReadPoint(const uint8_t* p)
{
    double xyz[3];
    std::memcpy(xyz, p, sizeof(xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

qzvector3f graphics_custommath_Relative(const uint8_t* p, const qzvector3d& origin)
{
    const qzvector3d point = graphics_custommath_ReadPoint(p);
    // Subtracting before narrowing keeps the fine detail: 10000000.25 − 10000000 gives 0.25,
    // whereas float would already have rounded the first number to 10000000.
    return {float(point.x - origin.x), float(point.y - origin.y), float(point.z - origin.z)};
}

qzvector3f graphics_custommath_CatmullRom(const qzvector3f& p0, const qzvector3f& p1, const qzvector3f& p2,
                                          const qzvector3f& p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const auto one = [t, t2, t3](float a, float b, float c, float d)
    {
        // At t = 0 this reduces to b and at t = 1 to c, so neighbouring segments meet; a and d
        // only shape the slopes. Values 0, 1, 3, 4 at t = 0.5 give 2.
        return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 +
                       (-a + 3.0f * b - 3.0f * c + d) * t3);
    };
    return {one(p0.x, p1.x, p2.x, p3.x), one(p0.y, p1.y, p2.y, p3.y), one(p0.z, p1.z, p2.z, p3.z)};
}

qzvector3d graphics_custommath_CatmullRomDouble(const qzvector3d& p0, const qzvector3d& p1, const qzvector3d& p2,
                                                const qzvector3d& p3, double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    const auto one = [t, t2, t3](double a, double b, double c, double d) {
        return 0.5 *
               (2.0 * b + (c - a) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t2 + (-a + 3.0 * b - 3.0 * c + d) * t3);
    };
    return {one(p0.x, p1.x, p2.x, p3.x), one(p0.y, p1.y, p2.y, p3.y), one(p0.z, p1.z, p2.z, p3.z)};
}

void graphics_custommath_Profile(int32_t count, qzlist<qzvector3f>& points, qzlist<qzvector3f>& tangents)
{
    points.AssignFill(uint64_t(count), qzvector3f{});
    tangents.AssignFill(uint64_t(count), qzvector3f{});
    // Dividing by count − 1 makes the last point close the circle, and is why a count of 1 is not
    // allowed. A count of 5 gives quarter turns, with points 0 and 4 at the same place.
    const float step = 6.2831855f / float(count - 1);
    for (int32_t j = 0; j < count; ++j)
    {
        const float theta = float(j) * step;
        const float s = std::sin(theta);
        const float c = std::cos(theta);
        points[uint64_t(j)] = {0.0f, -s, c};
        tangents[uint64_t(j)] = {0.0f, -c, -s};
    }
}

void graphics_custommath_WriteVertex(float* vertex, const qzvector3f& position, const qzvector3f& normal, float u,
                                     float v)
{
    // This order is relied on by WriteBack, which finds the normal in floats 3 to 5.
    const float values[customgraphics::kFloatsPerVertex] = {position.x, position.y, position.z, normal.x,
                                                            normal.y,   normal.z,   u,          v};
    std::memcpy(vertex, values, sizeof(values));
}

void graphics_custommath_WriteBack(float* vertices, uint64_t frontCount)
{
    constexpr uint64_t kStride = customgraphics::kFloatsPerVertex;
    float* back = vertices + frontCount * kStride;
    // Back vertex n sits at frontCount + n: with 6 front vertices, the reverse of vertex 2 is
    // vertex 8.
    std::memcpy(back, vertices, frontCount * kStride * sizeof(float));
    for (uint64_t n = 0; n < frontCount; ++n)
    {
        for (uint64_t k = 3; k < 6; ++k)
        {
            back[n * kStride + k] = -back[n * kStride + k];
        }
    }
}
