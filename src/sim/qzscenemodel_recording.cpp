/*
 * Stores a flight as a run of message records, plays it back, and keeps a ring of past states
 * beside it. RecordFrame copies one model's records out of each frame; Load lets a file through
 * only when IsPlayable accepts it, and SetRecordData makes such bytes the recording. ApplyAtTime
 * then finds the frames around a time, blends them and delivers the result. That search needs each
 * frame to begin with a time record and start_time to be set by the caller. The ring is separate
 * and gives nothing until CreateSnapshots has filled it.
 */
#include "sim/qzscenemodel_recording.h"

#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "physics/model/qzmessagepump_interpolate.h"
#include "physics/model/qzuniverse_state.h"
#include "scene/models/qzscenemodel.h"
#include "sim/model_recording_info.h"
#include "sim/qzsim_loadmodel.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kFramePumpLimit = qzmessagepump::kDefaultLimit;

// The low 16 bits are the kind; bits 16 to 23 hold the model id plus one. Header 0x00030012 is
// kind 0x12 of model id 2.
uint32_t KindOf(uint32_t header)
{
    return header & 0xFFFFu;
}

// The record at offset when it is whole and carries a payload: the walk of recordings stops at anything else.
// An empty message (a crash notice carries no payload) is whole: the walk goes on past it, or one model's crash
// would cut every later model's messages out of the frame.
bool ReadRecordedRecord(const uint8_t* data, uint64_t length, uint64_t offset, qzmessagepump_record& record)
{
    return qzmessagepump::ReadRecord(data, length, offset, record);
}

// The scene time of a time record; false when its payload is too short or the time is not finite.
bool ReadSceneTime(const uint8_t* data, const qzmessagepump_record& record, double& time)
{
    // The payload starts with two doubles, hence the 16 bytes. The second is read only to refuse a
    // record where it is not finite.
    if (KindOf(record.header) != qzmessagepump::kTimeRecordNumber || record.size < 16)
    {
        return false;
    }
    std::memcpy(&time, data + record.GetPayloadOffset(), sizeof(time));
    double wall = 0.0;
    std::memcpy(&wall, data + record.GetPayloadOffset() + 8, sizeof(wall));
    return std::isfinite(time) && std::isfinite(wall);
}
} // namespace

qzscenemodel_recording::qzscenemodel_recording()
    : current_frame(kFramePumpLimit)
    , previous_frame(kFramePumpLimit)
{
}

qzscenemodel_recording::~qzscenemodel_recording()
{
    ClearSnapshots();
}

bool qzscenemodel_recording::Save(const model_recording_info& info, const qzstring& path)
{
    qzsysdebug::Debug(false, "qzscenemodel_recording",
                      "saving recording '%s':  model='%s'  scenery='%s'  tb=%.2f  te=%.2f\n", path, info.model_base,
                      info.scenery, info.record_time_begin, info.record_time_end);
    qz2file file;
    return file.SaveFile(qzstring_path::ConstructFromString(path),
                         {&model_recording_info::GetType(), const_cast<model_recording_info*>(&info)});
}

bool qzscenemodel_recording::Load(const qzstring& path, model_recording_info& info)
{
    qz2file file;
    if (!file.LoadFile(qzstring_path::ConstructFromString(path), {&model_recording_info::GetType(), &info}))
    {
        return false;
    }
    // info is filled before it is checked, so after a refusal it holds the rejected content.
    qzstring why;
    if (!IsPlayable(info, why))
    {
        qzsysdebug::Debug(true, "qzscenemodel_recording", "recording '%s' refused: %s\n", path, why);
        return false;
    }
    return true;
}

bool qzscenemodel_recording::IsPlayable(const model_recording_info& info, qzstring& why)
{
    if (!std::isfinite(info.record_time_begin) || !std::isfinite(info.record_time_end) ||
        !std::isfinite(info.size_scaling))
    {
        why = "times or scaling not finite";
        return false;
    }
    // An empty configuration is the aircraft's own default one, which a flight started without a chosen
    // configuration records.
    if (info.model.IsEmpty() && info.model_base.IsEmpty())
    {
        why = "no model named";
        return false;
    }
    if ((!info.model.IsEmpty() && !qzsim::IsPlainName(info.model)) ||
        (!info.model_base.IsEmpty() && !qzsim::IsPlainName(info.model_base)) ||
        (!info.paint_scheme.IsEmpty() && !qzsim::IsPlainName(info.paint_scheme)))
    {
        why = "model names are not plain names";
        return false;
    }
    const uint64_t length = info.record_data.GetCount();
    if (length > kCapacity)
    {
        why = "record data above the recording capacity";
        return false;
    }
    const uint8_t* data = info.record_data.data;
    qzmessagepump_record record;
    uint64_t offset = 0;
    // The walk leaves offset at the end of the last whole record. When that is 92 in data of 100
    // bytes, the test after the loop refuses the data; empty data passes, as both are 0.
    while (ReadRecordedRecord(data, length, offset, record))
    {
        double time = 0.0;
        if (KindOf(record.header) == qzmessagepump::kTimeRecordNumber && !ReadSceneTime(data, record, time))
        {
            why = "a damaged time record";
            return false;
        }
        // ApplyAtTime looks only for time records, so messages ahead of the first one would never
        // be played.
        if (offset == 0 && KindOf(record.header) != qzmessagepump::kTimeRecordNumber)
        {
            why = "record data does not begin with a time record";
            return false;
        }
        offset = record.GetNextOffset();
    }
    if (offset != length)
    {
        why = "record data truncated or damaged";
        return false;
    }
    return true;
}

qzlist<model_recording_info> qzscenemodel_recording::ListFolder(const qzstring& folder, const qzstring& extension)
{
    qzlist<model_recording_info> list;
    qzlist<qzstring_path> names;
    qzsysfile_ListFilesUtf16(names, folder, qzstring("*").Concat(extension));
    for (const qzstring_path& name : names)
    {
        model_recording_info info;
        // The two texts are joined as they are, so folder has to end with its separator.
        const qzstring path = folder.Concat(qzstring::ConstructFromUtf16(name.GetLength(), name.GetData()));
        if (!Load(path, info))
        {
            qzsysdebug::Debug(false, "qzscenemodel_recording", "recording '%s' left out of the list\n", path);
            continue;
        }
        info.file_name = qzstring::ConstructFromUtf16(name.GetLength(), name.GetData());
        if (list.GetCount() == list.GetCapacity())
        {
            list.Reserve(list.GetCapacity() * 3 / 2 + 4);
        }
        list.PushBack(std::move(info));
    }
    list.Sort([](const model_recording_info& a, const model_recording_info& b) { return a.cdate.Compare(b.cdate); });
    return list;
}

void qzscenemodel_recording::ClearSnapshots()
{
    for (qzuniverse_state* state : snapshots)
    {
        qzuniverse_state::Delete(state);
    }
    snapshots.Clear();
}

void qzscenemodel_recording::CreateSnapshots(const qzlist<qzuniverse*>& components)
{
    snapshot_index = 0;
    ClearSnapshots();
    snapshots.Reserve(kSnapshotCount);
    for (int32_t i = 0; i < kSnapshotCount; ++i)
    {
        qzuniverse_state* state = qzuniverse_state::Create(components);
        if (state == nullptr)
        {
            // A failed creation leaves a shorter ring, which is why the other methods wrap at the
            // list's count, not at kSnapshotCount.
            break;
        }
        snapshots.PushBack(state);
    }
}

bool qzscenemodel_recording::UpdateSnapshots(double now, const qzlist<qzuniverse*>& components)
{
    const int32_t count = int32_t(snapshots.GetCount());
    if (count == 0)
    {
        return false;
    }
    const int32_t newest = snapshot_index > 0 ? snapshot_index - 1 : count - 1;
    // With the newest at 10.0, a now of 10.1 takes nothing and 10.25 takes one. A now before the
    // newest gives a negative difference and takes nothing either.
    if (!(now - snapshots[newest]->time > kSnapshotInterval))
    {
        return false;
    }
    snapshots[snapshot_index]->Capture(now, components);
    snapshot_index = (snapshot_index + 1) % count;
    return true;
}

int32_t qzscenemodel_recording::FindSnapshot(double target) const
{
    const int32_t count = int32_t(snapshots.GetCount());
    if (count == 0)
    {
        return -1;
    }
    // Steps back from the newest slot and remembers the last one not before target. With 5 slots,
    // snapshot_index 2 and times 10.2 in slot 1, 10.0 in slot 0 and 9.8 in slot 4, a target of 9.9
    // passes slots 1 and 0, stops at 4 and returns 0.
    int32_t choice = snapshot_index;
    int32_t slot = snapshot_index;
    for (int32_t step = 0; step < count; ++step)
    {
        slot = slot > 0 ? slot - 1 : count - 1;
        const double time = snapshots[slot]->time;
        if (time < 0.0 || time < target)
        {
            break;
        }
        choice = slot;
    }
    return choice;
}

bool qzscenemodel_recording::RecordFrame(double time, int32_t modelId, const qzmessagepump& frame)
{
    last_sample_time = time;
    const uint32_t wanted = uint32_t(modelId + 1) & 0xFFu;
    const uint8_t* data = frame.GetData();
    const uint64_t length = frame.GetLength();
    qzmessagepump_record record;
    bool full = false;
    for (uint64_t offset = 0; ReadRecordedRecord(data, length, offset, record); offset = record.GetNextOffset())
    {
        if ((record.header >> 16 & 0xFFu) != wanted)
        {
            continue;
        }
        // The 8 bytes ahead of the payload are copied with it. After a failed append the walk goes
        // on, so a smaller later record may still fit.
        if (!recording.AppendPump(data + record.offset, 8 + uint64_t(record.size)))
        {
            full = true;
        }
    }
    return full;
}

void qzscenemodel_recording::CopyFrame(uint64_t offset, qzmessagepump& frame) const
{
    frame.Clear();
    const uint8_t* data = recording.GetData();
    const uint64_t length = recording.GetLength();
    qzmessagepump_record record;
    uint64_t end = offset;
    for (uint64_t at = offset; ReadRecordedRecord(data, length, at, record); at = record.GetNextOffset())
    {
        // The record at offset opens the frame and must not end the walk; only the next time
        // record does. With no whole record at offset, end stays there and 0 bytes are appended.
        if (at != offset && KindOf(record.header) == qzmessagepump::kTimeRecordNumber)
        {
            break;
        }
        end = record.GetNextOffset();
    }
    frame.Append(data + offset, end - offset);
}

bool qzscenemodel_recording::ApplyAtTime(double t, qzscenemodel& model)
{
    return ApplyAtTime(t, model.id,
                       [&model](uint32_t id, const uint8_t* payload, int32_t recordLength)
                       { model.ReceiveMessage(id, payload, recordLength); });
}

bool qzscenemodel_recording::ApplyAtTime(double t, int32_t modelId, const deliver_function& deliver)
{
    // A NaN kept in last_playback_time would make the test for a step back false on the next call.
    if (!std::isfinite(t))
    {
        return false;
    }
    // The search resumes at read_offset, which suits times moving forward; an earlier time may lie
    // in a frame already passed, so it starts over.
    if (t < last_playback_time || read_offset < 0)
    {
        read_offset = 0;
    }
    last_playback_time = t;
    const uint8_t* data = recording.GetData();
    const uint64_t length = recording.GetLength();
    qzmessagepump_record record;
    bool havePrevious = false;
    uint64_t previousOffset = 0;
    double previousTime = 0.0;
    for (uint64_t offset = uint64_t(read_offset); ReadRecordedRecord(data, length, offset, record);
         offset = record.GetNextOffset())
    {
        double sceneTime = 0.0;
        if (!ReadSceneTime(data, record, sceneTime))
        {
            continue;
        }
        const double g = sceneTime - start_time;
        if (!(t <= g))
        {
            havePrevious = true;
            previousOffset = offset;
            previousTime = g;
            continue;
        }
        CopyFrame(offset, current_frame);
        if (havePrevious)
        {
            CopyFrame(previousOffset, previous_frame);
            const double span = g - previousTime;
            // Two samples at one time (or out of order) have nothing to blend between: the found one stands.
            if (previous_frame.GetLength() > 0 && span > 0.0)
            {
                // The factor runs from 0 at the earlier frame to 1 at the found one. With samples
                // at 0.0, 0.1 and 0.2 and t 0.15, the loop passes the first two, stops at 0.2 and
                // blends with 0.05 / 0.1 = 0.5.
                qzmessagepump_Interpolate(current_frame, (t - previousTime) / span, previous_frame, span);
            }
        }
        // Only the kind is kept from the recorded header; the number comes from modelId, so a
        // model with another id can play the recording.
        const uint32_t prefix = uint32_t(modelId + 1) << 16;
        current_frame.ForEachRecord(
            [&](const qzmessagepump_record& r) {
                deliver(prefix | KindOf(r.header), current_frame.GetData() + r.GetPayloadOffset(), int32_t(r.size) + 8);
            });
        // Resumes at the earlier frame, not the found one, so that the next t in the same interval
        // still has a frame to blend from. Offsets up to kCapacity fit an int32_t.
        read_offset = int32_t(havePrevious ? previousOffset : offset);
        return true;
    }
    return false;
}

bool qzscenemodel_recording::SetRecordData(const qzlist<uint8_t>& data)
{
    // The size is checked before anything is cleared, so a refused call leaves the recording as it
    // was.
    if (data.GetCount() > kCapacity)
    {
        qzsysdebug::Debug(true, "qzscenemodel_recording", "recording of %llu bytes refused: above %u bytes\n",
                          static_cast<unsigned long long>(data.GetCount()), kCapacity);
        return false;
    }
    ClearRecording();
    recording.Append(data.data, data.GetCount());
    return true;
}

void qzscenemodel_recording::ClearRecording()
{
    recording.Clear();
    read_offset = 0;
    // Playback times count from 0, so after -1 the first search is not taken for a step back.
    // start_time and end_time keep their values.
    last_playback_time = -1.0;
}
