#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <string>

class qzstring;
class qzstring_u8;

// UTF-8 encoding and the strict UTF-8 decoders shared by the text-file readers and the property-file text
// reader. Malformed input never reads outside [begin, end). No shared state; any thread.

// UTF-16 to UTF-8, appended to out. A high surrogate followed by a low one is joined into one code point;
// any other surrogate is encoded as its own value in three bytes. Returns 0, or 1 when the text ends in a
// high surrogate (encoding stops there; the bytes so far stay).
int qzstring_EncodeUtf8(const qzstring& text, qzlist<uint8_t>& out);
int qzstring_EncodeUtf8(const char16_t* units, uint64_t count, qzlist<uint8_t>& out);
int qzstring_EncodeUtf8(const char16_t* units, uint64_t count, std::string& out);

// Strict decoding (Unicode well-formedness; a leading EF BB BF is skipped) into 8-bit text: code points up
// to 255 become one byte each, larger ones are dropped. out is emptied first and keeps what was decoded
// before an error. Returns 0, 1 for a sequence running past end, 3 for an ill-formed sequence.
int qzsysfile_DecodeUtf8(const uint8_t* begin, const uint8_t* end, qzstring_u8& out);

// The same strict decoding into UTF-16 (code points above U+FFFF as surrogate pairs); same results.
// File names are decoded without skipping a byte-order mark, which would be part of the name.
int qzsysfile_DecodeUtf8ToUtf16(const uint8_t* begin, const uint8_t* end, qzstring& out, bool skipByteOrderMark = true);

// Decoding that never fails: strict UTF-8 when the whole range is well-formed, otherwise the bytes taken
// one unit per byte (Latin-1) up to the first zero byte, for files saved in a legacy code page.
void qzsysfile_DecodeText(const uint8_t* begin, const uint8_t* end, qzstring& out);
