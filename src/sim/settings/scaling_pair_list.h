#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "sim/settings/scaling_pair.h"

// The aircraft scaling table, the root record of aircraft_scaling.qzc. Render thread; no lock.
class scaling_pair_list
{
public:
    QZ_DECLARE_TYPE(scaling_pair_list, void, "scaling_pair_list");

    static qztype& GetType() { return qztype::Get<scaling_pair_list>(); }

    qzlist<scaling_pair, 4> list_; // grows by capacity × 3/2 + 4
    bool m_Loaded = false;         // not in the file: the file was looked for
};
