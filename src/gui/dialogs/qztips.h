#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "gui/dialogs/qztip.h"

// The root record of a help file (".qzh"): its tips in file order. Read by the help window, written by the help
// generator; lives only while a file is read or written.
class qztips
{
public:
    QZ_DECLARE_TYPE(qztips, void, "qztips");

    static qztype& GetType() { return qztype::Get<qztips>(); }

    qzlist<qztip, 4> tips; // grows by capacity × 3/2 + 4
};
