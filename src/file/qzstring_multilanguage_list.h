#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "file/qzstring_multilanguage.h"

// The content of a language file: its translation records in file order, in the one member named like
// the type. The list grows by capacity × 3/2 + 4 records. Made, loaded and freed by the language loader.
class qzstring_multilanguage_list
{
public:
    QZ_DECLARE_TYPE(qzstring_multilanguage_list, void, "qzstring_multilanguage_list");

    using list_type = qzlist<qzstring_multilanguage, 4>;

    list_type m_Records; // "qzstring_multilanguage_list"
};
