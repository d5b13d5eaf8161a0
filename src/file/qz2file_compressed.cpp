// The compressed form of property files: a binary file whose object is a qzfile_compressed record holding
// the zlib-compressed bytes of an inner text file or object record.
#include "core/strings/qzbyteform.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qzcompress.h"
#include "file/qzfile_compressed.h"

#include <cstring>

namespace
{
constexpr char kCompressedModule[] = "qzfile_properties_compressed";
constexpr uint64_t kCompressedHeaderSize = 32;
constexpr char kInnerTextHeader[] = "<[file][";
constexpr uint64_t kInnerTextHeaderLength = sizeof(kInnerTextHeader) - 1;
constexpr uint8_t kInnerByteOrderMark[] = {0xEF, 0xBB, 0xBF};
// The form test compares up to this many bytes: the byte-order mark and the text header.
constexpr uint64_t kMinInnerSize = sizeof(kInnerByteOrderMark) + kInnerTextHeaderLength;
// Deflate's largest ratio: no stream inflates to more than 1032 times its length (plus its header), so a
// larger stored size is a lie, and honouring it would allocate it up front.
constexpr uint64_t kInnerMaxInflateRatio = 1032;
constexpr int32_t kSaveLevel = 3;

bool IsText(const uint8_t* data, uint64_t size)
{
    if (size >= kInnerTextHeaderLength && std::memcmp(data, kInnerTextHeader, kInnerTextHeaderLength) == 0)
    {
        return true;
    }
    return size >= kMinInnerSize && std::memcmp(data, kInnerByteOrderMark, sizeof(kInnerByteOrderMark)) == 0 &&
           std::memcmp(data + sizeof(kInnerByteOrderMark), kInnerTextHeader, kInnerTextHeaderLength) == 0;
}

// A record's size and first child fit the bytes from its start to limit.
bool RecordFits(const uint8_t* data, uint64_t start, uint64_t limit)
{
    if (start > limit || limit - start < kCompressedHeaderSize)
    {
        return false;
    }
    const uint64_t size = qzbyteform_ReadUInt64(data + start + 16);
    const uint64_t firstChild = qzbyteform_ReadUInt64(data + start + 24);
    return size >= kCompressedHeaderSize && size <= limit - start && firstChild >= kCompressedHeaderSize &&
           firstChild <= size;
}
} // namespace

bool qz2file::ReadCompressed(const qztyped_pointer& target)
{
    qzfile_compressed record;
    const qztyped_pointer header{&qztype::Get<qzfile_compressed>(), &record};
    // The header is read as a binary file; with a wrong root size it stays zero and the empty stream fails.
    const uint8_t* data = m_Contents.data;
    const uint64_t size = m_Contents.count;
    if (size >= kCompressedHeaderSize && qzbyteform_ReadUInt64(data + 16) == size)
    {
        const uint64_t objectStart = qzbyteform_ReadUInt64(data + 24);
        if (objectStart < size && RecordFits(data, objectStart, size))
        {
            const uint64_t objectSize = qzbyteform_ReadUInt64(data + objectStart + 16);
            const uint64_t firstMember = qzbyteform_ReadUInt64(data + objectStart + 24);
            ReadBinaryMembers(data, size, objectStart + firstMember, objectStart + objectSize, header);
        }
    }

    // Only the low 32 bits of the stored size count, as the decompressor takes 32 bits.
    uint64_t expected = record.m_SizeUncompressed & 0xFFFFFFFFull;
    const uint64_t reachable = record.m_Compressed.count * kInnerMaxInflateRatio + 64;
    expected = expected < reachable ? expected : reachable;
    if (!qzcompress::Decompress(record.m_Compressed, m_Contents, uint32_t(expected)))
    {
        qzsysdebug::Debug(true, kCompressedModule, "(compressed file '%s' cannot be unpacked)\n", m_Path);
        return false;
    }
    record.m_Compressed.FreeAll();

    const uint8_t* inner = m_Contents.data;
    const uint64_t innerSize = m_Contents.count;
    if (innerSize < kMinInnerSize)
    {
        qzsysdebug::Debug(true, kCompressedModule, "(compressed file '%s' unpacks to only %u bytes)\n", m_Path,
                          innerSize);
        return false;
    }
    if (IsText(inner, innerSize))
    {
        return ReadText(inner, innerSize, target);
    }
    // A bare object record; a compressed inner file is not recognised again.
    if (!RecordFits(inner, 0, innerSize))
    {
        qzsysdebug::Debug(true, kCompressedModule, "(compressed file '%s': damaged record at offset %u)\n", m_Path, 0);
        return false;
    }
    const uint64_t end = qzbyteform_ReadUInt64(inner + 16);
    return ReadBinaryMembers(inner, innerSize, qzbyteform_ReadUInt64(inner + 24), end, target);
}

bool qz2file::SaveCompressed(const qzstring_path& path, const qzlist<uint8_t>& inner)
{
    qzfile_compressed record;
    if (!qzcompress::Compress(inner, record.m_Compressed, kSaveLevel))
    {
        qzsysdebug::Debug(true, kCompressedModule, "failed to compress data for '%s'.  size = %u\n", path, inner.count);
        return false;
    }
    record.m_SizeUncompressed = inner.count;
    record.m_SizeCompressed = record.m_Compressed.count;
    record.m_ChecksumUncompressed = qzcompress::Crc32(inner.data, inner.count);
    record.m_ChecksumCompressed = qzcompress::Crc32(record.m_Compressed.data, record.m_Compressed.count);

    qzlist<uint8_t> bytes;
    bytes.Reserve(record.m_Compressed.count + 512); // headers of the seven records and the padding
    WriteBinary(bytes, {&qztype::Get<qzfile_compressed>(), &record});
    if (path.IsEmpty())
    {
        return false;
    }
    if (!qzsysfile_WriteFile(path, bytes))
    {
        qzsysdebug::Debug(true, kCompressedModule, "(failed to write compressed file '%s')\n", path);
        return false;
    }
    return true;
}
