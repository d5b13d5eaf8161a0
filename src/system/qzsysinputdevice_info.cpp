/*
 * Builds the descriptors and the axis and button records that the device classes fill their lists
 * with. Each record is made complete with its name hash, while its reading keeps the default of
 * zero until a device's Update writes it.
 */
#include "system/qzsysinputdevice_info.h"

#include "core/strings/qzstringhash.h"

qzsysinputdevice_info* qzsysinputdevice_AppendInfo(qzsysinputdevice_infolist& list, int32_t kind, uint64_t id,
                                                   const qzstring_u8& name)
{
    qzsysinputdevice_info* info = list.EmplaceBack();
    info->kind = kind;
    info->id = id;
    info->name = name;
    return info;
}

qzsysinputdevice_axis qzsysinputdevice_MakeAxis(const char* name, const char* shortName, int32_t sourceId,
                                                int32_t flags)
{
    qzsysinputdevice_axis axis;
    axis.source_id = sourceId;
    axis.name = qzstring_u8::ConstructFromCString(name);
    // Hashes the stored name, so the name must be assigned first. Code that renames a record later
    // has to renew the hash as well.
    axis.name_hash = qzstringhash::FromBytes(axis.name.GetData(), axis.name.GetLength()).GetValue();
    axis.short_name = qzstring_u8::ConstructFromCString(shortName);
    axis.flags = flags;
    return axis;
}

qzsysinputdevice_button qzsysinputdevice_MakeButton(const char* name, const char* shortName, int32_t sourceId,
                                                    int32_t directionMarker)
{
    qzsysinputdevice_button button;
    button.direction_marker = directionMarker;
    button.source_id = sourceId;
    button.name = qzstring_u8::ConstructFromCString(name);
    button.name_hash = qzstringhash::FromBytes(button.name.GetData(), button.name.GetLength()).GetValue();
    button.short_name = qzstring_u8::ConstructFromCString(shortName);
    return button;
}
