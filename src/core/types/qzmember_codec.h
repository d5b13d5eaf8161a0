#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzstring;
class qzstring_u8;
class qzstringhash;
struct qzmatrix3d;
struct qzmatrix4d;
struct qzmessagepumpid;
struct qzquaterniond;
struct qzvector2d;
struct qzvector2f;
struct qzvector3d;
struct qzvector3f;
struct qzvector4d;

// Text and binary forms of one value type, shared by the single-value, list, array and accessor kinds:
//   ToText       appends the text form ("%.15g" numbers, "true"/"false", components separated by one blank)
//   FromText     sets the value from a whole UTF-16 text, read from its start
//   FromTokens   sets the value from kTokens consecutive 8-bit tokens (list and array text)
//   ToBinary     appends the little-endian payload
//   FromBinary   reads one payload from data[0, size) and answers the bytes it takes up; 0, with the
//                value unchanged, when no complete value is there. Never reads outside [data, data + size).
// Stateless; any thread.
template <typename T> struct qzmember_codec;

#define QZ_MEMBER_CODEC(Type, Tokens)                                                                                  \
    template <> struct qzmember_codec<Type>                                                                            \
    {                                                                                                                  \
        static constexpr uint32_t kTokens = Tokens;                                                                    \
        static void ToText(qzstring& text, const Type& value);                                                         \
        static void FromText(Type& value, const qzstring& text);                                                       \
        static void FromTokens(Type& value, const qzstring_u8* tokens);                                                \
        static void ToBinary(qzlist<uint8_t>& bytes, const Type& value);                                               \
        static uint64_t FromBinary(Type& value, const uint8_t* data, uint64_t size);                                   \
    }

QZ_MEMBER_CODEC(bool, 1);
QZ_MEMBER_CODEC(int32_t, 1);
QZ_MEMBER_CODEC(uint8_t, 1);
QZ_MEMBER_CODEC(uint16_t, 1);
QZ_MEMBER_CODEC(uint32_t, 1);
QZ_MEMBER_CODEC(uint64_t, 1);
QZ_MEMBER_CODEC(float, 1);
QZ_MEMBER_CODEC(double, 1);
QZ_MEMBER_CODEC(qzvector2f, 2);
QZ_MEMBER_CODEC(qzvector3f, 3);
QZ_MEMBER_CODEC(qzvector2d, 2);
QZ_MEMBER_CODEC(qzvector3d, 3);
QZ_MEMBER_CODEC(qzvector4d, 4);
QZ_MEMBER_CODEC(qzquaterniond, 4); // w x y z
QZ_MEMBER_CODEC(qzmatrix3d, 9);    // storage order
QZ_MEMBER_CODEC(qzmatrix4d, 16);
QZ_MEMBER_CODEC(qzstring, 1);        // binary: uint64 length, bytes, zeros to a multiple of 8
QZ_MEMBER_CODEC(qzstring_u8, 1);     // the same layout; text widened byte for unit
QZ_MEMBER_CODEC(qzstringhash, 1);    // text: the model input name of the hash; binary: 8 bytes
QZ_MEMBER_CODEC(qzmessagepumpid, 1); // as uint32

#undef QZ_MEMBER_CODEC

// Value types that have a codec: the ones single-value, list and array kinds can hold.
template <typename T>
concept qzmember_codec_type = requires
{
    qzmember_codec<T>::kTokens;
};
