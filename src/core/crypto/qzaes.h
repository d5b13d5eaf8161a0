#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// AES-256 (FIPS 197) with a small byte-oriented cipher: one S-box table each way, no word tables.
// Encrypt adds cipher-block chaining and zero padding for the update check's request body.
// A context belongs to one thread at a time; the key and the chaining block belong to the caller.
class qzaes
{
public:
    static constexpr uint32_t kKeySize = 32;        // bytes
    static constexpr uint32_t kBlockSize = 16;      // bytes
    static constexpr uint32_t kRounds = 14;         // AES-256
    static constexpr uint32_t kRoundKeysSize = 240; // 15 round keys of 16 bytes

    qzaes() = default;
    qzaes(const qzaes&) = delete;
    qzaes& operator=(const qzaes&) = delete;
    ~qzaes();

    void SetKey(const uint8_t* key); // expands 32 bytes into the round keys

    void SetBlock(uint8_t* block) { m_Block = block; }

    void EncryptBlock(); // the 16 bytes at the block pointer, in place

    void DecryptBlock(); // the inverse cipher of the 16 bytes at the block pointer, in place

    // CBC over the input zero-padded to a multiple of 16 bytes (no block added when it already is one).
    // chain: 16 bytes, the initialisation vector on entry and the last ciphertext block on return.
    static void Encrypt(qzlist<uint8_t>& out, const qzlist<uint8_t>& input, const uint8_t* key, uint8_t* chain);

private:
    uint8_t* m_Block = nullptr;               // 16 bytes, the caller's
    uint8_t m_RoundKeys[kRoundKeysSize] = {}; // round key r at bytes 16 r to 16 r + 15
};
