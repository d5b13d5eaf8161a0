#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// One record of a language file: the entry it translates (source file, "context:key", English text) and
// the translation. Line feeds in both texts are written as a backslash and a lower-case n. Filled by the
// property reader; owned by its qzstring_multilanguage_list.
class qzstring_multilanguage
{
public:
    QZ_DECLARE_TYPE(qzstring_multilanguage, void, "qzstring_multilanguage");

    qzstring m_File;     // "file": the entry's source file name, extension included
    qzstring m_Class;    // "class": context, ":" and key
    qzstring m_Original; // "original": the English text, escaped
    qzstring m_Translat; // "translat": the translation, escaped; empty when not translated
};
