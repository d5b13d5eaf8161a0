#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

#include <cstdint>

// The record of one recording file (.trf, text form, in the user's recordings folder): the aircraft and
// scenery it was flown with, when it was saved, and the recorded messages. file_name is filled by the folder
// listing and is not a key of the file.
class model_recording_info
{
public:
    QZ_DECLARE_TYPE(model_recording_info, void, "model_recording_info");

    static qztype& GetType() { return qztype::Get<model_recording_info>(); }

    model_recording_info() = default;
    ~model_recording_info() = default;
    model_recording_info(const model_recording_info&) = default;
    model_recording_info& operator=(const model_recording_info&) = default;

    qzstring file_name;
    qzstring model_base; // the aircraft's folder name
    qzstring model;      // its configuration name
    qzstring paint_scheme;
    qzstring display_name;
    double size_scaling = 1.0;
    qzstring scenery;
    qzstring scenery_display_name;
    qzstring description;
    qzstring date;                  // local time of saving, "%d.%m.%Y, %H:%M"
    qzstring cdate;                 // local time of saving, "%Y%m%d-%H%M%S": the list's sort key
    double record_time_begin = 0.0; // s of simulation time, first sample
    double record_time_end = 0.0;   // s, last sample
    qzlist<uint8_t> record_data;    // message-pump records, every sampled frame opened by its time record
};
