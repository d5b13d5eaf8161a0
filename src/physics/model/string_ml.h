#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// One text in one language ("en", "de", ...): an entry of a model's descriptions. A plain record owned by
// its modelinformation.
class string_ml
{
public:
    QZ_DECLARE_TYPE(string_ml, void, "string_ml");

    qzstring m_Language; // a language code such as "en"
    qzstring m_Text;
};
