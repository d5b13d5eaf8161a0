#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"

#include <cstdint>

class qzstring;
class qzstring_u8;
struct qzvector2d;
struct qzvector2f;
struct qzvector3d;
struct qzvector3f;
struct qzvector4d;

// The text forms of values in property files, settings, log lines and GUI fields: numbers "%.15g", booleans
// "true"/"false", vector and matrix components separated by one space, no brackets. Formatting and reading
// follow the "C" conventions whatever the process locale. The first argument is the string that the operation
// belongs to. Any thread, one owner per string.

// Signed decimal, zeros after the sign until the text has width characters (at most 64 digits).
qzstring qzstring_ConstructFromInt64(int64_t value, int32_t width);
void qzstring_u8_AssignInt64(qzstring_u8& text, int64_t value, int32_t width);
// Radix 2..16 with "0"-"9", "a"-"f", zero-padded to digits (at most 64); any other radix gives empty text.
void qzstring_AssignUInt64Radix(qzstring& text, uint64_t value, int32_t digits, int32_t radix);
qzstring qzstring_ConstructFromUInt64Radix(uint64_t value, int32_t digits, int32_t radix);
void qzstring_u8_AssignUInt64Radix(qzstring_u8& text, uint64_t value, int32_t digits, int32_t radix);
// "%.15g", or fixed with exactly decimals digits after the point when decimals is 0..9; empty on failure.
qzstring qzstring_ConstructFromDouble(double value, int32_t decimals);

void qzstring_AppendBool(qzstring& text, bool value);
void qzstring_AppendUInt8(qzstring& text, uint8_t value);
void qzstring_AppendUInt16(qzstring& text, uint16_t value);
void qzstring_AppendUInt32(qzstring& text, uint32_t value);
void qzstring_AppendUInt64(qzstring& text, uint64_t value);
void qzstring_AppendFloat32(qzstring& text, float value); // widened first: 0.1f gives 0.100000001490116
void qzstring_AppendFloat64(qzstring& text, double value);
void qzstring_AppendVector2f(qzstring& text, const qzvector2f& value);
void qzstring_AppendVector3f(qzstring& text, const qzvector3f& value);
void qzstring_AppendVector2d(qzstring& text, const qzvector2d& value);
void qzstring_AppendVector3d(qzstring& text, const qzvector3d& value);
void qzstring_AppendVector4d(qzstring& text, const qzvector4d& value); // also quaternions, as w x y z
void qzstring_AppendMatrix3d(qzstring& text, const qzmatrix3d& value); // storage order
void qzstring_AppendMatrix4d(qzstring& text, const qzmatrix4d& value);

// UTF-16 readers at position: the C library's conversions (leading white space, sign, exponent; for floats also
// hexadecimal, infinity and NaN) over a bounded 8-bit copy, units above 127 read as "?". The position advances
// by what was consumed; when nothing can be read the result is 0 and the position stays.
int64_t qzstring_ParseInt64(const qzstring& text, uint64_t& position, uint64_t maxCount); // at most 64 characters
uint64_t qzstring_ParseUInt64(const qzstring& text, uint64_t& position);                  // at most 64 characters
float qzstring_ParseFloat32(const qzstring& text, uint64_t& position);                    // at most 35 characters
double qzstring_ParseFloat64(const qzstring& text, uint64_t& position);                   // at most 35 characters
// 9 or 16 successive qzstring_ParseFloat64 reads from position 0, in storage order.
qzmatrix3d qzstring_ToMatrix3d(const qzstring& text);
qzmatrix4d qzstring_ToMatrix4d(const qzstring& text);

// 8-bit readers for lists separated by single commas or blanks: skip blanks (0x20 only) and one "+", read the
// number, then step over the one character after it. No digit: 0, and the position moves on by one.
// Out of range: 0 with the digits consumed.
int64_t qzstring_u8_ParseInt64(const qzstring_u8& text, uint64_t& position);
uint64_t qzstring_u8_ParseUInt64(const qzstring_u8& text, uint64_t& position);
float qzstring_u8_ParseFloat32(const qzstring_u8& text, uint64_t& position);
double qzstring_u8_ParseFloat64(const qzstring_u8& text, uint64_t& position);
