/*
 * Forwards a format and its one text argument to the debug output under "qzguibase".
 */
#include "gui/qzgui_log.h"

#include "core/qzstring.h"
#include "core/qzsysdebug.h"

void qzgui_Log(const qzstring_view& format, const qzstring& text)
{
    qzsysdebug::Debug(false, "qzguibase", format, text);
}
