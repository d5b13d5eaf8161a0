/*
 * Times the particle update of a smoke trail and reports an error if the loop allocates memory.
 * Set-up gives the node six message ids and sends one array under each. The loop then repeats the
 * update alone on that fixed input.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring.h"
#include "graphics/procedural/smokegraphics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A full trail: 40 points in one chain, each with 8 particles to its next, all visible. Items are particles.
void smokegraphics_UpdateParticles(benchmark::State& state)
{
    // A fixed seed starts each run from the same random sequence, which keeps results comparable.
    qzrandom_generator.Seed(142);
    smokegraphics node;
    node.m_PositionsID.id = 1;
    node.m_DensitiesID.id = 2;
    node.m_OpacitiesID.id = 3;
    node.m_RadiiID.id = 4;
    node.m_AnglesID.id = 5;
    node.m_InterpolationsID.id = 6;
    node.SetUp(qzstring::ConstructFromChars(9, "/nowhere/"));
    constexpr int32_t n = smokegraphics::kPoints;
    std::vector<double> positions;
    std::vector<double> ones(n, 1.0);
    std::vector<double> radii;
    for (int32_t i = 0; i < n; ++i)
    {
        positions.insert(positions.end(), {1000.0 - 2.0 * i, 200.0 + 0.3 * std::sin(0.4 * i), 30.0 + 0.05 * i});
        radii.push_back(0.1 + 0.05 * i);
    }
    // Three byte arrays laid end to end: particle count, next point and previous point. The
    // trail's ends link to themselves: with 40 points, entry 79 holds 39 and entry 80 holds 0. An
    // index must fit in a byte.
    std::vector<uint8_t> chain(3 * n);
    for (int32_t i = 0; i < n; ++i)
    {
        chain[size_t(i)] = uint8_t(smokegraphics::kParticlesPerPoint);
        chain[size_t(n + i)] = uint8_t(i + 1 < n ? i + 1 : i);
        chain[size_t(2 * n + i)] = uint8_t(i > 0 ? i - 1 : i);
    }
    const auto send = [&node](uint32_t id, const void* data, size_t bytes)
    {
        qzgraphics_message message;
        message.id = id;
        message.payload = data;
        message.size = uint32_t(bytes);
        node.HandleMessage(message);
    };
    send(1, positions.data(), positions.size() * sizeof(double));
    send(2, ones.data(), ones.size() * sizeof(double));
    send(3, ones.data(), ones.size() * sizeof(double));
    send(4, radii.data(), radii.size() * sizeof(double));
    send(5, ones.data(), ones.size() * sizeof(double));
    send(6, chain.data(), chain.size());
    // Read after the messages are sent, so allocations made during set-up do not count against the
    // loop.
    const int64_t before = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        node.UpdateParticles();
        benchmark::DoNotOptimize(node.GetParticle(smokegraphics::kParticles - 1).position);
    }
    if (qzmemory_GetAllocationCount() != before)
    {
        state.SkipWithError("allocated inside the loop");
    }
    state.SetItemsProcessed(state.iterations() * smokegraphics::kParticles);
}
} // namespace

BENCHMARK(smokegraphics_UpdateParticles);
