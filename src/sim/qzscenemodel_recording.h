#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "physics/model/qzmessagepump.h"
#include "sim/model_recording_info.h"

#include <cstdint>

class qzscenemodel;
class qzuniverse;
class qzuniverse_state;

// A pilot's recorder: the recorded messages of its aircraft (every sampled frame opened by the frame's time
// record), the frames a playback blends, and the ring of state snapshots that jumping back in time restores.
// Owned by the pilot, lives as long as it. Render thread only.
class qzscenemodel_recording
{
public:
    static constexpr uint32_t kCapacity = 100000000; // bytes a recording may hold
    static constexpr int32_t kSnapshotCount = 500;   // 0.2 s apart: about 100 s
    static constexpr double kSnapshotInterval = 0.2; // s
    static constexpr double kSampleInterval = 0.1;   // s between two recorded frames

    // A record of a recorded frame handed to the playback model: id ((model + 1) << 16 | kind), payload,
    // payload bytes + 8.
    using deliver_function = qzfunction<void(uint32_t id, const uint8_t* payload, int32_t recordLength)>;

    qzscenemodel_recording();
    ~qzscenemodel_recording();
    qzscenemodel_recording(const qzscenemodel_recording&) = delete;
    qzscenemodel_recording& operator=(const qzscenemodel_recording&) = delete;

    // Writes the record in the text form through a temporary file and logs what was saved.
    static bool Save(const model_recording_info& info, const qzstring& path);
    // Reads the record; false, with a log line, when the file cannot be read or its content cannot be played
    // back safely (see IsPlayable).
    static bool Load(const qzstring& path, model_recording_info& info);
    // Whether a loaded record is safe to play: finite times, plain model names, data within kCapacity that
    // walks to its end in whole records, each time record whole with finite times. why names the first fault.
    static bool IsPlayable(const model_recording_info& info, qzstring& why);
    // The files "*" + extension of the folder whose records load, each with its file name, sorted by cdate.
    static qzlist<model_recording_info> ListFolder(const qzstring& folder, const qzstring& extension);

    // Empties the ring and fills it with kSnapshotCount snapshots sized for the components.
    void CreateSnapshots(const qzlist<qzuniverse*>& components);
    // The frame step's fill: when the newest snapshot is more than kSnapshotInterval older than now, the slot at
    // the index captures the components at now and the index advances. True when one was taken.
    bool UpdateSnapshots(double now, const qzlist<qzuniverse*>& components);
    // The slot jumping back to target restores: the oldest filled snapshot not before target, walking back from
    // the newest; -1 without snapshots. The slot's time is negative when it was never filled.
    int32_t FindSnapshot(double target) const;

    // Appends the frame's records of the model (bits 16-23 equal modelId + 1), in order; the walk ends at a record
    // that is not whole or has no payload. last_sample_time becomes time. True when the recording was full.
    bool RecordFrame(double time, int32_t modelId, const qzmessagepump& frame);
    // Plays the recording at t (s from its start) onto the model: the sampled frame at or after t, blended with
    // the one before. False at the end of the recording.
    bool ApplyAtTime(double t, qzscenemodel& model);
    bool ApplyAtTime(double t, int32_t modelId, const deliver_function& deliver);
    // The recording becomes a copy of data (refused above kCapacity); the search starts again.
    bool SetRecordData(const qzlist<uint8_t>& data);
    void ClearRecording();

    int32_t snapshot_index = 0;          // next slot to overwrite
    qzlist<qzuniverse_state*> snapshots; // owned
    qzmessagepump recording{kCapacity};  // grows as needed up to kCapacity
    bool recording_started = false;
    double start_time = 0.0;          // s, first sample
    double end_time = 0.0;            // s, last sample
    double last_sample_time = 0.0;    // s
    int32_t read_offset = 0;          // byte offset where the last search ended
    double last_playback_time = -1.0; // s
    qzmessagepump current_frame;
    qzmessagepump previous_frame;
    double size_scaling = 1.0;

private:
    void ClearSnapshots();
    // The records from offset up to the next time record (or the end) into frame.
    void CopyFrame(uint64_t offset, qzmessagepump& frame) const;
};
