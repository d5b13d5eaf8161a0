#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "gui/dialogs/qztip_description_localized.h"

// One tip of a help file: the help id that selects its page, an optional picture and its texts in several
// languages. A record of the help files; lives only while a file is read or written.
class qztip
{
public:
    QZ_DECLARE_TYPE(qztip, void, "qztip");

    // Three empty texts and no descriptions; the caller owns it.
    static qztip* Create();

    qzstring help_id;
    qzstring help_sub_id;                                  // read and written, used by nothing
    qzstring picture;                                      // image file name without folder and ".bmp"; empty for none
    qzlist<qztip_description_localized, 4> tips_localized; // grows by capacity × 3/2 + 4
};
