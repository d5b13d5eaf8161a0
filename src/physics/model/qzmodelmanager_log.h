#pragma once

class qzstring;
class qzstring_view;

// The model loader's log calls: one line under the module "qzmodelmanager" with the caller's format and
// texts. Kept out of line so that the many log sites of loading stay small. Any thread.
void qzmodelmanager_LogText(const qzstring_view& format, const qzstring& text);
void qzmodelmanager_LogTwoTexts(const qzstring_view& format, const qzstring& first, const qzstring& second);
void qzmodelmanager_LogViewAndText(const qzstring_view& format, const qzstring_view& view, const qzstring& text);
// An error line (error flag set).
void qzmodelmanager_LogError(const qzstring_view& format, const qzstring& text);
