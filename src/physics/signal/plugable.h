#pragma once
#include "core/types/qztype.h"

// The value type of the receiver's channel outputs: one float64 that inputs read in place. Its record has
// no bases and no members; created values start at 0. A plain value; any thread that owns it.
class plugable
{
public:
    QZ_DECLARE_TYPE(plugable, void, "plugable");

    static qztype& GetType() { return qztype::Get<plugable>(); }

    double value = 0.0;
};
