/*
 * Measures rebuilding a rope mesh and a cloth mesh from point positions. Each benchmark sets up
 * its object, fills a flat list of x, y, z doubles and wraps it in one message. The timed loop
 * then sends that same message and asks for the geometry, so building the points is not measured.
 */
#include "core/strings/qzstring.h"
#include "graphics/procedural/clothgraphics.h"
#include "graphics/procedural/ropegraphics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// One rebuild of a procedural mesh as a frame does it: the message with the new points, then the vertices.
namespace
{
constexpr uint32_t kId = 5;

// The message borrows the vector's storage, so the vector must outlive it and must not grow
// meanwhile. The size is in bytes: 100 rope points give 100 × 3 × 8 = 2,400.
qzgraphics_message Message(const std::vector<double>& values)
{
    qzgraphics_message message;
    message.id = kId;
    message.payload = values.data();
    message.size = uint32_t(values.size() * sizeof(double));
    return message;
}

// A sagging rope of 100 elements, 4 sub-steps and 8 points around.
void BM_RopeRebuild(benchmark::State& state)
{
    ropegraphics rope;
    rope.m_CentersID.id = kId;
    rope.m_NumElements = 100;
    rope.m_SubSteps = 4;
    rope.m_PointsPerCircle = 8;
    rope.m_Radius = 0.005f;
    rope.SetUp(qzstring::ConstructFromChars(9, "/nowhere/"));
    std::vector<double> points;
    for (int i = 0; i < 100; ++i)
    {
        const double x = 0.5 * i;
        // The sag is zero at both ends, x = 0 and x = 49.5; at i = 50 it is 0.002 × 25 × -24.5,
        // about 1.2 below 30.
        points.insert(points.end(), {1000.0 + x, 200.0 + 0.1 * std::sin(0.2 * i), 30.0 + 0.002 * x * (x - 49.5)});
    }
    const qzgraphics_message message = Message(points);
    for (auto _ : state)
    {
        rope.HandleMessage(message);
        benchmark::DoNotOptimize(rope.UpdateCustomGeometry());
    }
}

BENCHMARK(BM_RopeRebuild)->Unit(benchmark::kMicrosecond);

// A rippling cloth of 32 × 32 points.
void BM_ClothRebuild(benchmark::State& state)
{
    clothgraphics cloth;
    cloth.m_PositionsID.id = kId;
    cloth.m_NumL = 32;
    cloth.m_NumW = 32;
    cloth.SetUp(qzstring::ConstructFromChars(9, "/nowhere/"));
    std::vector<double> points;
    for (int w = 0; w < 32; ++w)
    {
        for (int l = 0; l < 32; ++l)
        {
            points.insert(points.end(), {0.05 * l, 0.05 * w, 0.02 * std::sin(0.5 * l + 0.3 * w)});
        }
    }
    const qzgraphics_message message = Message(points);
    for (auto _ : state)
    {
        cloth.HandleMessage(message);
        benchmark::DoNotOptimize(cloth.UpdateCustomGeometry());
    }
}

BENCHMARK(BM_ClothRebuild)->Unit(benchmark::kMicrosecond);
} // namespace
