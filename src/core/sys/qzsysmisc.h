#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

class qzstring_path;

// Calls into the desktop and the user's settings: the web browser, the file browser, the preferred
// interface language and the documents folder. Programs are started with an argument vector, never
// through a shell. Logs under "qzsysmisc". Window and render threads.
namespace qzsysmisc
{
// Starts the desktop's handler (xdg-open) for an http:// or https:// address of at most 1023 bytes without
// blanks or control characters. True when the handler was started; any other address is refused.
bool OpenUrlInBrowser(qzstring_u8 address);

// Starts the desktop's handler (xdg-open) for an existing regular file, handed over as one argument: its full
// path with links resolved, so never an option or an address. True when the handler was started; a path that
// names no regular file is refused with a log line.
bool OpenFile(const qzstring_path& path);

// Asks the file manager to show the file selected; when that cannot be done, opens its folder instead.
// True when a file-browser window was requested.
bool ShowInExplorer(const qzstring_path& path);

// Two-letter code of the first language named by LANGUAGE, LC_ALL, LC_MESSAGES or LANG ("ja" as "jp");
// "en" when none names one.
qzstring_u8 GetPreferredUiLanguage();

// The user's documents folder with "/" separators and a trailing "/"; empty when it cannot be found, in
// which case the next call asks again. Found once, then the same text on every call.
qzstring GetUserFolder();
} // namespace qzsysmisc
