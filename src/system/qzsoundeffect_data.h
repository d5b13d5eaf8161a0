#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

#include <cstdint>

class qzstring_path;

// The record of a sound-effect file (.tsb): sample format, rate and the raw sample bytes. Filled by the sound
// system while it loads a sound and dropped once the engine holds the samples; one loading thread.
class qzsoundeffect_data
{
public:
    QZ_DECLARE_TYPE(qzsoundeffect_data, void, "qzsoundeffect_data");

    static qzsoundeffect_data* Create() { return qzmemory_Create<qzsoundeffect_data>(); }

    // False with "(sound file '%s' not found)" when the file cannot be opened; else the property loader's answer.
    static bool LoadFile(const qzstring_path& path, qzsoundeffect_data& record);

    qzstring_u8 format;     // "mono8", "mono16", "stereo8" or "stereo16"
    float frequency = 0.0f; // Hz
    qzlist<uint8_t> data;   // unsigned 8-bit or signed 16-bit little-endian samples
};
