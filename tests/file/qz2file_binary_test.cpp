/*
 * Writes objects to binary images in memory, patches or cuts the bytes, and loads them back to
 * check values, return codes and log lines. A record is a 32-byte header of four little-endian
 * 64-bit fields (type id, name hash, size, offset of the first child), followed by a payload or
 * child records, and it is padded to a multiple of 8. Sizes and child offsets count from the start
 * of their own record. The layout test pins these numbers, and the damage tests rely on them for
 * their patch positions.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qz2file_fixture.h"
#include "file/qz2file_target.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
template <typename T> std::vector<uint8_t> Image(T& object)
{
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, Target(object));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order: 44 33 22 11 followed by four zeros gives 0x11223344. The checked at() throws past the end
// instead of reading stray memory.
uint64_t Get64(const std::vector<uint8_t>& bytes, uint64_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | bytes.at(at + i);
    }
    return value;
}

// Counterpart of Get64, lowest byte first. It overwrites eight bytes in place and never grows the
// image.
void Set64(std::vector<uint8_t>& bytes, uint64_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        bytes.at(at + i) = uint8_t(value >> (8 * i));
    }
}

// The first record start (a multiple of 8 from 32 on) whose name field holds the hash.
uint64_t FindRecord(const std::vector<uint8_t>& bytes, uint64_t nameHash)
{
    // Tests every aligned position, not just true record starts, so a payload holding the same
    // eight bytes would match too. A list comes before its elements, which may share its name, so
    // the first hit is the list itself.
    for (uint64_t at = 32; at + 32 <= bytes.size(); at += 8)
    {
        if (Get64(bytes, at + 8) == nameHash)
        {
            return at;
        }
    }
    ADD_FAILURE() << "no record of that name";
    return 0;
}

// Feeds the bytes straight into the loader without a file, which is why the log lines expected in
// these tests name the file as ''.
template <typename T> bool LoadImage(const std::vector<uint8_t>& bytes, T& object)
{
    qz2file loader;
    for (uint8_t b : bytes)
    {
        loader.GetContents().PushBack(b);
    }
    return loader.DetectForm(Target(object));
}

std::string ImageText(qztest_everything& object)
{
    qzstring text;
    qz2file::WriteText(text, Target(object));
    return std::string(text.begin(), text.end());
}

// Hashes the name without its terminating zero. Records carry the registered name, such as A for
// m_A.
constexpr uint64_t kHash(const char* name)
{
    return qzstringhash::FromBytes(name, std::char_traits<char>::length(name)).value;
}
} // namespace

TEST(qz2file, BinaryFourByteMembersGiveRecordsOf36PaddedTo40)
{
    qztest_words words;
    words.m_A = 0x11223344;
    words.m_B = -2;
    words.m_C = 1.5f;
    const std::vector<uint8_t> bytes = Image(words);
    // 32 bytes of root header, 32 of object header and three padded records of 40 make 184. The
    // object's size below is 152 because it leaves out the root header.
    ASSERT_EQ(bytes.size(), 184u);
    const uint64_t classId = qztype::Get<qztest_words>().GetTypeId();
    EXPECT_EQ(Get64(bytes, 0), classId);
    EXPECT_EQ(Get64(bytes, 8), qz2file::kRootNameHash);
    EXPECT_EQ(Get64(bytes, 16), 184u);
    EXPECT_EQ(Get64(bytes, 24), 32u);
    EXPECT_EQ(Get64(bytes, 32), classId);
    EXPECT_EQ(Get64(bytes, 40), kHash("object"));
    EXPECT_EQ(Get64(bytes, 48), 152u);
    EXPECT_EQ(Get64(bytes, 56), 32u);

    // clang-format off
    const struct { uint64_t at; uint64_t typeId; const char* name; } records[] = {
        {64, qztype::Get<uint32_t>().GetTypeId(), "A"},
        {104, qztype::Get<int32_t>().GetTypeId(), "B"},
        {144, qztype::Get<float>().GetTypeId(), "C"},
    };

    // clang-format on
    for (const auto& record : records)
    {
        SCOPED_TRACE(record.name);
        EXPECT_EQ(Get64(bytes, record.at), record.typeId);
        EXPECT_EQ(Get64(bytes, record.at + 8), kHash(record.name));
        // The size counts 32 header bytes and 4 of payload but not the padding. The first-child
        // field of such a leaf holds the padded end, 40, which is also the distance to the next
        // record.
        EXPECT_EQ(Get64(bytes, record.at + 16), 36u);
        EXPECT_EQ(Get64(bytes, record.at + 24), 40u);
        for (uint64_t pad = 36; pad < 40; ++pad)
        {
            EXPECT_EQ(bytes[record.at + pad], 0);
        }
    }
    EXPECT_EQ(bytes[64 + 32], 0x44) << "little-endian payload";

    qztest_words read;
    ASSERT_TRUE(LoadImage(bytes, read));
    EXPECT_EQ(read.m_A, 0x11223344u);
    EXPECT_EQ(read.m_B, -2);
    EXPECT_EQ(read.m_C, 1.5f);
}

TEST(qz2file, BinaryWriteReadWriteGivesIdenticalBytes)
{
    qztest_everything original;
    qztest_FillEverything(original);
    const std::vector<uint8_t> first = Image(original);
    qztest_everything read;
    ASSERT_TRUE(LoadImage(first, read));
    // Comparing whole images covers every member the writer puts out, so a newly registered member
    // is checked without a new line here.
    EXPECT_EQ(Image(read), first);
    EXPECT_EQ(ImageText(read), ImageText(original));
    EXPECT_EQ(read.m_Count, -42) << "the base-class member record binds";

    qzlist<uint8_t> objectRecord;
    // The object record alone equals the file without its 32-byte root header. This works because
    // sizes and offsets are relative, so nothing in the record changes when it moves.
    EXPECT_EQ(qz2file::WriteObjectRecord(objectRecord, Target(original)), first.size() - 32);
    EXPECT_TRUE(std::equal(objectRecord.begin(), objectRecord.end(), first.begin() + 32));
}

TEST(qz2file, BinaryEmptyListRecordEmptiesTheList)
{
    qztest_everything empty;
    const std::vector<uint8_t> bytes = Image(empty);
    const uint64_t points = FindRecord(bytes, kHash("Points"));
    // An empty list is a bare header: its size and its first-child offset are both 32, so no
    // element can follow.
    EXPECT_EQ(Get64(bytes, points + 16), 32u);
    EXPECT_EQ(Get64(bytes, points + 24), 32u);

    qztest_everything object;
    // The target starts out filled, so the zero counts below can only come from the load clearing
    // the lists.
    qztest_FillEverything(object);
    ASSERT_TRUE(LoadImage(bytes, object));
    EXPECT_EQ(object.m_Points.count, 0u);
    EXPECT_EQ(object.m_Doubles.count, 0u);
}

TEST(qz2file, BinarySurplusArrayElementsAreSkipped)
{
    // The source has corners 1 to 4. The first two must arrive in the target, and Mass must keep
    // its 5.0, which shows that the further corners wrote over nothing there.
    qztest_corners4 four;
    for (int i = 0; i < 4; ++i)
    {
        four.m_Corners[i].m_X = i + 1.0;
    }
    qztest_everything object;
    object.m_Mass = 5.0;
    ASSERT_TRUE(LoadImage(Image(four), object));
    EXPECT_EQ(object.m_Corners[0].m_X, 1.0);
    EXPECT_EQ(object.m_Corners[1].m_X, 2.0);
    EXPECT_EQ(object.m_Mass, 5.0);
}

TEST(qz2file, BinaryUnknownRecordsAreReportedExceptForTheQuietNamesAndClasses)
{
    qztest_words words;
    words.m_A = 7;
    const std::vector<uint8_t> bytes = Image(words);
    {
        qztest_cultivation cultivation;
        const qztest_logcapture log;
        ASSERT_TRUE(LoadImage(bytes, cultivation));
        EXPECT_EQ(cultivation.m_A, 7u);
        EXPECT_FALSE(log.Contains("property not found"));
    }
    {
        std::vector<uint8_t> renamed = bytes;
        // Only the name fields of B and C change, at 8 bytes into their records; types, sizes and
        // payloads stay. Both new names belong to those skipped without a log line.
        Set64(renamed, 104 + 8, kHash("face_index_list"));
        Set64(renamed, 144 + 8, kHash("num_vertices"));
        qztest_words read;
        const qztest_logcapture log;
        ASSERT_TRUE(LoadImage(renamed, read));
        EXPECT_FALSE(log.Contains("property not found"));
    }
    {
        qztest_compressed other;
        const qztest_logcapture log;
        ASSERT_TRUE(LoadImage(bytes, other));
        // One line for each of the records A, B and C. An unknown record is only a notice: the
        // load still succeeds and no error is logged.
        EXPECT_EQ(log.Count("file '': property not found in this context qztest_compressed\n"), 3);
        EXPECT_FALSE(log.Contains("ERROR"));
    }
}

TEST(qz2file, BinaryFileOfAnIndependentWriterLoads)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 is not available";
    }
    qztest_tempfolder folder("qz2file_binary");
    const std::string file = folder.File("reference.bin");
    ASSERT_TRUE(qztest_tempfolder::RunReference("qz2file_binary_writer.py", {file}));
    qztest_everything object;
    // This point must vanish, since a list record replaces the old contents instead of adding to
    // them; the count below is 2, not 3.
    object.m_Points.EmplaceBack()->m_X = 99.0;
    qz2file loader;
    const qztest_logcapture log;
    ASSERT_TRUE(loader.LoadFile(qzstring_path::ConstructFromChars(file.size(), file.c_str()), Target(object)));
    EXPECT_TRUE(log.Contains("property not found in this context qztest_everything"));
    EXPECT_EQ(object.m_Count, -7);
    EXPECT_EQ(object.m_Mass, 2.75);
    EXPECT_EQ(object.m_Label, qzstring("reference file"));
    EXPECT_EQ(object.m_U16, 513);
    EXPECT_TRUE(object.m_Bool);
    EXPECT_EQ(object.m_V3.y, -2.0);
    ASSERT_EQ(object.m_Doubles.count, 3u);
    EXPECT_EQ(object.m_Doubles[2], 3.0);
    EXPECT_EQ(object.m_Centre.m_X, -1.5);
    EXPECT_EQ(object.m_Centre.m_Label, qzstring("centre"));
    ASSERT_EQ(object.m_Points.count, 2u);
    EXPECT_EQ(object.m_Points[0].m_X, 1.0);
    EXPECT_EQ(object.m_Points[1].m_Label, qzstring("two"));
    EXPECT_EQ(object.m_Corners[1].m_X, 20.0);
}

TEST(qz2file, BinaryDamagedRecordsStopTheirLevelWithAnErrorLine)
{
    qztest_words words;
    words.m_A = 1;
    words.m_B = 2;
    words.m_C = 3.0f;
    const std::vector<uint8_t> valid = Image(words);

    // A size of 0 would leave the scan stuck on one record, and one below 32 cannot cover the
    // header. B at 104 with size 200 would end at 304, past the object's end at 184. With
    // UINT64_MAX, 104 plus the size wraps round to 103, so a check that merely adds the two would
    // let it pass. The root size must match the file's 184 bytes exactly, so 183 and 185 are both
    // refused at the head.
    struct damage
    {
        const char* name;
        uint64_t at; // the uint64 field patched
        uint64_t value;
        int64_t offset; // the record reported, -1 for a refused head
        uint32_t a;     // A afterwards
        int32_t b;      // B afterwards
    };

    // Records: root 0, object 32, A 64, B 104, C 144; size at +16, first child at +24.
    // clang-format off
    const damage cases[] = {
        {"size 0", 64 + 16, 0, 64, 0, 0},
        {"size below 32", 64 + 16, 20, 64, 0, 0},
        {"size past the parent", 104 + 16, 200, 104, 1, 0},
        {"huge size", 104 + 16, UINT64_MAX, 104, 1, 0},
        {"object size past the file", 32 + 16, 10000, 32, 0, 0},
        {"object first child past its end", 32 + 24, 5000, 32, 0, 0},
        {"object first child inside its header", 32 + 24, 0, 32, 0, 0},
        {"root first child inside its header", 24, 8, 0, 0, 0},
        {"root size one more than the file", 16, 185, -1, 0, 0},
        {"root size one less than the file", 16, 183, -1, 0, 0},
    };
    // clang-format on
    for (const damage& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        Set64(bytes, c.at, c.value);
        qztest_words read;
        const qztest_logcapture log;
        EXPECT_FALSE(LoadImage(bytes, read));
        // Values read before the damage stay in the object although the load fails, so A is 1 when
        // B is the damaged record.
        EXPECT_EQ(read.m_A, c.a);
        EXPECT_EQ(read.m_B, c.b);
        if (c.offset < 0)
        {
            EXPECT_TRUE(log.Contains("ERROR:  (file '' is not a property file or is damaged at its head)\n"))
                << log.GetText();
        }
        else
        {
            EXPECT_TRUE(log.Contains("ERROR:  (file '': damaged record at offset " + std::to_string(c.offset) + ")\n"))
                << log.GetText();
        }
    }
}

TEST(qz2file, BinaryTruncatedAndExtendedFilesAreRefused)
{
    qztest_words words;
    words.m_A = 1;
    const std::vector<uint8_t> valid = Image(words);

    std::vector<uint8_t> longer = valid;
    longer.push_back(0);
    qztest_words read;
    EXPECT_FALSE(LoadImage(longer, read)) << "one trailing byte";

    // C starts at 144, so a cut at 150 leaves it 6 bytes, less than a header. The root still
    // states 184, so the file is refused before anything is read and A stays 0.
    std::vector<uint8_t> cut(valid.begin(), valid.begin() + 150);
    EXPECT_FALSE(LoadImage(cut, read)) << "cut without fixing the root size";
    EXPECT_EQ(read.m_A, 0u);

    // Root and object sizes fixed to the cut length: A and B read, the partial C reported.
    Set64(cut, 16, 150);
    Set64(cut, 48, 150 - 32);
    const qztest_logcapture log;
    EXPECT_FALSE(LoadImage(cut, read));
    EXPECT_EQ(read.m_A, 1u);
    EXPECT_TRUE(log.Contains("damaged record at offset 144"));

    // The root's size field covers bytes 16 to 23, so 20 bytes end in the middle of it.
    std::vector<uint8_t> tiny(valid.begin(), valid.begin() + 20);
    EXPECT_FALSE(LoadImage(tiny, read)) << "no complete size field";
}

TEST(qz2file, BinaryDamagedListAndElementRecordsAreReported)
{
    qztest_everything original;
    qztest_FillEverything(original);
    const std::vector<uint8_t> valid = Image(original);
    const uint64_t points = FindRecord(valid, kHash("Points"));
    // The first element follows the list's own 32-byte header and bears the same name hash, which
    // the next line confirms before any offsets are built on it.
    const uint64_t element = points + 32;
    ASSERT_EQ(Get64(valid, element + 8), kHash("Points"));
    const uint64_t listSize = Get64(valid, points + 16);

    // clang-format off
    const struct { const char* name; uint64_t at; uint64_t value; uint64_t offset; } cases[] = {
        {"list first child 0", points + 24, 0, points},
        {"list first child past its end", points + 24, listSize + 8, points},
        {"element size 0", element + 16, 0, element},
        {"element past the list", element + 16, listSize, element},
        {"element first child past the element", element + 24, 4096, element},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        Set64(bytes, c.at, c.value);
        qztest_everything read;
        const qztest_logcapture log;
        // The load as a whole fails, but only the damaged level stops. The list's own size field
        // is intact in these cases, so the parent can step over the list and read what follows. An
        // element given the full list size would end 32 bytes past the list, because it starts 32
        // bytes in.
        EXPECT_FALSE(LoadImage(bytes, read));
        EXPECT_TRUE(log.Contains("damaged record at offset " + std::to_string(c.offset) + ")"));
        EXPECT_EQ(read.m_Mass, original.m_Mass) << "records before the damage stay read";
        EXPECT_EQ(read.m_Corners[1].m_X, original.m_Corners[1].m_X) << "the parent level goes on";
    }
}

TEST(qz2file, BinaryDeepNestingStopsAtTheDepthLimit)
{
    // Child records nested 5000 deep around one Value record, built from the inside out.
    std::vector<uint8_t> inner(40, 0);
    Set64(inner, 8, kHash("Value"));
    Set64(inner, 16, 40);
    Set64(inner, 24, 40);
    Set64(inner, 32, 0x4014000000000000ull); // 5.0
    const uint64_t levels = 5000;
    // Root and object headers take 64 bytes, the nested headers 160000 and the leaf 40, which
    // makes 160104.
    std::vector<uint8_t> bytes(64 + 32 * levels + inner.size(), 0);
    std::copy(inner.begin(), inner.end(), bytes.end() - int64_t(inner.size()));
    for (uint64_t level = 0; level < levels; ++level)
    {
        const uint64_t at = 64 + 32 * level;
        Set64(bytes, at + 8, kHash("Child"));
        // Each level reaches to the end of the file, so all levels end together and each fits
        // exactly into its parent.
        Set64(bytes, at + 16, bytes.size() - at);
        Set64(bytes, at + 24, 32);
    }
    Set64(bytes, 8, qz2file::kRootNameHash);
    Set64(bytes, 16, bytes.size());
    Set64(bytes, 24, 32);
    Set64(bytes, 32 + 8, kHash("object"));
    Set64(bytes, 32 + 16, bytes.size() - 32);
    Set64(bytes, 32 + 24, 32);
    qztest_node node;
    // The shared node is static and outlives a test, so it is reset first. It must still be 0.0
    // afterwards, as the 5.0 lies far below the limit.
    qztest_node::s_Shared.m_Value = 0.0;
    const qztest_logcapture log;
    // Records nested too deep are skipped, not treated as damage, so the load succeeds and logs
    // the limit once instead of once per level.
    EXPECT_TRUE(LoadImage(bytes, node));
    EXPECT_EQ(qztest_node::s_Shared.m_Value, 0.0);
    EXPECT_EQ(log.Count("records nested deeper than 256 levels skipped"), 1);
}

TEST(qz2file, MutatedBinaryFilesNeverCrash)
{
    qztest_everything original;
    qztest_FillEverything(original);
    const std::vector<uint8_t> valid = Image(original);
    // A fixed seed gives the same mutations on every run, so a crash can be repeated.
    std::mt19937 random(1312);
    for (int i = 0; i < 10000; ++i)
    {
        std::vector<uint8_t> bytes = valid;
        const int edits = 1 + int(random() % 6);
        // A cut at position 0 empties the image, and the next modulo would then divide by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 4)
            {
            case 0:
                bytes[at] = uint8_t(random());
                break;
            case 1: // a header field of a record start
                if (bytes.size() >= 32)
                {
                    // Rounds down to a field boundary, so position 45 gives 40. A field that
                    // starts in the last 8 bytes or later is replaced by position 0, which keeps
                    // the write inside the image.
                    const size_t field = (at / 8) * 8;
                    const uint64_t values[] = {0, 1, 31, 32, 40, random(), UINT64_MAX, bytes.size()};
                    Set64(bytes, field < bytes.size() - 8 ? field : 0, values[random() % 8]);
                }
                break;
            case 2:
                bytes.resize(at);
                break;
            default:
                bytes.erase(bytes.begin() + int64_t(at), bytes.begin() + int64_t(std::min(bytes.size(), at + 8)));
                break;
            }
        }
        // Most cases keep the root size right, so that the records behind it are read.
        if (bytes.size() >= 32 && random() % 4 != 0)
        {
            Set64(bytes, 16, bytes.size());
        }
        qztest_everything object;
        // The result is ignored, since a mutated image may still be valid; the test only asks that
        // the load returns.
        LoadImage(bytes, object);
    }
}
