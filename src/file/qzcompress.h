#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// The 64-byte header in front of LZHAM-coded data, little-endian in the stream. We neither write nor decode
// LZHAM; the header is recognised only to refuse such data with a clear message.
struct qzcompress_header
{
    static constexpr uint32_t kSize = 64;
    static constexpr uint32_t kMagic = 0xA810BEF4u;
    static constexpr uint64_t kCodecTag = 0x17F34DF32797945Cull;

    uint32_t header_size = kSize;
    uint32_t magic = kMagic;
    uint64_t uncompressed_size = 0; // bytes
    uint64_t total_size = 0;        // bytes: header plus coded stream
    uint64_t reserved0 = 0;
    uint64_t reserved1 = 0;
    uint64_t codec_tag = kCodecTag;
    uint32_t dictionary_log2 = 21;
    uint32_t table_update_rate = 20;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
};

// Packs byte lists into zlib streams and unpacks them again, for the compressed chunk and property files.
// No shared state: every operation may run on any thread at once.
class qzcompress
{
public:
    // Replaces output by one zlib stream of the whole input. Level 0 fastest .. 3 best; any other value is
    // taken as the fastest. False (logged) when zlib fails; output is then unspecified.
    static bool Compress(const qzlist<uint8_t>& input, qzlist<uint8_t>& output, int32_t level);

    // Unpacks input into output. LZHAM data behind a qzcompress_header is refused (logged); everything else is
    // inflated as a zlib stream with InflateZlib. False on any failure; output is then unspecified.
    static bool Decompress(const qzlist<uint8_t>& input, qzlist<uint8_t>& output, uint32_t expected);

    // Inflates one zlib stream (header parsed, bytes after its end ignored). expected 0: output holds exactly
    // the inflated bytes. Otherwise output is exactly expected bytes long, zero past a shorter stream, and a
    // longer stream fails. False (logged) for a truncated or corrupt stream or a bad check value.
    static bool InflateZlib(const qzlist<uint8_t>& input, qzlist<uint8_t>& output, uint32_t expected);

    // Whether bytes carry the LZHAM header (longer than the header, every identifying field set).
    static bool HasLzhamHeader(const uint8_t* bytes, uint64_t length);

    // CRC-32/ISO-HDLC (zlib's crc32) of the bytes; 0 for none.
    static uint32_t Crc32(const uint8_t* bytes, uint64_t length);

    static void ReportError(const char* message); // an error line under "qzcompress", no arguments
};
