/*
 * Passes toolkit messages to the debug log under one module name.
 */
#include "gui/base/qzgui_log.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"

void qzgui_Log(const qzstring_view& format, const qzstring& text)
{
    qzsysdebug::Debug(false, "qzguibase", format, text);
}
