/*
 * Passes the loader's formats and texts on to qzsysdebug::Debug under one module name. The
 * functions differ in the texts they take and in the error flag, which only
 * qzmodelmanager_LogError sets. They add no line break, so a format must bring its own.
 */
#include "physics/model/qzmodelmanager_log.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"

namespace
{
constexpr qzstring_view kManagerLogModule = "qzmodelmanager";
} // namespace

void qzmodelmanager_LogText(const qzstring_view& format, const qzstring& text)
{
    qzsysdebug::Debug(false, kManagerLogModule, format, text);
}

void qzmodelmanager_LogTwoTexts(const qzstring_view& format, const qzstring& first, const qzstring& second)
{
    qzsysdebug::Debug(false, kManagerLogModule, format, first, second);
}

void qzmodelmanager_LogViewAndText(const qzstring_view& format, const qzstring_view& view, const qzstring& text)
{
    qzsysdebug::Debug(false, kManagerLogModule, format, view, text);
}

void qzmodelmanager_LogError(const qzstring_view& format, const qzstring& text)
{
    qzsysdebug::Debug(true, kManagerLogModule, format, text);
}
