#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
#include "core/qztype.h"
#include "xgl/qzxglscene_info_entry.h"

// The summary of a mesh file, root record of its own property files: the file's name and each geometry's bounds.
// Only read and written through the property files; one thread at a time.
class qzxglscene_info
{
public:
    QZ_DECLARE_TYPE(qzxglscene_info, void, "qzxglscene_info");

    qzstring filename;
    qzlist<qzxglscene_info_entry> geometries;
};
