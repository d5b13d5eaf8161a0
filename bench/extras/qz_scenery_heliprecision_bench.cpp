#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "extras/qz_scenery_heliprecision.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// A zigzag of 200 points 5 m apart along x, 2 m either side, at the Amateur level; no scene, so only the course's
// own arithmetic and its gates are timed.
constexpr int kHeliBenchPoints = 200;
constexpr int kHeliBenchSteps = 20; // evaluated positions an interval

std::unique_ptr<qz_scenery_heliprecision> MakeBenchCourse()
{
    auto course = std::make_unique<qz_scenery_heliprecision>();
    for (int k = 0; k < kHeliBenchPoints; ++k)
    {
        course->track_positions.PushBack(qzvector3f{5.0f * float(k), k % 2 == 0 ? 2.0f : -2.0f, 0.0f});
        course->pirouette_flags.PushBack(false);
        course->arrow_flags.PushBack(false);
    }
    course->level = 1;
    course->LayOut();
    return course;
}

// The red ball dragged along the track's centre line from before the start to past the finish, with the gate
// each position is at.
struct bench_path
{
    std::vector<qzvector3d> positions;
    std::vector<int32_t> gates;
};

bench_path MakeBenchPath(const qz_scenery_heliprecision& course)
{
    bench_path path;
    const auto& track = course.GetLaidTrack();
    path.positions.push_back({-1.01, 2.0, 0.03});
    path.gates.push_back(0);
    for (uint64_t i = 0; i + 1 < track.GetCount(); ++i)
    {
        for (int s = 0; s < kHeliBenchSteps; ++s)
        {
            const double t = (s + 0.5) / kHeliBenchSteps;
            path.positions.push_back(
                {track[i].x + t * (track[i + 1].x - track[i].x), track[i].y + t * (track[i + 1].y - track[i].y), 0.03});
            path.gates.push_back(int32_t(2 * i + 1));
        }
    }
    path.positions.push_back({track.Back().x + 1.0, track.Back().y, 0.03});
    path.gates.push_back(int32_t(2 * track.GetCount() - 3));
    return path;
}

void qz_scenery_heliprecision_IsOnTrack(benchmark::State& state)
{
    const auto course = MakeBenchCourse();
    const bench_path path = MakeBenchPath(*course);
    for (auto _ : state)
    {
        int32_t on = 0;
        for (size_t i = 0; i < path.positions.size(); ++i)
        {
            on += course->IsOnTrack(path.positions[i], path.gates[i]) ? 1 : 0;
        }
        benchmark::DoNotOptimize(on);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(path.positions.size()));
}

BENCHMARK(qz_scenery_heliprecision_IsOnTrack);

// A whole clean run, one evaluated frame for each position.
void qz_scenery_heliprecision_Evaluate(benchmark::State& state)
{
    const auto course = MakeBenchCourse();
    const bench_path path = MakeBenchPath(*course);
    qz_scenery_heliprecision_frame frame;
    frame.red_contact = true;
    for (auto _ : state)
    {
        course->Reset();
        course->red_last = path.positions.front();
        int32_t finished = 0;
        for (const qzvector3d& position : path.positions)
        {
            frame.red_position = position;
            finished += course->EvaluateFrame(0, frame, 1.0 / 60.0) == qz_scenery_heliprecision::kFinished ? 1 : 0;
        }
        benchmark::DoNotOptimize(finished);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(path.positions.size()));
}

BENCHMARK(qz_scenery_heliprecision_Evaluate);
} // namespace
