#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class qzstring;

// A UTF-16 path as the file helpers take it; both string classes convert implicitly. Non-owning.
struct qzsysfile_pathref
{
    qzsysfile_pathref(const qzstring& text);
    qzsysfile_pathref(const qzstring_path& text);

    const char16_t* units = nullptr;
    uint64_t length = 0; // units
};

// The free functions through which the program reads, writes, measures, deletes and lists files.
// Paths are UTF-16; "\" is taken as "/" and the text goes to the OS as UTF-8. A path of more than 1023
// units is refused rather than cut. Writers replace a file through a temporary in the same folder, so a
// failed write keeps the old file. Nothing here logs or throws; failures are the results below. Any thread.

// Bytes read (> 0); -1 empty path, -2 cannot open (or not a regular file), -3 offset at the end (also an
// empty file read from 0), -5 short read or offset past the end. bytes is emptied on every failure; max 0
// means no limit.
int64_t qzsysfile_ReadFile(qzsysfile_pathref path, qzlist<uint8_t>& bytes, uint64_t offset = 0, uint64_t max = 0);
// True when every byte was written and the file replaced; false for an empty path or any failure.
bool qzsysfile_WriteFile(qzsysfile_pathref path, const qzlist<uint8_t>& bytes);

// Who may read a file that a writer creates; a replaced file keeps its own permissions.
enum class qzsysfile_access
{
    Shared,    // everyone the umask allows
    OwnerOnly, // the owner alone: files that hold keys or identities
};

// UTF-8 text (a leading byte-order mark skipped; undecodable files taken as Latin-1). The text's length,
// or -1 when the file cannot be read or is empty (text emptied).
int64_t qzsysfile_ReadTextFile(qzsysfile_pathref path, qzstring& text);
// UTF-8 without byte-order mark. False, and nothing written, when the text ends in a lone high surrogate.
bool qzsysfile_WriteTextFile(qzsysfile_pathref path, const qzstring& text,
                             qzsysfile_access access = qzsysfile_access::Shared);
// 8-bit text taken as Latin-1: bytes from 0x80 up are written as their two-byte UTF-8 form.
bool qzsysfile_WriteTextFile8(qzsysfile_pathref path, const qzstring_u8& text);

// Size in bytes (0 for an empty file), -1 empty path, -2 cannot open. Callers use > 0 as "exists and has data".
int64_t qzsysfile_GetFileSize(qzsysfile_pathref path);
// Last change of a regular file in nanoseconds since 1970 (UTC); -1 empty path, -2 cannot open.
int64_t qzsysfile_GetFileTime(qzsysfile_pathref path);
bool qzsysfile_DeleteFile(qzsysfile_pathref path); // false for a folder
// Makes the folder and any missing folder above it; true when it exists as a folder afterwards.
bool qzsysfile_CreateFolders(qzsysfile_pathref path);
// A file or folder exists there; trailing separators are ignored, "*" and "?" are ordinary characters.
bool qzsysfile_PathExists(qzsysfile_pathref path);

// The files (not folders) of folder matching pattern ("*.mp3", case-insensitive, "*.*" matches every name).
// Names holding a character above U+00FF are left out. Without keepExtension a name is cut at its last "."
// unless that is its first character. sort: ascending by unsigned bytes. Returns list.
qzlist<qzstring_u8>& qzsysfile_ListFiles(qzlist<qzstring_u8>& list, qzsysfile_pathref folder, qzsysfile_pathref pattern,
                                         bool keepExtension, bool sort);
// The same, every name whole and in UTF-16, always sorted in qzstring::Compare order.
qzlist<qzstring_path>& qzsysfile_ListFilesUtf16(qzlist<qzstring_path>& list, qzsysfile_pathref folder,
                                                qzsysfile_pathref pattern);
// The sub-folders matching a full search path ("models/*"), names beginning with "." left out, sorted.
qzlist<qzstring_path>& qzsysfile_ListFolders(qzlist<qzstring_path>& list, qzsysfile_pathref pattern);

// The path as it exists when ASCII letter case is not told apart, for data named on a system that ignores
// case. An existing path is given back as it is; otherwise each component is matched in its folder: the exact
// spelling first, else the first entry in byte order that equals it ignoring "A" to "Z" case (folders only,
// except for the last component). found uses "/" separators. False when a component has no match or a folder
// cannot be read; found is then left alone.
bool qzsysfile_FindPathIgnoringCase(qzsysfile_pathref path, qzstring_path& found);
