#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"

#include <cstdint>

// The header record of a compressed property file: sizes and CRC-32 checksums of the inner file and of its
// compressed bytes, and those bytes. Stored as the object of a binary property file whose type id is the
// fixed kTypeId, so the first eight bytes of such a file identify it. A plain record; one thread at a time.
class qzfile_compressed
{
public:
    static constexpr uint64_t kTypeId = 0xB7EB3CB7C724FEB5ull;
    static constexpr qzstring_view kTypeName{"qzfile_compressed"};

    static void DeclareMembers(qztype& type);

    uint64_t m_SizeUncompressed = 0;     // bytes of the inner file
    uint64_t m_SizeCompressed = 0;       // bytes of m_Compressed
    uint32_t m_ChecksumUncompressed = 0; // CRC-32 of the inner file
    uint32_t m_ChecksumCompressed = 0;   // CRC-32 of m_Compressed
    qzlist<uint8_t> m_Compressed;        // a compression stream of the inner file
};

// The record's type carries the fixed id rather than the hash of its name.
template <> qztype& qztype::Get<qzfile_compressed>();
