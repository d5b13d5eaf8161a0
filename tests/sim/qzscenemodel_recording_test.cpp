/*
 * Exercises the recorder of a model's motion along the path its data takes: frames of a message
 * pump go in through RecordFrame, come out again through ApplyAtTime, and pass between memory and
 * disk through Save, Load and ListFolder. The helpers at the top build frames, replay them into a
 * plain list and compare recordings field by field. Playback times count from the recorder's
 * start_time, so a test sets that field whenever its samples do not begin at zero. Each test
 * builds its own recorder, and the file tests work in their own temporary folder, so no state
 * passes from one to the next.
 */
#include "core/numerics/qzvector3d.h"
#include "core/sys/qzsysfile.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/smoke.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Differs from the 7 that Play passes as the playback model, so an id that was not rerouted shows
// up in a comparison.
constexpr int32_t kRecordedModel = 3;
// The same number as the literal 5 in the expected ids below; Play tells positions from other
// records by it.
constexpr uint32_t kPositionKind = 5;

qzstring RecordingText(const std::string& text)
{
    // The count includes the terminating zero, hence the size plus one.
    return qzstring::ConstructFromChars(text.size() + 1, text.c_str());
}

// Turns a qzstring into a std::string so that gtest can compare it and print it on a mismatch.
std::string NarrowRecordingText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // The cast keeps what fits into a char, which is enough for the ASCII texts used in these
        // tests.
        out.push_back(char(text[i]));
    }
    return out;
}

// One frame of a model as the scene hands it on: its time record, then its position.
void AppendFrame(qzmessagepump& pump, int32_t model, double sceneTime, const qzvector3d& position)
{
    // The time record has to come before the data it dates: a recording whose first record is
    // something else is refused on loading. Both time values carry the scene time.
    pump.SendTime(qzmessagepump::MakeID(uint32_t(model), qzmessagepump::kTimeRecordNumber), sceneTime, sceneTime);
    pump.SendVector3(qzmessagepump::MakeID(uint32_t(model), kPositionKind), position);
}

// The position records a playback delivers at t, and the ids they came with.
struct delivered
{
    std::vector<qzvector3d> positions;
    std::vector<uint32_t> ids;
};

// Runs one ApplyAtTime as model 7 and collects what its callback receives. Every id is kept, but
// only well-formed positions are decoded, so ids can be longer than positions. The recorder keeps
// its read position between calls, so successive calls on one recorder also test seeking.
delivered Play(qzscenemodel_recording& recorder, double t, bool* applied = nullptr)
{
    delivered out;
    const bool ok = recorder.ApplyAtTime(t, 7,
                                         [&out](uint32_t id, const uint8_t* payload, int32_t recordLength)
                                         {
                                             out.ids.push_back(id);
                                             // The kind sits in the low 16 bits of the id, below
                                             // the model. The length is checked before the copies,
                                             // which read 24 bytes from the payload.
                                             if ((id & 0xFFFFu) == kPositionKind && recordLength == 32)
                                             {
                                                 qzvector3d p;
                                                 // Copied with memcpy because the payload is a byte
                                                 // pointer with no promise of alignment for a double.
                                                 std::memcpy(&p.x, payload, 8);
                                                 std::memcpy(&p.y, payload + 8, 8);
                                                 std::memcpy(&p.z, payload + 16, 8);
                                                 out.positions.push_back(p);
                                             }
                                         });
    if (applied != nullptr)
    {
        *applied = ok;
    }
    return out;
}

// A recording of motion along x at 10 m/s, sampled every 0.1 s from scene time 100 for count samples.
void RecordLinearMotion(qzscenemodel_recording& recorder, int count)
{
    // Makes playback time 0 mean scene time 100, so sample i is found at playback time 0.1 * i.
    recorder.start_time = 100.0;
    for (int i = 0; i < count; ++i)
    {
        const double t = 100.0 + 0.1 * i;
        qzmessagepump frame;
        // The position is computed from the rounded t, not from i, so each sample lies on the line
        // for the very time it is stored with. Sample 5 has t = 100.5 and x = 5.
        AppendFrame(frame, kRecordedModel, t, qzvector3d{10.0 * (t - 100.0), 2.0, 3.0});
        // RecordFrame returns true when the recording is full, so false is the good result here. A
        // failed ASSERT leaves just this helper; the calling test runs on.
        ASSERT_FALSE(recorder.RecordFrame(t, kRecordedModel, frame));
    }
}

qzlist<uint8_t> Bytes(const qzmessagepump& pump)
{
    qzlist<uint8_t> bytes;
    bytes.Resize(pump.GetLength());
    std::memcpy(bytes.data, pump.GetData(), pump.GetLength());
    return bytes;
}

// A complete recording that passes every check of Load. The damage cases each start from it and
// spoil one thing, so a refusal can be put down to that one change.
model_recording_info SampleInfo()
{
    model_recording_info info;
    info.model_base = RecordingText("trainer");
    info.model = RecordingText("trainer");
    info.paint_scheme = RecordingText("blue");
    info.display_name = RecordingText("Trainer");
    info.size_scaling = 1.25;
    info.scenery = RecordingText("field");
    info.scenery_display_name = RecordingText("The field");
    info.description = RecordingText("first loop");
    info.date = RecordingText("31.12.2023, 23:59");
    info.cdate = RecordingText("20231231-235900");
    // Begin and end agree with the two time records below. Like the scaling of 1.25, both are
    // exact in binary, so a comparison after the trip through a file can ask for equality.
    info.record_time_begin = 12.5;
    info.record_time_end = 14.0;
    qzmessagepump pump;
    AppendFrame(pump, kRecordedModel, 12.5, qzvector3d{1, 2, 3});
    AppendFrame(pump, kRecordedModel, 14.0, qzvector3d{4, 5, 6});
    info.record_data = Bytes(pump);
    return info;
}

// Compares the fields that SampleInfo sets. The file_name that ListFolder reports is not among
// them.
void ExpectEqual(const model_recording_info& a, const model_recording_info& b)
{
    EXPECT_EQ(NarrowRecordingText(a.model_base), NarrowRecordingText(b.model_base));
    EXPECT_EQ(NarrowRecordingText(a.model), NarrowRecordingText(b.model));
    EXPECT_EQ(NarrowRecordingText(a.paint_scheme), NarrowRecordingText(b.paint_scheme));
    EXPECT_EQ(NarrowRecordingText(a.display_name), NarrowRecordingText(b.display_name));
    EXPECT_EQ(a.size_scaling, b.size_scaling);
    EXPECT_EQ(NarrowRecordingText(a.scenery), NarrowRecordingText(b.scenery));
    EXPECT_EQ(NarrowRecordingText(a.scenery_display_name), NarrowRecordingText(b.scenery_display_name));
    EXPECT_EQ(NarrowRecordingText(a.description), NarrowRecordingText(b.description));
    EXPECT_EQ(NarrowRecordingText(a.date), NarrowRecordingText(b.date));
    EXPECT_EQ(NarrowRecordingText(a.cdate), NarrowRecordingText(b.cdate));
    EXPECT_EQ(a.record_time_begin, b.record_time_begin);
    EXPECT_EQ(a.record_time_end, b.record_time_end);
    // Must be an ASSERT: the memcmp below reads this many bytes from both lists and would run past
    // the shorter one.
    ASSERT_EQ(a.record_data.GetCount(), b.record_data.GetCount());
    EXPECT_EQ(std::memcmp(a.record_data.data, b.record_data.data, a.record_data.GetCount()), 0);
}

// A component with one continuous state, the value a snapshot keeps.
class snapshot_component : public qzuniverse
{
public:
    // GetStates and SetStates touch y[0] alone, so the count declared here has to stay in step
    // with them.
    snapshot_component() { SetContinuousStateCount(1); }

    void GetStates(double* y) override { y[0] = value; }

    void SetStates(double, const double* y) override { value = y[0]; }

    double value = 0.0;
};
} // namespace

TEST(qzscenemodel_recording, RecordFrameKeepsTheModelsRecordsInOrder)
{
    qzscenemodel_recording recorder;
    qzmessagepump frame;
    AppendFrame(frame, kRecordedModel, 1.0, qzvector3d{1, 1, 1});
    AppendFrame(frame, kRecordedModel + 1, 1.0, qzvector3d{9, 9, 9}); // another model's: left out
    frame.SendFloat64(qzmessagepump::MakeID(kRecordedModel, 8), 0.5);
    EXPECT_FALSE(recorder.RecordFrame(1.0, kRecordedModel, frame));
    EXPECT_EQ(recorder.last_sample_time, 1.0);
    std::vector<uint32_t> kinds;
    // The mask drops the top eight bits of the header, leaving the model and kind that MakeID puts
    // together.
    recorder.recording.ForEachRecord([&kinds](const qzmessagepump_record& r)
                                     { kinds.push_back(r.header & 0xFFFFFFu); });
    const std::vector<uint32_t> expected = {qzmessagepump::MakeID(kRecordedModel, 20),
                                            qzmessagepump::MakeID(kRecordedModel, 5),
                                            qzmessagepump::MakeID(kRecordedModel, 8)};
    EXPECT_EQ(kinds, expected);
}

// The names of the recorded model's messages, numbered from 1024 in the order asked.
class recording_smokenames : public qzmessage_names
{
public:
    int32_t GetMessageID(const qzstring&) override
    {
        // The name is ignored, so every call gives a new number, even for a name asked before. The
        // id must carry the recorded model, or RecordFrame would leave the smoke's records out as
        // another model's.
        return int32_t(qzmessagepump::MakeID(kRecordedModel, uint32_t(1024 + m_Count++)));
    }

private:
    int32_t m_Count = 0;
};

// A smoke emitter's six records are local-only: never sent to other players, but recorded with the model.
TEST(qzscenemodel_recording, RecordFrameCarriesTheSmokesLocalOnlyRecords)
{
    rigidbody body;
    body.SetR0({0.0, 0.0, 10.0});
    body.Initialise();
    smoke emitter;
    emitter.SetName(qzstring("Exhaust"));
    emitter.SetBody(&body);
    emitter.Initialise();
    recording_smokenames names;
    // Has to come before WriteMessages, since the emitter gets the ids for its records here.
    emitter.RegisterMessageNames(names);
    qzmessagepump frame;
    frame.SendTime(qzmessagepump::MakeID(kRecordedModel, 20), 1.0, 1.0);
    emitter.WriteMessages(frame);
    qzscenemodel_recording recorder;
    EXPECT_FALSE(recorder.RecordFrame(1.0, kRecordedModel, frame));
    std::vector<uint32_t> localOnly;
    recorder.recording.ForEachRecord(
        [&localOnly](const qzmessagepump_record& r)
        {
            if (r.IsLocalOnly())
            {
                localOnly.push_back(r.GetID());
            }
        });
    // The time record is recorded as well but is not local-only, so the six smoke records stand
    // alone in the list, in the order their names were asked for.
    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < 6; ++k)
    {
        expected.push_back(qzmessagepump::MakeID(kRecordedModel, 1024 + k));
    }
    EXPECT_EQ(localOnly, expected);
}

// A model that crashes sends an empty message; the walk goes past it to the recorded model's messages.
TEST(qzscenemodel_recording, RecordFrameStepsOverAnEmptyMessage)
{
    for (const int32_t sender : {kRecordedModel + 1, kRecordedModel})
    {
        SCOPED_TRACE(sender);
        qzmessagepump frame;
        // A whole record made of its two header words, the id and a payload size of 0. The walk
        // must still advance by the eight header bytes to reach the next record.
        const uint32_t empty[2] = {qzmessagepump::MakeID(sender, 14), 0u};
        frame.Append(empty, sizeof(empty));
        AppendFrame(frame, kRecordedModel, 1.0, qzvector3d{1, 1, 1});
        qzscenemodel_recording recorder;
        EXPECT_FALSE(recorder.RecordFrame(1.0, kRecordedModel, frame));
        int count = 0;
        recorder.recording.ForEachRecord([&count](const qzmessagepump_record&) { ++count; });
        // The empty message is kept when the recorded model sent it: itself, the time and the
        // position make 3. From the other model it is left out, which leaves 2.
        EXPECT_EQ(count, sender == kRecordedModel ? 3 : 2);
    }
}

TEST(qzscenemodel_recording, RecordFrameStopsAtARecordThatIsNotWhole)
{
    struct badcase
    {
        const char* name;
        int32_t size; // the size field of the record after the good one
        uint32_t payloadBytes;
    };

    // A size of -8 cancels the eight header bytes, so a walk that simply added it would stay on
    // the same record for ever. A size of 4096 reaches beyond everything appended to the frame.
    const badcase cases[] = {
        {"negative size", -8, 8},
        {"past the end", 4096, 16},
    };
    for (const badcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzmessagepump frame;
        AppendFrame(frame, kRecordedModel, 1.0, qzvector3d{1, 1, 1});
        const uint32_t words[2] = {qzmessagepump::MakeID(kRecordedModel, 8), uint32_t(c.size)};
        frame.Append(words, sizeof(words));
        std::vector<uint8_t> payload(c.payloadBytes, 0);
        frame.Append(payload.data(), payload.size());
        AppendFrame(frame, kRecordedModel, 2.0, qzvector3d{2, 2, 2}); // after the damage: never reached
        qzscenemodel_recording recorder;
        // Damage in a frame does not change the result: the records before it are kept, and the
        // return value speaks only of a full recording.
        EXPECT_FALSE(recorder.RecordFrame(1.0, kRecordedModel, frame));
        int count = 0;
        recorder.recording.ForEachRecord([&count](const qzmessagepump_record&) { ++count; });
        EXPECT_EQ(count, 2);
    }
    // Half a header at the end is left alone too.
    qzmessagepump frame;
    AppendFrame(frame, kRecordedModel, 1.0, qzvector3d{1, 1, 1});
    // Four bytes, an id without its size word. Reading a size here would go past the end of the
    // frame, so the recorded length comes out 4 short of the frame's.
    const uint32_t half = qzmessagepump::MakeID(kRecordedModel, 8);
    frame.Append(&half, sizeof(half));
    qzscenemodel_recording recorder;
    recorder.RecordFrame(1.0, kRecordedModel, frame);
    EXPECT_EQ(recorder.recording.GetLength(), frame.GetLength() - 4);
}

TEST(qzscenemodel_recording, AFullRecordingReportsIt)
{
    qzscenemodel_recording recorder;
    qzmessagepump frame;
    AppendFrame(frame, kRecordedModel, 1.0, qzvector3d{1, 1, 1});
    // Room for exactly two frames, so the third call is the first that cannot fit.
    recorder.recording.SetLimit(uint32_t(frame.GetLength() * 2));
    EXPECT_FALSE(recorder.RecordFrame(1.0, kRecordedModel, frame));
    EXPECT_FALSE(recorder.RecordFrame(1.1, kRecordedModel, frame));
    EXPECT_TRUE(recorder.RecordFrame(1.2, kRecordedModel, frame));
    // The frame that did not fit left nothing behind, so the recording still ends on a whole
    // record.
    EXPECT_EQ(recorder.recording.GetLength(), frame.GetLength() * 2);
}

TEST(qzscenemodel_recording, TheRecordingGrowsInsteadOfTakingItsCapacityAtOnce)
{
    qzscenemodel_recording recorder;
    EXPECT_EQ(recorder.recording.GetLimit(), qzscenemodel_recording::kCapacity);
    // The limit and the memory held are separate: a new recorder may grow up to kCapacity but
    // starts with far less.
    EXPECT_LT(recorder.recording.GetCapacity(), 1000000u);
}

TEST(qzscenemodel_recording, PlaybackBlendsBetweenSamplesAndAppliesASampleAlone)
{
    qzscenemodel_recording recorder;
    RecordLinearMotion(recorder, 11);
    // Half-way between two samples: the midpoint.
    for (int i = 0; i < 20; ++i)
    {
        // Steps of 0.05 against samples every 0.1 alternate between midpoints and sampled times.
        // At t = 0.05 the neighbours x = 0 and x = 1 blend to 0.5; the last step, t = 1.0, is the
        // final sample and must still apply.
        const double t = 0.05 + 0.05 * i;
        SCOPED_TRACE(t);
        bool applied = false;
        const delivered d = Play(recorder, t, &applied);
        ASSERT_TRUE(applied);
        // Two samples go into a blend but one position comes out.
        ASSERT_EQ(d.positions.size(), 1u);
        EXPECT_NEAR(d.positions[0].x, 10.0 * t, 1e-9);
        EXPECT_EQ(d.positions[0].y, 2.0);
    }
    // At a sampled time exactly that sample, rerouted to the playback model.
    const delivered start = Play(recorder, 0.0);
    ASSERT_EQ(start.positions.size(), 1u);
    EXPECT_EQ(start.positions[0].x, 0.0);
    ASSERT_EQ(start.ids.size(), 2u);
    // Recorded as model 3, delivered as model 7, with the kinds and their order unchanged.
    EXPECT_EQ(start.ids[0], qzmessagepump::MakeID(7, 20));
    EXPECT_EQ(start.ids[1], qzmessagepump::MakeID(7, 5));
    const delivered sample = Play(recorder, 0.5);
    ASSERT_EQ(sample.positions.size(), 1u);
    EXPECT_NEAR(sample.positions[0].x, 5.0, 1e-12);
}

TEST(qzscenemodel_recording, ABackwardSeekStartsAgainAndTheEndIsReported)
{
    qzscenemodel_recording recorder;
    RecordLinearMotion(recorder, 11);
    Play(recorder, 0.85);
    // Playing forward moves the read position on, so the earlier time asked for next cannot be
    // found without going back.
    EXPECT_GT(recorder.read_offset, 0);
    const delivered back = Play(recorder, 0.25);
    ASSERT_EQ(back.positions.size(), 1u);
    // Between the samples at 0.2 (x = 2) and 0.3 (x = 3), which lie before the point already read.
    EXPECT_NEAR(back.positions[0].x, 2.5, 1e-9);
    // Starts as true so that the false expected below must come from the call. The last sample is
    // at 1.0, so 1.05 has nothing after it to blend with.
    bool applied = true;
    const delivered past = Play(recorder, 1.05, &applied);
    EXPECT_FALSE(applied);
    EXPECT_TRUE(past.ids.empty());
    // Every ordered comparison with NaN is false, so such a time is neither before the start nor
    // past the end by a plain test; it still has to report that nothing was applied.
    Play(recorder, std::numeric_limits<double>::quiet_NaN(), &applied);
    EXPECT_FALSE(applied);
}

TEST(qzscenemodel_recording, SnapshotsAreTakenEveryFifthOfASecondAndChosenForTheJump)
{
    snapshot_component component;
    qzlist<qzuniverse*> components;
    components.PushBack(&component);
    qzscenemodel_recording recorder;
    recorder.CreateSnapshots(components);
    ASSERT_EQ(recorder.snapshots.GetCount(), uint64_t(qzscenemodel_recording::kSnapshotCount));
    EXPECT_EQ(recorder.FindSnapshot(0.0), 0); // nothing filled yet: the oldest slot, never filled
    // A negative time marks a slot that has not been filled. Code that jumps to a snapshot must
    // look at it, because FindSnapshot returns an index even when there is nothing to go back to.
    EXPECT_LT(recorder.snapshots[0]->time, 0.0);
    int taken = 0;
    for (int frame = 0; frame <= 600; ++frame) // 10 s at 60 Hz
    {
        const double now = frame / 60.0;
        component.value = now;
        taken += recorder.UpdateSnapshots(now, components) ? 1 : 0;
    }
    // A range, because snapshots can fall only on frames and 0.2 s is 12 frames at 60 Hz. Gaps of
    // 13 frames, for example, would give 47 in this run: frames 0, 13 and so on up to 598.
    EXPECT_GE(taken, 40);
    EXPECT_LE(taken, 50);
    const int32_t slot = recorder.FindSnapshot(5.0);
    ASSERT_GE(slot, 0);
    // The snapshot chosen lies at or after the time asked for, by no more than about one interval.
    EXPECT_GE(recorder.snapshots[slot]->time, 5.0);
    EXPECT_LT(recorder.snapshots[slot]->time, 5.3);
    // Beyond the filled ones: the oldest filled snapshot.
    EXPECT_EQ(recorder.snapshots[recorder.FindSnapshot(-100.0)]->time, 0.0);
}

TEST(qzscenemodel_recording, SaveThenLoadGivesAnEqualRecordThroughATemporaryFile)
{
    qztest_tempfolder folder("qzrec");
    const qzstring path = RecordingText(folder.File("flight.trf"));
    const model_recording_info info = SampleInfo();
    {
        // The capture lives in its own block, so it covers this first save alone.
        qztest_logcapture log;
        ASSERT_TRUE(qzscenemodel_recording::Save(info, path));
        EXPECT_TRUE(log.Contains("saving recording")) << log.GetText();
    }
    model_recording_info loaded;
    ASSERT_TRUE(qzscenemodel_recording::Load(path, loaded));
    ExpectEqual(loaded, info);
    // Saved again over itself: one file, no temporary left behind.
    ASSERT_TRUE(qzscenemodel_recording::Save(info, path));
    // Counting every entry in the folder, whatever its name, is what would reveal a leftover
    // temporary.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
    {
        ++files;
        EXPECT_EQ(entry.path().filename().string(), "flight.trf");
    }
    EXPECT_EQ(files, 1);
    // A failed save keeps nothing half written.
    EXPECT_FALSE(qzscenemodel_recording::Save(info, RecordingText(folder.File("missing/flight.trf"))));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

TEST(qzscenemodel_recording, AFileWrittenByHandLoads)
{
    qztest_tempfolder folder("qzrec");
    // One time record (id 0x40014, 16 bytes: 2.0 and 2.0) as the property file's byte list.
    const std::string text =
        "<[file][][]\n"
        "    <[model_recording_info][][]\n"
        "        <[string8][model_base][trainer]>\n"
        "        <[string8][model][trainer]>\n"
        "        <[string8][description][by hand]>\n"
        "        <[string8][cdate][20240101-000000]>\n"
        "        <[float64][record_time_begin][2]>\n"
        "        <[float64][record_time_end][2]>\n"
        "        <[list_uint8][record_data][20 0 4 0 16 0 0 0 0 0 0 0 0 0 0 64 0 0 0 0 0 0 0 64 ]>\n"
        "    >\n"
        ">\n";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Load opens it.
    std::ofstream(folder.File("hand.trf")) << text;
    model_recording_info info;
    ASSERT_TRUE(qzscenemodel_recording::Load(RecordingText(folder.File("hand.trf")), info));
    EXPECT_EQ(NarrowRecordingText(info.description), "by hand");
    EXPECT_EQ(info.record_time_begin, 2.0);
    // The text has no size_scaling, so the field keeps its default of 1.
    EXPECT_EQ(info.size_scaling, 1.0);
    // Eight header bytes and 16 of payload.
    ASSERT_EQ(info.record_data.GetCount(), 24u);
    qzscenemodel_recording recorder;
    ASSERT_TRUE(recorder.SetRecordData(info.record_data));
    // SetRecordData takes just the bytes, so the start time is set separately; with it, playback
    // time 0 is scene time 2.0, the time of the single record.
    recorder.start_time = info.record_time_begin;
    bool applied = false;
    const delivered d = Play(recorder, 0.0, &applied);
    EXPECT_TRUE(applied);
    EXPECT_EQ(d.ids.size(), 1u);
}

TEST(qzscenemodel_recording, DamagedRecordingsAreRefusedWithALogLine)
{
    struct damage
    {
        const char* name;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*apply)(model_recording_info&);
    };

    const damage cases[] = {
        {"truncated data", [](model_recording_info& i) { i.record_data.Resize(i.record_data.GetCount() - 5); }},
        {"record past the end",
         [](model_recording_info& i)
         {
             // Offset 4 is the size word of the first record, after the four id bytes; 4096 is
             // more than the whole sample holds.
             const uint32_t size = 4096;
             std::memcpy(i.record_data.data + 4, &size, 4);
         }},
        {"negative size",
         [](model_recording_info& i)
         {
             const int32_t size = -16;
             std::memcpy(i.record_data.data + 4, &size, 4);
         }},
        {"time not finite",
         [](model_recording_info& i)
         {
             // Offset 8 is the first payload byte, so this overwrites the first time value of the
             // time record.
             const double bad = std::numeric_limits<double>::infinity();
             std::memcpy(i.record_data.data + 8, &bad, 8);
         }},
        {"begin not finite",
         [](model_recording_info& i) { i.record_time_begin = std::numeric_limits<double>::quiet_NaN(); }},
        {"model not a plain name", [](model_recording_info& i) { i.model = RecordingText("../../etc"); }},
        {"base not a plain name", [](model_recording_info& i) { i.model_base = RecordingText("a/b"); }},
        {"paint not a plain name", [](model_recording_info& i) { i.paint_scheme = RecordingText("/abs"); }},
        {"no model at all",
         [](model_recording_info& i)
         {
             // Both names have to go: with model alone empty, the recording counts as the default
             // configuration and plays.
             i.model = qzstring();
             i.model_base = qzstring();
         }},
        {"no time record first",
         [](model_recording_info& i)
         {
             // Only the id changes. The size still fits, so the records can be walked and the
             // refusal rests on the kind of the first one.
             const uint32_t header = qzmessagepump::MakeID(kRecordedModel, 5);
             std::memcpy(i.record_data.data, &header, 4);
         }},
    };
    qztest_tempfolder folder("qzrec");
    for (const damage& c : cases)
    {
        SCOPED_TRACE(c.name);
        model_recording_info info = SampleInfo();
        c.apply(info);
        const qzstring path = RecordingText(folder.File("bad.trf"));
        // Save writes the damaged values without objecting; the checks under test belong to Load.
        ASSERT_TRUE(qzscenemodel_recording::Save(info, path));
        // Created after the save, so the line found below comes from Load.
        qztest_logcapture log;
        model_recording_info loaded;
        EXPECT_FALSE(qzscenemodel_recording::Load(path, loaded));
        EXPECT_TRUE(log.Contains("refused")) << log.GetText();
    }
    // A file that is not a recording at all.
    std::ofstream(folder.File("junk.trf")) << "\x01\x02garbage[[[";
    model_recording_info loaded;
    // Two outcomes are accepted: Load fails, or it succeeds but yields no record data.
    EXPECT_FALSE(qzscenemodel_recording::Load(RecordingText(folder.File("junk.trf")), loaded) &&
                 !loaded.record_data.IsEmpty());
}

// A flight with the aircraft's default configuration records an empty configuration name: it plays.
TEST(qzscenemodel_recording, AnEmptyConfigurationIsTheAircraftsDefaultOne)
{
    model_recording_info info = SampleInfo();
    info.model = qzstring();
    qzstring why;
    EXPECT_TRUE(qzscenemodel_recording::IsPlayable(info, why)) << qztest_Narrow(why);
}

TEST(qzscenemodel_recording, DataAboveTheCapacityIsRefused)
{
    qzlist<uint8_t> data;
    // One byte over the limit, the smallest size that must be refused.
    data.Resize(uint64_t(qzscenemodel_recording::kCapacity) + 1);
    qzscenemodel_recording recorder;
    qztest_logcapture log;
    EXPECT_FALSE(recorder.SetRecordData(data));
    EXPECT_TRUE(log.Contains("refused")) << log.GetText();
    // A refusal leaves the recorder empty, with no part of the data taken over.
    EXPECT_EQ(recorder.recording.GetLength(), 0u);
    model_recording_info info = SampleInfo();
    // The bytes are moved, not copied, as the list is large; data must not be read after this.
    info.record_data = std::move(data);
    qzstring why;
    EXPECT_FALSE(qzscenemodel_recording::IsPlayable(info, why));
}

TEST(qzscenemodel_recording, ListFolderSortsByDateAndLeavesDamagedFilesOut)
{
    qztest_tempfolder folder("qzrec");
    model_recording_info newer = SampleInfo();
    // This form of date sorts as text in order of time. The newer flight goes into a.trf and the
    // older into b.trf, so sorting by file name would give the opposite order.
    newer.cdate = RecordingText("20240101-000000");
    newer.description = RecordingText("new year");
    model_recording_info older = SampleInfo();
    older.cdate = RecordingText("20231231-235959");
    older.description = RecordingText("old year");
    model_recording_info damaged = SampleInfo();
    // Three bytes are fewer than one record header.
    damaged.record_data.Resize(3);
    ASSERT_TRUE(qzscenemodel_recording::Save(newer, RecordingText(folder.File("a.trf"))));
    ASSERT_TRUE(qzscenemodel_recording::Save(older, RecordingText(folder.File("b.trf"))));
    ASSERT_TRUE(qzscenemodel_recording::Save(damaged, RecordingText(folder.File("c.trf"))));
    ASSERT_TRUE(qzscenemodel_recording::Save(older, RecordingText(folder.File("d.txt"))));
    const qzlist<model_recording_info> list =
        qzscenemodel_recording::ListFolder(RecordingText(folder.GetPath().string() + "/"), RecordingText(".trf"));
    // Of four files saved, c.trf drops out as damaged and d.txt by its extension, although its
    // content is good.
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(NarrowRecordingText(list[0].description), "old year");
    EXPECT_EQ(NarrowRecordingText(list[0].file_name), "b.trf");
    EXPECT_EQ(NarrowRecordingText(list[1].file_name), "a.trf");
}
