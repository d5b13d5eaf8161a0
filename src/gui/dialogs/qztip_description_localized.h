#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// One language of a help-file tip: the page title and body in that language ('#' stands for a line break in the
// body). A record of the help files; lives only while a file is read or written.
class qztip_description_localized
{
public:
    QZ_DECLARE_TYPE(qztip_description_localized, void, "qztip_description_localized");

    qzstring language; // compared exactly (case counts) with the language asked for
    qzstring topic;
    qzstring text;
};
