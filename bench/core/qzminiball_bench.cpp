/*
 * Times computing an enclosing ball of a million points stored in interleaved vertices, either
 * spread through a cube or all on a sphere. The vertices come from a fixed seed before timing
 * starts, and one ball object is reused by all passes. The final radius is checked afterwards, so
 * a wrong ball reports an error.
 */
#include "core/numerics/qzminiball.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint64_t kPoints = 1000000;
constexpr uint64_t kStride = 8; // floats: position, normal and texture coordinates, as a mesh vertex holds them

// Positions inside a 100 m cube, or on a sphere of radius 50 m (every point a support candidate).
std::vector<float> MakeVertices(bool onSphere)
{
    std::mt19937_64 random(14);
    std::uniform_real_distribution<float> uniform(-50.0f, 50.0f);
    std::normal_distribution<double> normal;
    std::vector<float> floats(kPoints * kStride, 0.0f);
    for (uint64_t i = 0; i < kPoints; ++i)
    {
        float* p = &floats[i * kStride];
        if (onSphere)
        {
            // Three independent normal deviates point in a uniformly distributed direction;
            // scaling the vector to length 50 then covers the sphere evenly, without crowding at
            // the poles.
            const double x = normal(random);
            const double y = normal(random);
            const double z = normal(random);
            const double length = std::sqrt(x * x + y * y + z * z);
            p[0] = float(50.0 * x / length);
            p[1] = float(50.0 * y / length);
            p[2] = float(50.0 * z / length);
        }
        else
        {
            p[0] = uniform(random);
            p[1] = uniform(random);
            p[2] = uniform(random);
        }
    }
    return floats;
}

// Argument 0: a uniform cube; 1: a sphere.
void qzminiball_Compute(benchmark::State& state)
{
    const bool onSphere = state.range(0) != 0;
    state.SetLabel(onSphere ? "1M points on a sphere" : "1M uniform points");
    const std::vector<float> floats = MakeVertices(onSphere);
    auto ball = std::make_unique<qzminiball>();
    for (auto _ : state)
    {
        ball->Compute(floats.data(), kPoints, kStride, 0);
        benchmark::DoNotOptimize(ball->GetSquaredRadius());
    }
    // One range serves both shapes: the cube's half diagonal is 50 × √3, about 86.6, just under
    // 87, and the sphere's radius of 50 lies just above 49.
    if (ball->GetRadius() > 87.0 || ball->GetRadius() < 49.0)
    {
        state.SkipWithError("the sphere does not fit the points");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}
} // namespace

BENCHMARK(qzminiball_Compute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
