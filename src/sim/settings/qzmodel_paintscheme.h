#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A paint scheme's description file (<scheme>/<scheme>.tps in an aircraft folder): its display name.
class qzmodel_paintscheme
{
public:
    QZ_DECLARE_TYPE(qzmodel_paintscheme, void, "qzmodel_paintscheme");

    static qztype& GetType() { return qztype::Get<qzmodel_paintscheme>(); }

    qzstring name;
};
