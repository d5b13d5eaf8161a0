#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "xgl/geometry/qzxglscene_info_entry.h"

// The summary of a mesh file, root record of its own property files: the file's name and each geometry's bounds.
// Only read and written through the property files; one thread at a time.
class qzxglscene_info
{
public:
    QZ_DECLARE_TYPE(qzxglscene_info, void, "qzxglscene_info");

    qzstring filename;
    qzlist<qzxglscene_info_entry> geometries;
};
