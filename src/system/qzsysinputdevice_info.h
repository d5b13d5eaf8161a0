#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "system/qzsysinputdevice_axis.h"
#include "system/qzsysinputdevice_button.h"

#include <cstdint>

// The descriptor of one input device: who it is and its current readings. The controllers keep copies
// (copying copies every record, hashes carried over) and refresh them through qzsysinputdevice::UpdateDevice.
struct qzsysinputdevice_info
{
    // Kinds of device.
    static constexpr int32_t kUsbRadio = 0;
    static constexpr int32_t kUsbGameController = 1;
    static constexpr int32_t kJoystick = 2;
    static constexpr int32_t kGamepad = 3;

    int32_t kind = 0;
    uint64_t id = 0;
    qzstring_u8 name;
    qzlist<qzsysinputdevice_axis> axes;
    qzlist<qzsysinputdevice_button> buttons;
};

using qzsysinputdevice_infolist = qzlist<qzsysinputdevice_info, 4>;

// Appends a descriptor of kind, id and name with empty lists; returns it.
qzsysinputdevice_info* qzsysinputdevice_AppendInfo(qzsysinputdevice_infolist& list, int32_t kind, uint64_t id,
                                                   const qzstring_u8& name);
// The records made with their name hashes.
qzsysinputdevice_axis qzsysinputdevice_MakeAxis(const char* name, const char* shortName, int32_t sourceId,
                                                int32_t flags = 0);
qzsysinputdevice_button qzsysinputdevice_MakeButton(const char* name, const char* shortName, int32_t sourceId,
                                                    int32_t directionMarker);
