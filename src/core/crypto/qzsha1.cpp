/*
 * Computes a SHA-1 digest in a state local to the call. Input counts the bits and compresses each
 * full 64-byte block, Finish pads the remainder and appends the bit count, and the five chaining
 * words are then written out high byte first. Finish must run once, after all input, because it
 * alters the block and the chaining words.
 */
#include "core/crypto/qzsha1.h"

#include <cstring>

namespace
{
// Working state of one digest: chaining words, bit length and the partly filled block.
struct qzsha1_state
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    uint64_t bitLength = 0;
    uint8_t block[64] = {};
    // Stays below 64 between calls, since Input compresses a full block at once and resets this to
    // 0.
    uint32_t fill = 0;
    bool corrupted = false;
};

uint32_t RotateLeft(uint32_t value, int bits)
{
    // Needs bits from 1 to 31, as a shift by 32 is undefined; the callers use 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

void Compress(qzsha1_state& s, const uint8_t* block)
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
    {
        // Words are read high byte first whatever the machine's byte order.
        w[t] = (uint32_t(block[t * 4]) << 24) | (uint32_t(block[t * 4 + 1]) << 16) | (uint32_t(block[t * 4 + 2]) << 8) |
               uint32_t(block[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t)
    {
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    uint32_t a = s.h[0];
    uint32_t b = s.h[1];
    uint32_t c = s.h[2];
    uint32_t d = s.h[3];
    uint32_t e = s.h[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f;
        uint32_t k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // The sum wraps modulo 2^32, as the algorithm requires; unsigned arithmetic guarantees it.
        const uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
    s.h[4] += e;
}

void Input(qzsha1_state& s, const uint8_t* data, uint64_t length)
{
    // The bit count is 64 bits wide; a longer message cannot be padded correctly, so it is refused.
    if (length > (UINT64_MAX >> 3) || s.bitLength > UINT64_MAX - (length << 3))
    {
        s.corrupted = true;
        return;
    }
    s.bitLength += length << 3;
    while (length > 0)
    {
        // Whole blocks are compressed straight from the caller's data, but only when no partial
        // block is waiting, or bytes would be hashed out of order.
        if (s.fill == 0 && length >= 64)
        {
            Compress(s, data);
            data += 64;
            length -= 64;
            continue;
        }
        // Takes what the block still has room for: with fill 60 and 10 bytes left, 4 complete the
        // block and 6 start the next.
        const uint64_t take = length < 64u - s.fill ? length : 64u - s.fill;
        std::memcpy(s.block + s.fill, data, take);
        s.fill += uint32_t(take);
        data += take;
        length -= take;
        if (s.fill == 64)
        {
            Compress(s, s.block);
            s.fill = 0;
        }
    }
}

void Finish(qzsha1_state& s)
{
    // There is always room for this marker byte, because fill is at most 63 here.
    s.block[s.fill++] = 0x80;
    // The 8-byte length must fit behind the padding; otherwise a further block carries it.
    if (s.fill > 56)
    {
        // A 55-byte message reaches fill 56 and fits in one block; a 56-byte one reaches 57 and
        // needs a second.
        std::memset(s.block + s.fill, 0, 64 - s.fill);
        Compress(s, s.block);
        s.fill = 0;
    }
    std::memset(s.block + s.fill, 0, 56 - s.fill);
    for (int i = 0; i < 8; ++i)
    {
        s.block[56 + i] = uint8_t(s.bitLength >> (56 - 8 * i));
    }
    Compress(s, s.block);
    s.fill = 0;
}
} // namespace

void qzsha1_Digest(uint8_t out[21], const char* data, uint64_t length)
{
    qzsha1_state s;
    if (data != nullptr)
    {
        Input(s, reinterpret_cast<const uint8_t*>(data), length);
    }
    if (s.corrupted)
    {
        std::memset(out, 0, 21);
        return;
    }
    Finish(s);
    for (int i = 0; i < 5; ++i)
    {
        out[i * 4] = uint8_t(s.h[i] >> 24);
        out[i * 4 + 1] = uint8_t(s.h[i] >> 16);
        out[i * 4 + 2] = uint8_t(s.h[i] >> 8);
        out[i * 4 + 3] = uint8_t(s.h[i]);
    }
    out[20] = 1;
}
