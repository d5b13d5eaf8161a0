#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "sim/settings/qzflighttime.h"

// Flight seconds per aircraft or per scenery name, kept in a file of their own. Render thread; no lock.
class qzflighttimes
{
public:
    QZ_DECLARE_TYPE(qzflighttimes, void, "qzflighttimes");

    static qztype& GetType() { return qztype::Get<qzflighttimes>(); }

    // Adds seconds to the entry named like name with "A" to "Z" lowered, appending one when none matches.
    // Entries are compared as stored, so one read from a file with capitals is never matched.
    void AddTime(const qzstring& name, double seconds);

    qzlist<qzflighttime, 4> flight_times;
};
