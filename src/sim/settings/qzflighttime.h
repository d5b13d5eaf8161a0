#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// Accumulated flight time of one aircraft or scenery, an entry of qzflighttimes.
class qzflighttime
{
public:
    QZ_DECLARE_TYPE(qzflighttime, void, "qzflighttime");

    static qztype& GetType() { return qztype::Get<qzflighttime>(); }

    qzstring name;
    double flight_time = 0.0; // s
};
