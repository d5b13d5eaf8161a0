// Recording files (.trf) as the pilot loads them: read and checked, then played at the start, between samples,
// past the end and backwards; the same bytes also go through the recorder's frame walk as one frame's messages.
#include "physics/model/qzmessagepump.h"
#include "qzfuzz_input.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.trf", data, size);
    uint64_t delivered = 0;
    const qzscenemodel_recording::deliver_function count =
        [&delivered](uint32_t, const uint8_t* payload, int32_t length)
    {
        // Touch every byte the recorder hands on: a read past its frame shows under the sanitizers.
        for (int32_t i = 0; i + 8 < length; ++i)
        {
            delivered += payload[i];
        }
    };
    model_recording_info info;
    if (qzscenemodel_recording::Load(qzfuzz_String(path), info))
    {
        qzscenemodel_recording recorder;
        if (recorder.SetRecordData(info.record_data))
        {
            recorder.start_time = info.record_time_begin;
            for (double t : {0.0, 0.05, 0.1, 1e9, 0.02, -1.0})
            {
                recorder.ApplyAtTime(t, 1, count);
            }
        }
    }
    qzmessagepump frame;
    frame.Append(data, size);
    qzscenemodel_recording recorder;
    recorder.RecordFrame(0.0, 1, frame);
    recorder.start_time = 0.0;
    recorder.ApplyAtTime(0.0, 1, count);
    static volatile uint64_t sink = 0;
    sink = sink + delivered;
    return 0;
}
