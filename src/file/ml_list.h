#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A second shape of translation table that exists only in the type registry: nothing reads or writes it,
// but files naming these types still find them.
class ml
{
public:
    QZ_DECLARE_TYPE(ml, void, "ml");

    qzstring m_Id; // "id"
    qzstring m_En; // "en"
    qzstring m_Tl; // "tl"
};

class ml_list
{
public:
    QZ_DECLARE_TYPE(ml_list, void, "ml_list");

    qzlist<ml> m_TlList; // "tl_list"
};
