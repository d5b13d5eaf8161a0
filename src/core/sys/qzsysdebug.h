#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug_parameters.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class qzstring;

// One of the 256 line slots in which a log call formats its message without any lock.
struct qzsysdebug_slot
{
    qzsysdebug_slot() { text.Reserve(256); }

    std::atomic<uint8_t> busy = 0; // 0 free, 1 claimed by a caller
    qzstring_u8 text;              // the expanded message, error prefix included
    uint64_t line_length = 0;      // characters in line, terminating zero included
    char line[1024] = {};          // the text as added to the buffer (prefixes included), zero-terminated
    uint64_t message_start = 0;    // where the message begins in the text buffer
    uint64_t message_length = 0;   // characters the message added to the buffer; line holds at most 1023
    qzstring_u8 module;            // the module name, copied for the asynchronous writer
};

// The program log: every subsystem reports through Debug with an error flag, its module name, a
// printf-style format and typed arguments. Lines get the seconds since start and the module as a
// prefix, land in a 64 KiB text buffer and are appended to the log file. Any thread, any time;
// it never fails and never reports its own failures.
class qzsysdebug
{
public:
    static void Debug(bool error, const qzstring_view& module, const qzstring_view& format,
                      qzsysdebug_parameters&& parameters);

    // The one-line form: qzsysdebug::Debug(false, "qzrandom", "(qzrandom=%u) ", seed).
    template <typename... Args>
    static void Debug(bool error, const qzstring_view& module, const qzstring_view& format, const Args&... args)
    {
        Debug(error, module, format, qzsysdebug_parameters::Make(args...));
    }
};

// Set-up: truncates the log file, replaces the asynchronous writer ("thread_debug_write") when
// asked for one, reserves the text buffer and sets the console echo.
void qzsyslog_Init(bool echo, bool asynchronous);

// Returns once the asynchronous writer, when there is one, has written every line posted so far.
void qzsysdebug_Flush();

// Whether a line's prefix carries a dash and the module name after the time (on unless switched off; the
// console server shows bare times).
void qzsysdebug_SetModuleNames(bool on);
bool qzsysdebug_GetModuleNames();

// The log file ("qz.log" in the working directory until the user folder is set up).
void qzsysdebug_SetLogFileName(const qzstring& name);
qzstring qzsysdebug_GetLogFileName();

// Refreshes and returns the newest n lines of the text buffer, oldest first, without "\n". Only
// the render thread's overlay calls it; the table is resized outside the log mutex.
const qzlist<qzstring_u8>& qzsysdebug_GetLastLines(uint32_t n);

// The steps of Debug, also usable alone. Those that touch the buffer or the file expect the
// caller to hold the log mutex.
std::mutex& qzsysdebug_GetMutex();
qzstring_u8& qzsysdebug_GetBuffer();
// How often the text buffer has been emptied for being full, so that a reader holding an offset into
// it can tell the offset went stale.
uint64_t qzsysdebug_GetBufferRestarts();
void qzsysdebug_Expand(qzstring_u8& text, const qzstring_view& format, const qzsysdebug_parameters& parameters);
void qzsysdebug_FormatInteger(qzstring_u8& text, const char* directive, uint32_t directiveLength, int64_t value);
void qzsysdebug_FormatUnsigned(qzstring_u8& text, const char* directive, uint32_t directiveLength, uint64_t value);
void qzsysdebug_FormatFloat(qzstring_u8& text, const char* directive, uint32_t directiveLength, double value);
void qzsysdebug_AppendToBuffer(qzsysdebug_slot& slot, double seconds, const qzstring_view& module);
void qzsysdebug_WriteLine(qzsysdebug_slot& slot);
