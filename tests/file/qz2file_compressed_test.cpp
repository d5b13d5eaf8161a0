/*
 * Checks the compressed file form, in which a binary file holds one record with two sizes, two
 * checksums and a packed byte stream that contains another file. Save packs the inner bytes and
 * returns what reached the disk; Load writes bytes to disk and reads them through LoadFile, which
 * unpacks them and reads the inner text or object record. Loaded objects are compared through
 * their text form. Several tests patch fixed offsets in the outer file, so those constants must
 * follow the record layout.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysfile_utf8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qz2file_fixture.h"
#include "file/qz2file_target.h"
#include "file/qzcompress.h"
#include "file/qzfile_compressed.h"
#include "support/qztest_bytes.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Offsets in a compressed file: the five value records follow the root and object headers.
constexpr uint64_t kSizeUncompressedAt = 64 + 32;
// Each of the first four records takes 40 bytes, so they start at 64, 104, 144 and 184, with the
// payload 32 bytes in.
constexpr uint64_t kSizeCompressedAt = 104 + 32;
constexpr uint64_t kChecksumUncompressedAt = 144 + 32;
// A checksum record states only 36 bytes, but padding brings it to 40, so the next one still
// starts 40 further on.
constexpr uint64_t kChecksumCompressedAt = 184 + 32;
// The stream comes last because its length varies; everything before it stays at a fixed offset.
constexpr uint64_t kCompressedAt = 224 + 32;

qzstring_path PackedPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

uint64_t U64(const std::vector<uint8_t>& bytes, uint64_t at)
{
    uint64_t value = 0;
    // Copying avoids an unaligned read. There is no bounds check, so the caller must make sure
    // that eight bytes follow the offset.
    std::memcpy(&value, bytes.data() + at, sizeof(value)); // little-endian host
    return value;
}

void PutU64(std::vector<uint8_t>& bytes, uint64_t at, uint64_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

using qztest_bytes::ToList;
using qztest_bytes::ToVector;

// Narrows each 16-bit unit to its low byte, so 0x0141 becomes 0x41. That is enough to compare
// these objects, but two texts that differ only in the high bytes would look equal.
std::string ObjectText(const qztyped_pointer& target)
{
    qzstring text;
    qz2file::WriteText(text, target);
    std::string out;
    for (char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}

// The text form of an object as UTF-8 bytes, as SaveFile writes it.
std::vector<uint8_t> TextFile(const qztyped_pointer& target)
{
    qzstring text;
    qz2file::WriteText(text, target);
    qzlist<uint8_t> bytes;
    qzstring_EncodeUtf8(text, bytes);
    return ToVector(bytes);
}

// The test framework builds a new fixture for each test, so the folder object is not shared
// between tests. Save and Load use different default file names, so a nested Load(Save(...))
// writes its own input and does not simply find the file Save left behind.
class qz2file_compressed : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return m_Folder.File(name); }

    // Saves inner compressed and answers the file's bytes.
    std::vector<uint8_t> Save(const std::vector<uint8_t>& inner, const std::string& name = "packed.mcf")
    {
        EXPECT_TRUE(qz2file::SaveCompressed(PackedPath(File(name)), ToList(inner)));
        return qztest_tempfolder::Read(File(name));
    }

    bool Load(const std::vector<uint8_t>& bytes, qztest_everything& object, const std::string& name = "load.mcf")
    {
        qztest_tempfolder::Write(File(name), bytes);
        // A new loader for each call, so no contents from an earlier file can carry over.
        qz2file loader;
        return loader.LoadFile(PackedPath(File(name)), Target(object));
    }

    qztest_tempfolder m_Folder{"qz2file_compressed_test"};
};
} // namespace

TEST_F(qz2file_compressed, RecordIsRegisteredWithItsFixedIdAndMembers)
{
    const qztype& type = qztype::Get<qzfile_compressed>();
    // This id is also the first eight bytes of every file saved here, so changing it changes the
    // file format and not just the type registry.
    EXPECT_EQ(type.GetTypeId(), 0xB7EB3CB7C724FEB5ull);
    EXPECT_TRUE(type.GetBases().IsEmpty());
    const char* const names[] = {"SizeUncompressed", "SizeCompressed", "ChecksumUncompressed", "ChecksumCompressed",
                                 "Compressed"};
    const char* const kinds[] = {"uint64", "uint64", "uint32", "uint32", "list_uint8"};
    ASSERT_EQ(type.GetMembers().GetCount(), 5u);
    for (uint64_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(names[i]);
        const qzmemberbase* member = type.GetMembers()[i];
        EXPECT_EQ(member->GetNameHash(), qzstringhash::FromBytes(names[i], std::strlen(names[i])).GetValue());
        const qzstring_u8 kind = member->GetTypeName();
        EXPECT_EQ(std::string(kind.GetData(), kind.GetLength()), kinds[i]);
    }
    // CreateInstance returns a pointer without the class type, so it is cast back before use; the
    // caller owns the object and deletes it below.
    auto* made = static_cast<qzfile_compressed*>(type.CreateInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_SizeUncompressed, 0u);
    EXPECT_EQ(made->m_ChecksumCompressed, 0u);
    EXPECT_EQ(made->m_Compressed.count, 0u);
    delete made;
}

TEST_F(qz2file_compressed, ByteListTextIsDecimalsCutToEightBits)
{
    qzfile_compressed record;
    record.m_Compressed.PushBack(0);
    record.m_Compressed.PushBack(7);
    record.m_Compressed.PushBack(255);
    // A space follows every number, the last one included, so the closing bracket comes after a
    // space.
    EXPECT_NE(ObjectText(Target(record)).find("<[list_uint8][Compressed][0 7 255 ]>"), std::string::npos);

    const qzmemberbase* member = qztype::Get<qzfile_compressed>().FindProperty("Compressed", 10);
    ASSERT_NE(member, nullptr);
    // Replaces the three old bytes instead of adding to them. Leading blanks and tabs are
    // accepted, and 258 keeps only its low eight bits, 258 - 256 = 2.
    member->FromText(&record, qzstring("  1 258\t3  "));
    EXPECT_EQ(ToVector(record.m_Compressed), (std::vector<uint8_t>{1, 2, 3}));
    // Appends one zero element and returns a pointer to it, which must not be null.
    ASSERT_NE(member->AppendNew(&record), nullptr);
    EXPECT_EQ(ToVector(record.m_Compressed), (std::vector<uint8_t>{1, 2, 3, 0}));
}

TEST_F(qz2file_compressed, ThreeCompressedBytesGiveThe264ByteLayout)
{
    qzfile_compressed record;
    // Eight different byte values, so that swapped or shifted bytes cannot go unnoticed.
    record.m_SizeUncompressed = 0x0102030405060708ull;
    record.m_SizeCompressed = 3;
    record.m_ChecksumUncompressed = 0xA1B2C3D4u;
    record.m_ChecksumCompressed = 0x11223344u;
    for (uint8_t b : {0x78, 0x9C, 0x03})
    {
        record.m_Compressed.PushBack(b);
    }
    qzlist<uint8_t> list;
    // The last record starts at 224 and holds 32 header bytes and 3 data bytes, padded to 40,
    // hence 264.
    ASSERT_EQ(qz2file::WriteBinary(list, Target(record)), 264u);
    const std::vector<uint8_t> bytes = ToVector(list);

    // The ids are spelled out instead of being asked from the type registry, so a changed id fails
    // here even if writer and reader still agree with each other.
    constexpr uint64_t kCompressed = 0xB7EB3CB7C724FEB5ull;
    constexpr uint64_t kUInt64 = 0xf382702ad28e62bcull;
    constexpr uint64_t kUInt32 = 0xc23e709884af8c9eull;
    constexpr uint64_t kUInt8 = 0x020202020256769eull;

    // One expected header per record. The byte list bears the type id of its element, and its size
    // is 35: 32 for the header and one per byte, since bytes are stored directly and not as
    // records of their own.
    struct Row
    {
        uint64_t offset, type, name, size, firstChild;
    };

    // clang-format off
    const Row rows[] = {
        {0,   kCompressed, 0xEC5F6D20CB86E3C3ull,                               264, 32},
        {32,  kCompressed, qzstringhash::Compute("object").value,               232, 32},
        {64,  kUInt64,     qzstringhash::Compute("SizeUncompressed").value,     40,  40},
        {104, kUInt64,     qzstringhash::Compute("SizeCompressed").value,       40,  40},
        {144, kUInt32,     qzstringhash::Compute("ChecksumUncompressed").value, 36,  40},
        {184, kUInt32,     qzstringhash::Compute("ChecksumCompressed").value,   36,  40},
        {224, kUInt8,      qzstringhash::Compute("Compressed").value,           35,  40},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(U64(bytes, row.offset), row.type);
        EXPECT_EQ(U64(bytes, row.offset + 8), row.name);
        EXPECT_EQ(U64(bytes, row.offset + 16), row.size);
        EXPECT_EQ(U64(bytes, row.offset + 24), row.firstChild);
    }
    EXPECT_EQ(U64(bytes, kSizeUncompressedAt), 0x0102030405060708ull);
    EXPECT_EQ(U64(bytes, kSizeCompressedAt), 3u);
    // Reading all eight bytes at once checks the value and the zero padding together.
    EXPECT_EQ(U64(bytes, kChecksumUncompressedAt), 0xA1B2C3D4u) << "4 bytes and 4 zero bytes";
    EXPECT_EQ(U64(bytes, kChecksumCompressedAt), 0x11223344u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kCompressedAt, bytes.end()),
              (std::vector<uint8_t>{0x78, 0x9C, 0x03, 0, 0, 0, 0, 0}));
}

TEST_F(qz2file_compressed, SavedFileCarriesSizesChecksumsAndTheStream)
{
    qztest_everything object;
    qztest_FillEverything(object);
    const std::vector<uint8_t> inner = TextFile(Target(object));
    const std::vector<uint8_t> bytes = Save(inner);
    ASSERT_GE(bytes.size(), 264u);
    // The type id with its lowest byte first, as it lies in the file.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0xB5, 0xFE, 0x24, 0xC7, 0xB7, 0x3C, 0xEB, 0xB7}));
    EXPECT_EQ(U64(bytes, 16), bytes.size());
    const uint64_t packedSize = U64(bytes, kSizeCompressedAt);
    // The record's size and the stated compressed size must agree; neither counts the padding
    // after the stream.
    ASSERT_EQ(U64(bytes, 224 + 16), 32 + packedSize);
    // Cut at the stated size, because padding bytes included here would change the checksum.
    const std::vector<uint8_t> packed(bytes.begin() + kCompressedAt, bytes.begin() + kCompressedAt + packedSize);
    EXPECT_EQ(U64(bytes, kSizeUncompressedAt), inner.size());
    // The first checksum covers the inner file as it was before packing, the second the packed
    // stream. The cast drops the four padding bytes read along with the value.
    EXPECT_EQ(uint32_t(U64(bytes, kChecksumUncompressedAt)), qzcompress::Crc32(inner.data(), inner.size()));
    EXPECT_EQ(uint32_t(U64(bytes, kChecksumCompressedAt)), qzcompress::Crc32(packed.data(), packed.size()));
    qzlist<uint8_t> unpacked;
    ASSERT_TRUE(qzcompress::Decompress(ToList(packed), unpacked, 0));
    EXPECT_EQ(ToVector(unpacked), inner);
}

TEST_F(qz2file_compressed, InnerTextLoadsLikeThePlainTextFile)
{
    qztest_everything original;
    qztest_FillEverything(original);
    std::vector<uint8_t> text = TextFile(Target(original));
    // The UTF-8 byte-order mark. The text must load the same with it and without it, both plain
    // and packed.
    std::vector<uint8_t> marked = {0xEF, 0xBB, 0xBF};
    marked.insert(marked.end(), text.begin(), text.end());
    for (const std::vector<uint8_t>* inner : {&text, &marked})
    {
        SCOPED_TRACE(inner == &text ? "plain" : "with byte-order mark");
        qztest_everything fromText;
        // The plain load comes first, so a failure there points at the text reader and not at the
        // unpacking.
        ASSERT_TRUE(Load(*inner, fromText, "plain.mcf"));
        qztest_everything fromCompressed;
        ASSERT_TRUE(Load(Save(*inner), fromCompressed));
        EXPECT_EQ(ObjectText(Target(fromCompressed)), ObjectText(Target(fromText)));
        EXPECT_EQ(ObjectText(Target(fromCompressed)), ObjectText(Target(original)));
    }
}

TEST_F(qz2file_compressed, InnerObjectRecordLoadsItsMembers)
{
    qztest_everything original;
    qztest_FillEverything(original);
    qzlist<uint8_t> record;
    // A binary inner file is the bare object record, without the root header a standalone binary
    // file has.
    qz2file::WriteObjectRecord(record, Target(original));
    qztest_everything read;
    qztest_logcapture log;
    ASSERT_TRUE(Load(Save(ToVector(record)), read));
    EXPECT_EQ(ObjectText(Target(read)), ObjectText(Target(original)));
    EXPECT_FALSE(log.Contains("property not found"));
}

TEST_F(qz2file_compressed, InnerCompleteBinaryFileBindsOnlyAnUnknownObject)
{
    qztest_everything original;
    qztest_FillEverything(original);
    qzlist<uint8_t> file;
    qz2file::WriteBinary(file, Target(original));
    const std::vector<uint8_t> bytes = Save(ToVector(file));
    qztest_everything read;
    const std::string before = ObjectText(Target(read));
    qztest_logcapture log;
    ASSERT_TRUE(Load(bytes, read));
    // The inner root header is taken for the object record itself, so its single child, named
    // object, is looked up as a member and not found. That gives one notice, binds nothing and
    // still counts as a successful load.
    EXPECT_EQ(log.Count("file '" + File("load.mcf") + "': property not found in this context qztest_everything\n"), 1);
    // Counting line ends shows that the notice is the only line logged.
    EXPECT_EQ(log.Count("\n"), 1) << log.GetText();
    EXPECT_EQ(ObjectText(Target(read)), before);
}

TEST_F(qz2file_compressed, ChecksumsAndCompressedSizeAreNotVerified)
{
    qztest_everything original;
    qztest_FillEverything(original);
    std::vector<uint8_t> bytes = Save(TextFile(Target(original)));
    // Three stated values are made wrong while the stream and its record stay intact. The load
    // must still give the full object, so a reader that began to check these fields would reject
    // files accepted today. SizeUncompressed is left alone, because it does limit the unpacking.
    PutU64(bytes, kChecksumUncompressedAt, 0xDEADBEEF);
    PutU64(bytes, kChecksumCompressedAt, 0x12345678);
    PutU64(bytes, kSizeCompressedAt, 1);
    qztest_everything read;
    ASSERT_TRUE(Load(bytes, read));
    EXPECT_EQ(ObjectText(Target(read)), ObjectText(Target(original)));
}

TEST_F(qz2file_compressed, LoadsFileOfIndependentWriter)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    qztest_everything original;
    qztest_FillEverything(original);
    const std::vector<uint8_t> text = TextFile(Target(original));
    qztest_tempfolder::Write(File("inner.txt"), text);
    // The inner text is handed over as a file and packed by a separate script, so a mistake shared
    // by this writer and reader would still show.
    ASSERT_TRUE(
        qztest_tempfolder::RunReference("qz2file_compressed_writer.py", {File("python.mcf"), File("inner.txt")}));
    qztest_everything fromText;
    ASSERT_TRUE(Load(text, fromText, "plain.mcf"));
    qztest_everything read;
    qz2file loader;
    ASSERT_TRUE(loader.LoadFile(PackedPath(File("python.mcf")), Target(read)));
    EXPECT_EQ(ObjectText(Target(read)), ObjectText(Target(fromText)));
}

TEST_F(qz2file_compressed, DamagedFilesFailAndLeaveTheObjectUntouched)
{
    qztest_everything original;
    qztest_FillEverything(original);
    const std::vector<uint8_t> good = Save(TextFile(Target(original)));
    qzlist<uint8_t> record;
    qz2file::WriteObjectRecord(record, Target(original));
    std::vector<uint8_t> longRecord = ToVector(record);
    // States 8 bytes more than the record has, so it ends past the unpacked contents.
    PutU64(longRecord, 16, longRecord.size() + 8);
    std::vector<uint8_t> badChild = ToVector(record);
    // Children start at 32 at the earliest; 16 points into the record's own header.
    PutU64(badChild, 24, 16);

    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };

    std::vector<Case> cases;
    std::vector<uint8_t> bytes = good;
    PutU64(bytes, 16, good.size() + 1);
    cases.push_back({"wrong root size", bytes, "cannot be unpacked"});
    bytes = good;
    // The root size is left as it was, so it no longer matches the shortened file.
    bytes.resize(good.size() - 8);
    cases.push_back({"cut short", bytes, "cannot be unpacked"});
    bytes = good;
    // Leaves the first two bytes of the stream alone and damages the ten after them. The exclusive
    // or with a nonzero value changes every byte it touches.
    for (uint64_t i = kCompressedAt + 2; i < kCompressedAt + 12; ++i)
    {
        bytes[i] ^= 0x5A;
    }
    cases.push_back({"damaged stream", bytes, "cannot be unpacked"});
    bytes = good;
    // The stream unpacks to far more than 5 bytes, and going over the stated size is an error, not
    // a reason to cut the output.
    PutU64(bytes, kSizeUncompressedAt, 5);
    cases.push_back({"stream longer than its stated size", bytes, "cannot be unpacked"});
    cases.push_back({"ten bytes of text", Save({'<', '[', 'f', 'i', 'l', 'e', ']', '[', ']', '['}), "only 10 bytes"});
    // The outer file is valid in this case and the next two, so unpacking works and the error
    // comes from the inner record; 20 bytes cannot hold a 32-byte header.
    cases.push_back({"no room for a record", Save(std::vector<uint8_t>(20, 7)), "damaged record at offset 0"});
    cases.push_back({"record past the contents", Save(longRecord), "damaged record at offset 0"});
    cases.push_back({"first child inside the header", Save(badChild), "damaged record at offset 0"});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qztest_everything read;
        // The text is taken before the load, so the comparison at the end shows that a failed load
        // changed no written member.
        const std::string before = ObjectText(Target(read));
        qztest_logcapture log;
        EXPECT_FALSE(Load(c.bytes, read));
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        EXPECT_EQ(ObjectText(Target(read)), before);
    }
}

TEST_F(qz2file_compressed, OverstatedSizeIsCappedAndStillLoads)
{
    qztest_everything original;
    qztest_FillEverything(original);
    qzlist<uint8_t> record;
    qz2file::WriteObjectRecord(record, Target(original));
    std::vector<uint8_t> bytes = Save(ToVector(record));
    // Claims almost 4 GiB for a small record. A stated size that is too large is harmless because
    // the stream simply ends earlier, whereas one that is too small makes the load fail.
    PutU64(bytes, kSizeUncompressedAt, 0xFFFFFFFFull);
    qztest_everything read;
    ASSERT_TRUE(Load(bytes, read));
    EXPECT_EQ(ObjectText(Target(read)), ObjectText(Target(original)));
}

TEST_F(qz2file_compressed, SaveRefusesEmptyAndUnwritablePaths)
{
    const qzlist<uint8_t> inner = ToList({'<', '[', 'f', 'i', 'l', 'e', ']', '[', ']', '[', ']', '>'});
    EXPECT_FALSE(qz2file::SaveCompressed(qzstring_path(), inner));
    qztest_logcapture log;
    // The parent folder does not exist, so the file cannot be opened for writing; the call must
    // return false and log the path.
    EXPECT_FALSE(qz2file::SaveCompressed(PackedPath(File("missing/folder/out.mcf")), inner));
    EXPECT_TRUE(log.Contains("(failed to write compressed file '")) << log.GetText();

    // An empty inner file still makes a valid stream, which unpacks to too little to read.
    const std::vector<uint8_t> empty = Save({});
    qztest_everything read;
    EXPECT_FALSE(Load(empty, read));
}

TEST_F(qz2file_compressed, MutatedFilesNeverCrash)
{
    qztest_everything original;
    qztest_FillEverything(original);
    qzlist<uint8_t> record;
    qz2file::WriteObjectRecord(record, Target(original));
    // The loop alternates between the two by the parity of i, so the text reader and the record
    // reader get 200 runs each.
    const std::vector<std::vector<uint8_t>> sources = {Save(TextFile(Target(original))), Save(ToVector(record))};
    std::mt19937 random(20261213);
    for (int i = 0; i < 400; ++i)
    {
        std::vector<uint8_t> bytes = sources[i % 2];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // Mostly inside the stream, where damage reaches the inner file.
            const uint64_t at =
                random() % 3 == 0 ? random() % bytes.size() : kCompressedAt + random() % (bytes.size() - kCompressedAt);
            // Edits replace bytes and never change the length, so the root size stays right unless
            // an edit hits it, and most runs get past the outer head.
            bytes[at] = uint8_t(random());
        }
        qztest_everything read;
        // Either result is accepted, as an edit may leave the file loadable; the load only has to
        // return.
        Load(bytes, read);
    }
}
