#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A text in one language. Registered so that property files can name it; nothing creates one otherwise yet.
class qzsettings_multi_language_string
{
public:
    QZ_DECLARE_TYPE(qzsettings_multi_language_string, void, "qzsettings_multi_language_string");

    static qzsettings_multi_language_string* Create() { return qzmemory_Create<qzsettings_multi_language_string>(); }

    qzstring language_identifier;
    qzstring text;
};
