#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A scenery's texts in one language, an element of scenery_info::descriptions_ml. Filled by the scenery
// reader, read by the picker; no lock.
class description
{
public:
    // Files list region before country, although the record stores country first.
    QZ_DECLARE_TYPE(description, void, "description");

    qzstring language; // "en", "de", ...
    qzstring name;
    qzstring country;
    qzstring region;
    qzstring text; // registered as "description" (a member cannot share its class's name)
};
