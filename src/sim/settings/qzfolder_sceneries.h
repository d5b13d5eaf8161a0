#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// The root record of every scenery folder file (config/folder_*_scenery.qzc): a name, an icon and scenery
// names in folder order. Render thread.
class qzfolder_sceneries
{
public:
    QZ_DECLARE_TYPE(qzfolder_sceneries, void, "qzfolder_sceneries");

    static qztype& GetType() { return qztype::Get<qzfolder_sceneries>(); }

    qzstring folder;
    qzstring icon;
    qzlist<qzstring> sceneries;
};
