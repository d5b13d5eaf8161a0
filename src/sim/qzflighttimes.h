#pragma once
#include "core/qzlist.h"
#include "core/qztype.h"
#include "sim/qzflighttime.h"

// Flight seconds per aircraft or per scenery name, kept in a file of their own. Render thread; no lock.
class qzflighttimes
{
public:
    QZ_DECLARE_TYPE(qzflighttimes, void, "qzflighttimes");

    static qztype& GetType() { return qztype::Get<qzflighttimes>(); }

    qzlist<qzflighttime, 4> flight_times;
};
