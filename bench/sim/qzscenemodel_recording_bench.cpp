#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzmessagepump.h"
#include "sim/qzscenemodel_recording.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int32_t kModel = 1;
constexpr double kMinutes = 10.0;
constexpr double kFrame = 1.0 / 60.0;

// One sampled frame of a trainer: its time record, eight bodies with pose, velocity and orientation, and the
// scalars of its instruments and controls (about 150 records, 3.5 kB).
void AppendTrainerFrame(qzmessagepump& frame, double t)
{
    frame.SendTime(qzmessagepump::MakeID(kModel, qzmessagepump::kTimeRecordNumber), t, t);
    uint32_t number = 1024;
    for (int body = 0; body < 8; ++body)
    {
        frame.SendPositionVelocity(qzmessagepump::MakeID(kModel, number), {10.0 * t + body, 1.0, 20.0},
                                   qzmessagepump::MakeID(kModel, number + 1), {10.0, 0.0, 1.0});
        frame.SendQuaternion(qzmessagepump::MakeID(kModel, number + 2), qzquaterniond{0.9, 0.1, 0.3, 0.2});
        frame.SendVector3(qzmessagepump::MakeID(kModel, number + 3), {t, 0.0, 0.0});
        number += 4;
    }
    for (int i = 0; i < 110; ++i)
    {
        frame.SendFloat64(qzmessagepump::MakeID(kModel, number++), t + i);
    }
}

// Ten minutes of flight sampled every 0.1 s, as a recording holds it.
const qzscenemodel_recording& TrainerRecording()
{
    static qzscenemodel_recording* recorder = []
    {
        auto* made = new qzscenemodel_recording();
        qzmessagepump frame(qzmessagepump::kDefaultLimit);
        for (int i = 0; i <= int(kMinutes * 600.0); ++i)
        {
            frame.Clear();
            AppendTrainerFrame(frame, 0.1 * i);
            made->RecordFrame(0.1 * i, kModel, frame);
        }
        made->start_time = 0.0;
        return made;
    }();
    return *recorder;
}

void Deliver(uint32_t, const uint8_t* payload, int32_t)
{
    benchmark::DoNotOptimize(payload);
}

// A copy of the recording to play, its search at the beginning.
void CopyRecording(qzscenemodel_recording& to)
{
    const qzscenemodel_recording& from = TrainerRecording();
    to.recording.Append(from.recording.GetData(), from.recording.GetLength());
    to.start_time = from.start_time;
}
} // namespace

// Forward playback at 60 Hz from the start or from 9 minutes in: the same cost per frame at both.
static void qzscenemodel_recording_ApplyAtTime_Forward(benchmark::State& state)
{
    qzscenemodel_recording recorder;
    CopyRecording(recorder);
    const double from = double(state.range(0));
    const qzscenemodel_recording::deliver_function deliver = &Deliver;
    recorder.ApplyAtTime(from, kModel, deliver); // the seek there is not timed
    double t = from;
    for (auto _ : state)
    {
        t += kFrame;
        if (t > from + 50.0)
        {
            state.PauseTiming();
            t = from;
            recorder.ApplyAtTime(t, kModel, deliver);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(recorder.ApplyAtTime(t, kModel, deliver));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(qzscenemodel_recording_ApplyAtTime_Forward)->Arg(0)->Arg(540);

// A backward seek starts the search at the beginning: its cost grows with the target, not the recording.
static void qzscenemodel_recording_ApplyAtTime_Seek(benchmark::State& state)
{
    qzscenemodel_recording recorder;
    CopyRecording(recorder);
    const double target = double(state.range(0));
    const qzscenemodel_recording::deliver_function deliver = &Deliver;
    for (auto _ : state)
    {
        recorder.last_playback_time = 1e9; // every seek goes backwards
        benchmark::DoNotOptimize(recorder.ApplyAtTime(target, kModel, deliver));
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(qzscenemodel_recording_ApplyAtTime_Seek)->Arg(10)->Arg(60)->Arg(300)->Arg(590)->Complexity(benchmark::oN);

// Measured (Release, g++ 12, shared 8-core machine), ten minutes of a trainer-sized recording (6001 samples):
// forward playback 4.3 µs a frame both at the start and 9 minutes in; a backward seek 0.05 ms to 10 s, 0.29 ms
// to 60 s, 1.5 ms to 300 s and 2.9 ms to 590 s (BigO 4.9 N µs per second of target, RMS 0 %).
