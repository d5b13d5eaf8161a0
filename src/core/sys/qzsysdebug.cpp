/*
 * Expands printf-like log messages, puts a time and module prefix on each line, and keeps the text
 * in a memory buffer as well as a file. Debug claims a slot, expands the arguments into it on the
 * calling thread, then writes at once or posts the write to a writer thread. Both ways end in
 * WriteAndRelease, which appends to the buffer, writes the file and frees the slot under the log
 * mutex. A second mutex covers the writer pointer; the posted jobs do not need it, so the writer
 * can drain while it is held.
 */
#include "core/sys/qzsysdebug.h"

#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/threads/qzsysthread_with_job_queue_impl.h"
#include "core/threads/qzsystimer.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
constexpr uint32_t kSlotCount = 256;
// A threshold, not a ceiling: the buffer is emptied before the message that finds it longer than
// this, so one message may carry it past the mark.
constexpr uint64_t kBufferSize = 65536;
constexpr uint64_t kPrefixWidth = 38;
// Counts the "%" but not the closing letter. With six more characters, a conversion such as "lld"
// and the final zero, a format takes at most 11 of its 16 bytes.
constexpr uint32_t kMaxSpecLength = 7;
constexpr uint64_t kMaxFileNameUnits = 1023;

struct log_state
{
    // Owned through their busy flag rather than the mutex, from ClaimSlot until WriteAndRelease.
    qzsysdebug_slot slots[kSlotCount];
    std::mutex mutex; // guards buffer, file name, echo, last lines
    qzstring_u8 buffer;
    uint64_t bufferRestarts = 0; // times the full buffer was emptied
    qzstring fileName = "qz.log";
    // A UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair four for its two units,
    // so 1023 units and the zero fit.
    char fileNameUtf8[kMaxFileNameUnits * 3 + 1] = "qz.log";
    bool echo = false;
    std::atomic<bool> moduleNames = true; // read by every line, set once at a program's start
    qzlist<qzstring_u8> lastLines;
    uint64_t lastLinesLength = 0; // buffer length at the last refresh
    // Debug reads the writer without a lock on the common (synchronous) path; the writer mutex
    // keeps a post and a replacement of the writer from overlapping.
    std::atomic<qzsysthread_with_job_queue_impl*> writer = nullptr;
    std::mutex writerMutex;
};

// Never destroyed: static destructors of other files may still log at exit. The writer alone is
// drained and stopped at exit (log_exit below).
log_state& GetState()
{
    static log_state* state = new log_state();
    return *state;
}

// Unhooks the writer under its mutex, so no Debug call can be halfway through a post to it, then
// deletes it. Later messages find a null pointer and are written by their own threads.
void StopWriter()
{
    log_state& state = GetState();
    qzsysthread_with_job_queue_impl* old = nullptr;
    {
        std::lock_guard lock(state.writerMutex);
        old = state.writer.exchange(nullptr);
    }
    // Outside every lock: the pending jobs take the log mutex while the writer drains.
    delete old;
}

struct log_exit
{
    ~log_exit() { StopWriter(); }
} logExit;

// Latin-1 units to UTF-8 for fopen; units above 255 as their own UTF-8 sequences.
void EncodeFileName(const qzstring& name, char* out, uint64_t outSize)
{
    uint64_t used = 0;
    const uint64_t units = name.GetLength() < kMaxFileNameUnits ? name.GetLength() : kMaxFileNameUnits;
    for (uint64_t i = 0; i < units; ++i)
    {
        uint32_t c = name[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, which takes the four-byte form below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(name[i + 1]) - 0xDC00);
            ++i;
        }
        char bytes[4];
        uint64_t count = 0;
        if (c < 0x80)
        {
            bytes[count++] = char(c);
        }
        else if (c < 0x800)
        {
            // 0xE9 becomes C3 A9: the upper bits go into the lead byte, the low six into the next.
            bytes[count++] = char(0xC0 | (c >> 6));
            bytes[count++] = char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            bytes[count++] = char(0xE0 | (c >> 12));
            bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = char(0x80 | (c & 0x3F));
        }
        else
        {
            bytes[count++] = char(0xF0 | (c >> 18));
            bytes[count++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = char(0x80 | (c & 0x3F));
        }
        // A sequence is stored whole or not at all, and one byte stays free for the closing zero.
        // A zero unit ends the name early.
        if (c == 0 || used + count >= outSize)
        {
            break;
        }
        std::memcpy(out + used, bytes, count);
        used += count;
    }
    out[used] = 0;
}

// Returns a slot whose busy flag this thread has changed from 0 to 1. The exchange is atomic, so
// two threads cannot get the same slot. With all 256 taken it waits for a release instead of
// dropping the message.
qzsysdebug_slot& ClaimSlot(log_state& state)
{
    for (;;)
    {
        for (qzsysdebug_slot& slot : state.slots)
        {
            uint8_t expected = 0;
            if (slot.busy.compare_exchange_strong(expected, 1))
            {
                return slot;
            }
        }
        // All slots taken: let their holders run instead of burning the core they need.
        std::this_thread::yield();
    }
}

// The conversion's flags, width and precision only: a length letter or "*" would make the runtime
// library read an argument that is not there.
bool BuildNumberFormat(const char* directive, uint32_t directiveLength, const char* conversion, char (&out)[16])
{
    if (directiveLength == 0 || directiveLength > kMaxSpecLength)
    {
        return false;
    }
    uint32_t used = 0;
    out[used++] = '%';
    for (uint32_t i = 1; i < directiveLength; ++i)
    {
        const char c = directive[i];
        // Letters are dropped here and the caller's conversion is added instead: "%5l" with "lld"
        // gives "%5lld". The kind of the argument thus decides the conversion, whichever letter
        // closed the directive.
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.')
        {
            out[used++] = c;
        }
    }
    for (const char* c = conversion; *c != 0; ++c)
    {
        out[used++] = *c;
    }
    out[used] = 0;
    return true;
}

void AppendFormatted(qzstring_u8& text, const char* buffer, int written)
{
    if (written <= 0)
    {
        return;
    }
    // snprintf returns the length the full text would have had, not what it stored. 1e100 as "%f"
    // reports 108 characters, of which the 64-byte buffer holds 63 and a zero.
    text.AppendRaw(buffer, written < 64 ? uint64_t(written) : 63);
}

// Applies the same directive to each component: "%.1f" with 1 and 2 gives "(1.0 2.0)".
template <typename Component>
void AppendVector(qzstring_u8& text, const char* directive, uint32_t directiveLength, const Component* components,
                  int count)
{
    text.AppendChar('(');
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            text.AppendChar(' ');
        }
        qzsysdebug_FormatFloat(text, directive, directiveLength, double(components[i]));
    }
    text.AppendChar(')');
}

void AppendUpToZero(qzstring_u8& text, const char* chars, uint64_t length)
{
    if (chars == nullptr)
    {
        return;
    }
    for (uint64_t i = 0; i < length && chars[i] != 0; ++i)
    {
        text.AppendChar(chars[i]);
    }
}

void AppendArgument(qzstring_u8& text, const char* directive, uint32_t directiveLength,
                    const qzsysdebug_parameters::entry& entry)
{
    using parameters = qzsysdebug_parameters;
    const void* address = reinterpret_cast<const void*>(uintptr_t(entry.value));
    // The three integer kinds carry the number itself in value, where zero is a real value to
    // print. The other kinds carry an address, and a null one prints nothing.
    if (entry.kind > parameters::kInt64 && entry.kind != parameters::kUInt64 && entry.kind != parameters::kUInt8 &&
        address == nullptr)
    {
        return;
    }
    switch (entry.kind)
    {
    case parameters::kInt64:
        qzsysdebug_FormatInteger(text, directive, directiveLength, int64_t(entry.value));
        break;
    case parameters::kUInt64:
        qzsysdebug_FormatUnsigned(text, directive, directiveLength, entry.value);
        break;
    case parameters::kFloat:
        qzsysdebug_FormatFloat(text, directive, directiveLength, double(*static_cast<const float*>(address)));
        break;
    case parameters::kDouble:
        qzsysdebug_FormatFloat(text, directive, directiveLength, *static_cast<const double*>(address));
        break;
    case parameters::kUInt8:
        // Printed as a number from 0 to 255, not as a character.
        qzsysdebug_FormatInteger(text, directive, directiveLength, int64_t(uint8_t(entry.value)));
        break;
    case parameters::kVector2d:
        AppendVector(text, directive, directiveLength, static_cast<const double*>(address), 2);
        break;
    case parameters::kVector3d:
        AppendVector(text, directive, directiveLength, static_cast<const double*>(address), 3);
        break;
    case parameters::kVector4d:
        AppendVector(text, directive, directiveLength, static_cast<const double*>(address), 4);
        break;
    case parameters::kVector2f:
        AppendVector(text, directive, directiveLength, static_cast<const float*>(address), 2);
        break;
    case parameters::kVector3f:
        AppendVector(text, directive, directiveLength, static_cast<const float*>(address), 3);
        break;
    case parameters::kVector4f:
        AppendVector(text, directive, directiveLength, static_cast<const float*>(address), 4);
        break;
    case parameters::kView:
    {
        const qzstring_view& view = *static_cast<const qzstring_view*>(address);
        AppendUpToZero(text, view.text, view.length);
        break;
    }
    case parameters::kString:
    {
        const qzstring& string = *static_cast<const qzstring*>(address);
        for (char16_t unit : string)
        {
            text.AppendChar(unit < 256 ? char(unit) : '?');
        }
        break;
    }
    case parameters::kBytes:
    {
        const qzstring_u8& bytes = *static_cast<const qzstring_u8*>(address);
        text.AppendRaw(bytes.GetData(), bytes.GetLength());
        break;
    }
    case parameters::kChars:
        if (entry.length > 0)
        {
            text.AppendRaw(static_cast<const char*>(address), uint64_t(entry.length));
        }
        break;
    case parameters::kPath:
    {
        const qzstring_path& path = *static_cast<const qzstring_path*>(address);
        for (char16_t unit : path)
        {
            text.AppendChar(char(unit & 0xFF));
        }
        break;
    }
    case parameters::kCString:
    {
        const char* chars = static_cast<const char*>(address);
        // Without a positive length the text is measured, so it must then end in a zero.
        text.AppendRaw(chars, entry.length > 0 ? uint64_t(entry.length) : std::strlen(chars));
        break;
    }
    default: // kinds above 16 print nothing
        break;
    }
}

// Starts a line with the time, "-" and the module when names are on, then ":" and blanks up to
// column 38. At 3.5 seconds, module "net" gives 12 + 4 + 1 = 17 characters and 21 blanks. A longer
// prefix is neither cut nor padded.
void AppendPrefix(qzstring_u8& buffer, double seconds, const qzstring_view& module)
{
    const uint64_t start = buffer.GetLength();
    char number[32];
    const int written = std::snprintf(number, sizeof(number), "%12.2f", seconds);
    if (written > 0)
    {
        buffer.AppendRaw(number, written < int(sizeof(number)) ? uint64_t(written) : sizeof(number) - 1);
    }
    if (GetState().moduleNames.load(std::memory_order_relaxed))
    {
        buffer.AppendChar('-');
        AppendUpToZero(buffer, module.text, module.length);
    }
    buffer.AppendChar(':');
    while (buffer.GetLength() - start < kPrefixWidth)
    {
        buffer.AppendChar(' ');
    }
}

void WriteAndRelease(log_state& state, qzsysdebug_slot& slot, double seconds, const qzstring_view& module)
{
    // One lock spans the append and the write, so lines reach the file in the same order as the
    // buffer, and WriteLine can still read this message from the buffer.
    std::lock_guard lock(state.mutex);
    qzsysdebug_AppendToBuffer(slot, seconds, module);
    qzsysdebug_WriteLine(slot);
    // Must come last: from here another thread may claim the slot and overwrite its text and line.
    slot.busy.exchange(0);
}
} // namespace

void qzsysdebug::Debug(bool error, const qzstring_view& module, const qzstring_view& format,
                       qzsysdebug_parameters&& parameters)
{
    log_state& state = GetState();
    qzsysdebug_slot& slot = ClaimSlot(state);
    // The slot still holds the text of its previous message.
    slot.text.Clear();
    if (error)
    {
        slot.text.AppendRaw("ERROR:  ", 8);
    }
    // Done before any post, because the entries may hold addresses of the caller's objects, which
    // need not outlive this call.
    qzsysdebug_Expand(slot.text, format, parameters);
    // Taken here, so a line written later by the writer shows when it was logged.
    const double seconds = qzsystimer::GetTime();

    if (state.writer.load() != nullptr)
    {
        std::lock_guard lock(state.writerMutex);
        // Read again under the lock, since StopWriter may have removed the writer after the first
        // look.
        qzsysthread_with_job_queue_impl* writer = state.writer.load();
        if (writer != nullptr)
        {
            // The caller's module text may be gone by the time the writer runs: keep a copy.
            slot.module.Clear();
            if (module.text != nullptr)
            {
                slot.module.AppendRaw(module.text, module.length);
            }
            // The job carries just the pointer. The slot stays claimed until WriteAndRelease runs
            // in the job, and the log state is never destroyed, so the pointer stays valid.
            qzsysdebug_slot* claimed = &slot;
            writer->Post(
                [claimed, seconds]
                {
                    const qzstring_view copy(claimed->module.GetData(), uint32_t(claimed->module.GetLength()));
                    WriteAndRelease(GetState(), *claimed, seconds, copy);
                });
            return;
        }
    }
    // Also reached when the writer vanished between the two reads above, so the message is not
    // lost.
    WriteAndRelease(state, slot, seconds, module);
}

// Copies plain characters and replaces each directive by the next entry. With 3 and 0.5, "%d:
// %.1f%%" gives "3: 0.5%". A null format adds nothing.
void qzsysdebug_Expand(qzstring_u8& text, const qzstring_view& format, const qzsysdebug_parameters& parameters)
{
    const char* f = format.text;
    const uint32_t n = f != nullptr ? format.length : 0;
    uint32_t conversions = 0;
    uint32_t i = 0;
    while (i < n)
    {
        if (f[i] != '%')
        {
            text.AppendChar(f[i]);
            ++i;
            continue;
        }
        if (i + 1 < n && f[i + 1] == '%')
        {
            text.AppendChar('%');
            i += 2;
            continue;
        }
        uint32_t end = i + 1;
        // Only these five letters close a directive; whatever stands between them and the "%"
        // belongs to it, other letters included.
        while (end < n && f[end] != 'd' && f[end] != 'f' && f[end] != 's' && f[end] != 'u' && f[end] != 'x')
        {
            ++end;
        }
        if (end >= n)
        {
            return; // a format ending inside a conversion ends the expansion
        }
        const uint32_t index = conversions++;
        // A directive beyond the last entry prints nothing, but its characters are still skipped.
        if (index < qzsysdebug_parameters::kMaxEntries)
        {
            AppendArgument(text, f + i, end - i, parameters.entries[index]);
        }
        i = end + 1;
    }
}

// The directive runs from "%" up to, but without, the closing letter. "%04" with 42 becomes
// "%04lld" and appends "0042"; a directive longer than seven characters appends nothing.
void qzsysdebug_FormatInteger(qzstring_u8& text, const char* directive, uint32_t directiveLength, int64_t value)
{
    char format[16];
    if (!BuildNumberFormat(directive, directiveLength, "lld", format))
    {
        return;
    }
    char buffer[64];
    AppendFormatted(text, buffer, std::snprintf(buffer, sizeof(buffer), format, static_cast<long long>(value)));
}

void qzsysdebug_FormatUnsigned(qzstring_u8& text, const char* directive, uint32_t directiveLength, uint64_t value)
{
    char format[16];
    if (!BuildNumberFormat(directive, directiveLength, "llu", format))
    {
        return;
    }
    char buffer[64];
    AppendFormatted(text, buffer,
                    std::snprintf(buffer, sizeof(buffer), format, static_cast<unsigned long long>(value)));
}

void qzsysdebug_FormatFloat(qzstring_u8& text, const char* directive, uint32_t directiveLength, double value)
{
    char format[16];
    if (!BuildNumberFormat(directive, directiveLength, "f", format))
    {
        return;
    }
    char buffer[64];
    AppendFormatted(text, buffer, std::snprintf(buffer, sizeof(buffer), format, value));
}

// Appends the slot's text to the shared buffer, with a prefix on each new line, and leaves a copy
// in slot.line for WriteLine. The log mutex must be held.
void qzsysdebug_AppendToBuffer(qzsysdebug_slot& slot, double seconds, const qzstring_view& module)
{
    log_state& state = GetState();
    qzstring_u8& buffer = state.buffer;
    if (buffer.GetLength() > kBufferSize)
    {
        buffer.Clear();
        // Offsets into the buffer taken before this point no longer match; the counter lets a
        // reader notice.
        ++state.bufferRestarts;
    }
    const uint64_t start = buffer.GetLength();
    for (char c : slot.text)
    {
        // Tested for each character, so "a\nb" gets two prefixes. A message that does not end in
        // "\n" leaves its line open, and the next message continues it without a prefix.
        if (buffer.IsEmpty() || buffer[buffer.GetLength() - 1] == '\n')
        {
            AppendPrefix(buffer, seconds, module);
        }
        if (c != 0)
        {
            buffer.AppendChar(c);
        }
    }
    const uint64_t added = buffer.GetLength() - start;
    const uint64_t copied = added < sizeof(slot.line) - 1 ? added : sizeof(slot.line) - 1;
    std::memcpy(slot.line, buffer.GetData() + start, copied);
    slot.line[copied] = 0;
    // Counts the closing zero, so an empty message has length 1.
    slot.line_length = copied + 1;
    slot.message_start = start;
    slot.message_length = added;
}

// Writes the message that qzsysdebug_AppendToBuffer has just prepared, and must run under the same
// hold of the log mutex, as it may read from the buffer.
void qzsysdebug_WriteLine(qzsysdebug_slot& slot)
{
    if (slot.line_length < 2)
    {
        return;
    }
    log_state& state = GetState();
    // A message longer than the line is written whole from the buffer, so no diagnostic text is lost.
    const char* text = slot.line;
    uint64_t length = slot.line_length - 1;
    if (slot.message_length > length && slot.message_start + slot.message_length <= state.buffer.GetLength())
    {
        text = state.buffer.GetData() + slot.message_start;
        length = slot.message_length;
    }
    if (state.echo)
    {
        std::fwrite(text, 1, length, stdout);
    }
    // Opened and closed for each message, so the text leaves the C library's buffer at once and a
    // new file name applies from the next message. On failure the message remains in the memory
    // buffer.
    std::FILE* file = std::fopen(state.fileNameUtf8, "a");
    if (file == nullptr)
    {
        return;
    }
    std::fwrite(text, 1, length, file);
    std::fclose(file);
}

void qzsyslog_Init(bool echo, bool asynchronous)
{
    log_state& state = GetState();
    // Drains the old writer before the file is emptied, so its pending lines cannot land in the
    // new log. It also leaves the pointer null, which is the synchronous mode.
    StopWriter();
    {
        std::lock_guard lock(state.mutex);
        // Opening for writing empties the file, or creates it; the handle is not kept.
        std::FILE* file = std::fopen(state.fileNameUtf8, "w");
        if (file != nullptr)
        {
            std::fclose(file);
        }
        if (state.buffer.GetCapacity() < kBufferSize)
        {
            state.buffer.Reserve(kBufferSize);
        }
        state.echo = echo;
    }
    if (asynchronous)
    {
        auto* writer = new qzsysthread_with_job_queue_impl();
        std::lock_guard lock(state.writerMutex);
        state.writer.store(writer);
    }
}

void qzsysdebug_Flush()
{
    log_state& state = GetState();
    // Held during the wait so that StopWriter cannot delete the writer meanwhile; other threads
    // that want to post wait too. The caller must not hold the log mutex, which the pending jobs
    // need to finish.
    std::lock_guard lock(state.writerMutex);
    qzsysthread_with_job_queue_impl* writer = state.writer.load();
    if (writer != nullptr)
    {
        writer->WaitUntilEmpty();
    }
}

void qzsysdebug_SetModuleNames(bool on)
{
    GetState().moduleNames.store(on);
}

bool qzsysdebug_GetModuleNames()
{
    return GetState().moduleNames.load();
}

void qzsysdebug_SetLogFileName(const qzstring& name)
{
    log_state& state = GetState();
    // Both forms of the name change under one lock, so WriteLine cannot open a half-written one.
    std::lock_guard lock(state.mutex);
    state.fileName = name;
    EncodeFileName(name, state.fileNameUtf8, sizeof(state.fileNameUtf8));
}

qzstring qzsysdebug_GetLogFileName()
{
    log_state& state = GetState();
    std::lock_guard lock(state.mutex);
    // The copy is made before the lock is released.
    return state.fileName;
}

// The mutex is not recursive: a thread holding it must not call Debug or the functions here that
// lock it.
std::mutex& qzsysdebug_GetMutex()
{
    return GetState().mutex;
}

// Takes no lock itself. The caller holds the mutex for as long as it uses the reference, since a
// message may grow or empty the buffer.
qzstring_u8& qzsysdebug_GetBuffer()
{
    return GetState().buffer;
}

// Read without a lock, so it belongs under the same hold of the mutex as the buffer.
uint64_t qzsysdebug_GetBufferRestarts()
{
    return GetState().bufferRestarts;
}

const qzlist<qzstring_u8>& qzsysdebug_GetLastLines(uint32_t n)
{
    log_state& state = GetState();
    state.lastLines.Resize(n);
    std::lock_guard lock(state.mutex);
    const qzstring_u8& buffer = state.buffer;
    const uint64_t length = buffer.GetLength();
    if (length > 1 && length != state.lastLinesLength)
    {
        state.lastLinesLength = length;
        if (n > 0)
        {
            // The last character normally closes the newest line, so the walk starts before it.
            uint64_t start = 0;
            uint32_t found = 0;
            // Walks back to the n-th line end before the closing one. In "a\nb\nc\n" with n = 2, i
            // runs from 4, meets "\n" at 3 and 1, and start becomes 2, the "b". With fewer lines
            // start stays 0.
            for (uint64_t i = length - 1; i-- > 0;)
            {
                if (buffer[i] == '\n' && ++found == n)
                {
                    start = i + 1;
                    break;
                }
            }
            uint32_t entry = 0;
            uint64_t lineStart = start;
            // Runs up to and including length, so a last line without "\n" is taken too. Lines are
            // stored oldest first and without their "\n": "b", then "c".
            for (uint64_t i = start; i <= length && entry < n; ++i)
            {
                if (i == length || buffer[i] == '\n')
                {
                    if (i == length && lineStart == length)
                    {
                        break; // nothing after the closing "\n"
                    }
                    qzstring_u8& line = state.lastLines[entry++];
                    line.Clear();
                    line.AppendRaw(buffer.GetData() + lineStart, i - lineStart);
                    lineStart = i + 1;
                }
            }
        }
    }
    return state.lastLines;
}
