/*
 * Checks how qzfile loads binary chunk files. Inputs are byte images, mostly built with the test
 * writer and sometimes patched by hand, that go to a temporary folder, through Load, and come back
 * as a tree whose nodes, values and counters are compared. Loads inside one test share m_File, so
 * a second load there also checks that the counters start again. Types are registered before each
 * test. Beyond plain loading, the tests cover renaming by dictionary, damaged records, the depth
 * limit, the window cache and children read on demand.
 */
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_testinput.h"
#include "support/qztest_chunkwriter.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class qzfile_load : public ::testing::Test
{
protected:
    void SetUp() override { qzfile::RegisterTypes(); }

    qzfile_chunkref LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "test.bin")
    {
        const std::string path = m_Folder.File(name);
        qztest_tempfolder::Write(path, bytes);
        return m_File.Load(Path(path));
    }

    qztest_tempfolder m_Folder{"qzfile_load_test"};
    qzfile m_File;
};

// GetValue leaves its target alone when the child is missing or has another type, so the result is
// then the fallback. Such a miss also raises the file's error count: asking for an absent "one"
// with fallback 99 yields 99 and one error.
uint64_t ValueU64(qzfile& file, qztree_node* node, const std::string& name, uint64_t fallback = 0)
{
    uint64_t value = fallback;
    file.GetValue(node, W::Name(name), W::Type("uint64"), value);
    return value;
}

int CountChildren(const qztree_node* node)
{
    int n = 0;
    for (const qztree_node* child = node->first_child; child != nullptr; child = child->next)
    {
        ++n;
    }
    return n;
}

// Ids, sizes and payload bytes of two trees, depth first.
void ExpectSameTree(const qztree_node* a, const qztree_node* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->data->m_TypeId, b->data->m_TypeId);
    EXPECT_EQ(a->data->m_NameId, b->data->m_NameId);
    EXPECT_EQ(a->data->m_TotalSize, b->data->m_TotalSize);
    EXPECT_EQ(a->data->m_FirstChildOffset, b->data->m_FirstChildOffset);
    EXPECT_EQ(a->data->GetCount(), b->data->GetCount());
    // Equal child counts must be settled first, because the loop below tests x alone and would
    // follow a null y if b had fewer children.
    ASSERT_EQ(CountChildren(a), CountChildren(b));
    for (const qztree_node *x = a->first_child, *y = b->first_child; x != nullptr; x = x->next, y = y->next)
    {
        ExpectSameTree(x, y);
    }
}

// The sample tree of tests/reference/qzfile_reference.py, written by the test writer.
std::vector<uint8_t> Sample()
{
    // This id stands in the record holding "Field One" and again in the dictionary entry with the
    // text "title". Loading therefore renames the record, and tests look it up as
    // W::Name("title"), not by this number.
    const uint64_t storedTitle = 0x1234567890ABCDEFull;
    return W::Write(W::Chunk(
        "file", "root", {},
        {W::Chunk("uint64", "count", W::Value(uint64_t(7))), W::Chunk("uint32", "flags", W::Value(0xDEADBEEFu)),
         W::Chunk("float64", "scale", W::Value(2.5)), W::ChunkId("string8", storedTitle, W::Text("Field One")),
         W::Chunk("vecnuint8", "blob", W::Array<uint8_t>({1, 2, 3, 250, 251})),
         W::Chunk("vecnfloat32", "curve", W::Array<float>({0.5f, -1.25f, 3.0f})),
         W::Chunk("generic", "group", {},
                  {W::Chunk("uint32", "entry", W::Value(1u)), W::Chunk("uint32", "other", W::Value(9u)),
                   W::Chunk("uint32", "entry", W::Value(2u))}),
         W::Chunk("dictionary", "dictionary", {}, {W::ChunkId("string8", storedTitle, W::Text("title"))})}));
}
} // namespace

// A root that was never loaded has total size 32 and first child offset 32, a bare header with no
// room for children. The lookup must return null without adding nodes, though m_ChildrenRead is
// still 0.
TEST_F(qzfile_load, NewObjectHoldsAnEmptyFileRoot)
{
    qzfile file;
    qztree_node* root = file.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->data->m_TypeId, W::Type("file"));
    EXPECT_EQ(root->data->m_NameId, qzfile_chunk::kDefaultNameId);
    EXPECT_EQ(root->data->m_TotalSize, 32u);
    EXPECT_EQ(root->data->m_FirstChildOffset, 32u);
    EXPECT_EQ(root->data->m_ChildrenRead, 0);
    EXPECT_EQ(file.FindChild(root, W::Name("x")), nullptr);
    EXPECT_EQ(root->first_child, nullptr);
}

// The image is a single 32-byte header. Unlike the root of a new object, a loaded one is marked as
// having its children read, even when there are none.
TEST_F(qzfile_load, LoadsLoneFileRecordAsRootWithoutChildren)
{
    const qzfile_chunkref ref = LoadBytes(W::Header(W::Type("file"), W::Name("root"), 32, 32));
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ref.file, &m_File);
    EXPECT_EQ(ref.node->first_child, nullptr);
    EXPECT_EQ(ref.node->data->m_ChildrenRead, 1);
    EXPECT_EQ(m_File.GetErrorCount(), 0);
    EXPECT_EQ(m_File.GetImage().count, 32u);
}

TEST_F(qzfile_load, SkipsPayloadOfTypesWithoutValueAndReadsChildren)
{
    for (const char* type : {"generic", "file", "dictionary", "unknown type name"})
    {
        SCOPED_TRACE(type);
        // Below a wrapper: a "dictionary" directly under the root would be taken as the file's dictionary.
        const std::vector<uint8_t> file =
            W::Write(W::Chunk("file", "root", {},
                              {W::Chunk("generic", "wrap", {},
                                        {W::Chunk(type, "holder", std::vector<uint8_t>(24, 0xAB),
                                                  {W::Chunk("uint64", "inner", W::Value(uint64_t(42)))})}),
                               W::Chunk("uint64", "after", W::Value(uint64_t(5)))}));
        const qzfile_chunkref ref = LoadBytes(file);
        ASSERT_NE(ref.node, nullptr);
        qztree_node* holder = m_File.FindChild(m_File.FindChild(ref.node, W::Name("wrap")), W::Name("holder"));
        ASSERT_NE(holder, nullptr);
        // The 32-byte header plus 24 payload bytes of 0xAB put the first child at 56. Reading from
        // 32 instead would take payload as a record header.
        EXPECT_EQ(holder->data->m_FirstChildOffset, 56u);
        EXPECT_EQ(holder->data->GetData(), nullptr);
        EXPECT_EQ(ValueU64(m_File, holder, "inner"), 42u);
        EXPECT_EQ(ValueU64(m_File, ref.node, "after"), 5u);
        EXPECT_EQ(m_File.GetErrorCount(), 0);
    }
}

// One dictionary entry renames two chunks here: the outer generic and the uint64 inside it both
// carry 0x77. The remap count is 1, so it counts entries and not renamed chunks. After the load
// the stored id no longer finds the chunk.
TEST_F(qzfile_load, DictionaryRenamesStoredIds)
{
    const uint64_t stored = 0x77;
    const std::vector<uint8_t> file = W::Write(
        W::Chunk("file", "root", {},
                 {W::ChunkId("generic", stored, {}, {W::ChunkId("uint64", stored, W::Value(uint64_t(3)))}),
                  W::Chunk("dictionary", "dictionary", {}, {W::ChunkId("string8", stored, W::Text("scenery_info"))})}));
    const qzfile_chunkref ref = LoadBytes(file);
    ASSERT_NE(ref.node, nullptr);
    qztree_node* info = m_File.FindChild(ref.node, W::Name("scenery_info"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->data->m_NameId, W::Name("scenery_info"));
    EXPECT_EQ(ValueU64(m_File, info, "scenery_info"), 3u); // subtrees are remapped too
    EXPECT_EQ(m_File.FindChild(ref.node, stored), nullptr);
    EXPECT_EQ(m_File.GetRemapCount(), 1u);
}

// The first dictionary would map 1 to "one", but d2 takes its place, so id 2 is renamed and id 1
// is not. Asking for "one" gives the fallback and an error, while the number 1 still finds the
// chunk.
TEST_F(qzfile_load, OnlyTheLastDictionaryCounts)
{
    const std::vector<uint8_t> file = W::Write(
        W::Chunk("file", "root", {},
                 {W::ChunkId("uint64", 1, W::Value(uint64_t(10))), W::ChunkId("uint64", 2, W::Value(uint64_t(20))),
                  W::Chunk("dictionary", "d1", {}, {W::ChunkId("string8", 1, W::Text("one"))}),
                  W::Chunk("dictionary", "d2", {}, {W::ChunkId("string8", 2, W::Text("two"))})}));
    const qzfile_chunkref ref = LoadBytes(file);
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ValueU64(m_File, ref.node, "two"), 20u);
    EXPECT_EQ(m_File.GetErrorCount(), 0);
    EXPECT_EQ(ValueU64(m_File, ref.node, "one", 99), 99u);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
    EXPECT_NE(m_File.FindChild(ref.node, 1), nullptr);
}

// The entry for id 5 is a uint32, not a string8. It costs one error yet still takes part in the
// mapping, so the chunk ends up under the hash of the empty name instead of keeping 5.
TEST_F(qzfile_load, DictionaryEntryWithoutTextMapsToEmptyName)
{
    const std::vector<uint8_t> file =
        W::Write(W::Chunk("file", "root", {},
                          {W::ChunkId("uint64", 5, W::Value(uint64_t(1))),
                           W::Chunk("dictionary", "dictionary", {}, {W::ChunkId("uint32", 5, W::Value(0u))})}));
    const qzfile_chunkref ref = LoadBytes(file);
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
    EXPECT_NE(m_File.FindChild(ref.node, W::Name("")), nullptr);
}

TEST_F(qzfile_load, FindsRepeatedNamesInOrder)
{
    const qzfile_chunkref ref = LoadBytes(Sample());
    ASSERT_NE(ref.node, nullptr);
    qztree_node* group = m_File.FindChild(ref.node, W::Name("group"), W::Type("generic"));
    ASSERT_NE(group, nullptr);
    qztree_node* first = m_File.FindChild(group, W::Name("entry"));
    ASSERT_NE(first, nullptr);
    // FindNextSibling goes on to the next sibling with the same name id, passing over "other" with
    // its value 9 between the two entries.
    qztree_node* second = m_File.FindNextSibling(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*static_cast<const uint32_t*>(first->data->m_Value), 1u);
    EXPECT_EQ(*static_cast<const uint32_t*>(second->data->m_Value), 2u);
    EXPECT_EQ(m_File.FindNextSibling(second), nullptr);
    EXPECT_EQ(m_File.FindChild(ref.node, W::Name("group"), W::Type("uint32")), nullptr);
}

TEST_F(qzfile_load, GetValueCopiesOrKeepsDefaultAndCounts)
{
    const qzfile_chunkref ref = LoadBytes(Sample());
    ASSERT_NE(ref.node, nullptr);
    qzstring title;
    EXPECT_TRUE(m_File.GetValue(ref.node, W::Name("title"), W::Type("string8"), title));
    EXPECT_TRUE(title == qzstring("Field One"));
    double scale = 0;
    EXPECT_TRUE(m_File.GetValue(ref.node, W::Name("scale"), W::Type("float64"), scale));
    EXPECT_EQ(scale, 2.5);
    uint32_t flags = 0;
    EXPECT_TRUE(m_File.GetValue(ref.node, W::Name("flags"), W::Type("uint32"), flags));
    EXPECT_EQ(flags, 0xDEADBEEFu);
    EXPECT_EQ(m_File.GetErrorCount(), 0);

    uint64_t missing = 123;
    EXPECT_FALSE(m_File.GetValue(ref.node, W::Name("nothing"), W::Type("uint64"), missing));
    EXPECT_EQ(missing, 123u);
    // A chunk found by name but with another type counts as missing: flags is a uint32, so the
    // uint64 target keeps 456 and a second error is counted.
    uint64_t wrongType = 456;
    EXPECT_FALSE(m_File.GetValue(ref.node, W::Name("flags"), W::Type("uint64"), wrongType));
    EXPECT_EQ(wrongType, 456u);
    EXPECT_EQ(m_File.GetErrorCount(), 2);
}

TEST_F(qzfile_load, MatchesTreeOfIndependentWriter)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    const std::string theirs = m_Folder.File("theirs.bin");
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzfile_reference.py", {"sample", theirs}));
    EXPECT_TRUE(qztest_tempfolder::Read(theirs) == Sample());

    // A second qzfile is needed because one object holds one tree: loading both files into m_File
    // would replace the first tree before the comparison.
    qzfile other;
    const qzfile_chunkref a = other.Load(Path(theirs));
    const qzfile_chunkref b = LoadBytes(Sample());
    ExpectSameTree(a.node, b.node);
    qztree_node* curve = other.FindChild(a.node, W::Name("curve"));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->data->GetCount(), 3u);
    EXPECT_EQ(static_cast<const float*>(curve->data->GetData())[1], -1.25f);
}

TEST_F(qzfile_load, SecondLoadStartsAfresh)
{
    LoadBytes(Sample(), "a.bin");
    uint64_t ignored = 0;
    // These two calls raise the counters: the failed lookup adds an error and the read opens a
    // window, so the zeros after the second load show a real reset.
    m_File.GetValue(m_File.GetRoot(), W::Name("nothing"), W::Type("uint64"), ignored);
    m_File.ReadWindow(0, 10);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
    EXPECT_EQ(m_File.GetRemapCount(), 1u);
    EXPECT_EQ(m_File.GetWindowCount(), 1u);

    const qzfile_chunkref ref = LoadBytes(W::Write(W::Chunk("file", "other")), "b.bin");
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ref.node->data->m_NameId, W::Name("other"));
    EXPECT_EQ(m_File.GetErrorCount(), 0);
    EXPECT_EQ(m_File.GetRemapCount(), 0u);
    EXPECT_EQ(m_File.GetWindowCount(), 0u);
    EXPECT_EQ(m_File.GetImage().count, 32u);
}

// A failed load still returns the file pointer; the node is what turns null. The count is 1 after
// both failures, not 2, because Load starts counting again.
TEST_F(qzfile_load, MissingOrEmptyFileCountsOneError)
{
    const qzfile_chunkref missing = m_File.Load(Path(m_Folder.File("absent.bin")));
    EXPECT_EQ(missing.node, nullptr);
    EXPECT_EQ(missing.file, &m_File);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
    EXPECT_EQ(m_File.GetRoot(), nullptr);

    const qzfile_chunkref empty = LoadBytes({});
    EXPECT_EQ(empty.node, nullptr);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
}

// Clear drops the tree but not the image or the path, so a non-empty image is no sign that a tree
// exists.
TEST_F(qzfile_load, ClearKeepsImageAndPath)
{
    LoadBytes(Sample());
    const uint64_t size = m_File.GetImage().count;
    m_File.Clear();
    EXPECT_EQ(m_File.GetRoot(), nullptr);
    EXPECT_EQ(m_File.GetImage().count, size);
    EXPECT_FALSE(m_File.GetPath().GetLength() == 0);
}

TEST_F(qzfile_load, RefusesDamagedFiles)
{
    const std::vector<uint8_t> good =
        W::Write(W::Chunk("file", "root", {},
                          {W::Chunk("generic", "group", {}, {W::Chunk("uint64", "a", W::Value(uint64_t(1)))}),
                           W::Chunk("uint64", "b", W::Value(uint64_t(2)))}));
    // Records: root at 0, group at 32, a at 64 (40 bytes), b at 104 (40 bytes); 144 in all.
    ASSERT_EQ(good.size(), 144u);

    // The field word picks one of the four 8-byte header words at the record's offset: 2 is the
    // total size and 3 the first child offset. The field reported is the offset that must appear
    // in the log, that of the record whose check fails.
    struct damage
    {
        const char* what;
        uint64_t record;
        int word;
        uint64_t value;
        uint64_t reported;
    };

    // Sizes count from the start of a record. The group is 32 + 40 = 72 bytes and ends at 104;
    // with 48 bytes, the chunk at 64 would end at 112. The huge total is 2^64 - 8: added to 104 it
    // wraps to 96, which looks inside the 144-byte image, so a check on the plain sum would let it
    // pass. A first child offset of 32 leaves a uint64 no payload.
    const damage cases[] = {
        {"zero total size", 32, 2, 0, 32},
        {"total size below 32", 32, 2, 31, 32},
        {"first child below 32", 32, 3, 8, 32},
        {"first child beyond total", 32, 3, 200, 32},
        {"child runs past its parent", 64, 2, 48, 64},
        {"root runs past the image", 0, 2, 152, 0},
        {"huge total size", 104, 2, ~0ull - 7, 104},
        {"huge first child", 0, 3, ~0ull, 0},
        {"payload too short for its type", 104, 3, 32, 104},
    };
    for (const damage& d : cases)
    {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        W::Patch(bytes, d.record, d.word, d.value);
        qztest_logcapture log;
        const qzfile_chunkref ref = LoadBytes(bytes);
        EXPECT_EQ(ref.node, nullptr);
        EXPECT_EQ(ref.file, &m_File);
        EXPECT_EQ(m_File.GetRoot(), nullptr);
        EXPECT_EQ(m_File.GetErrorCount(), 1);
        EXPECT_EQ(log.Count("damaged at offset " + std::to_string(d.reported) + ")\n"), 1);
    }
    // Files cut short: a header past the end, or records running past the end of the image.
    for (const size_t size : {1u, 31u, 50u, 143u})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(good.begin(), good.begin() + size);
        // Shrinking the root's total size to the image moves the failure to a later record: at 50
        // bytes the header at 32 would need 64, and at 143 the last record ends at 144.
        if (size >= 32)
        {
            W::Patch(bytes, 0, 2, size); // the root itself fits
        }
        EXPECT_EQ(LoadBytes(bytes).node, nullptr);
        EXPECT_EQ(m_File.GetErrorCount(), 1);
    }
}

TEST_F(qzfile_load, RefusesNestingDeeperThanTheLimit)
{
    // Builds a chain from the leaf outwards, with levels counting both the root and the leaf. No
    // payloads are given, so each record below the root starts 32 bytes after its parent.
    const auto nest = [](uint64_t levels)
    {
        qztest_chunk chunk = W::Chunk("generic", "leaf");
        for (uint64_t i = 1; i < levels; ++i)
        {
            chunk = W::Chunk("generic", "level", {}, {chunk});
        }
        return W::Write(chunk);
    };
    EXPECT_NE(LoadBytes(nest(qzfile::kMaxDepth)).node, nullptr);
    qztest_logcapture log;
    // With one level too many the leaf sits at 32 * kMaxDepth, since the root at 0 is level one,
    // and that leaf is the record reported.
    EXPECT_EQ(LoadBytes(nest(qzfile::kMaxDepth + 1)).node, nullptr);
    EXPECT_EQ(log.Count("damaged at offset " + std::to_string(32 * qzfile::kMaxDepth) + ")\n"), 1);
}

TEST_F(qzfile_load, ReadWindowCachesAndZeroFillsPastTheEnd)
{
    std::vector<uint8_t> bytes(6000);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    // The first 32 bytes become a lone file header. The root covers just these, and the remaining
    // 5968 bytes are trailing data that the load accepts. The name word keeps its pattern bytes.
    W::Patch(bytes, 0, 0, W::Type("file"));
    W::Patch(bytes, 0, 2, 32);
    W::Patch(bytes, 0, 3, 32);
    ASSERT_NE(LoadBytes(bytes).node, nullptr);

    const uint8_t* window = m_File.ReadWindow(100, 10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::memcmp(window, bytes.data() + 100, 10), 0);
    EXPECT_EQ(m_File.ReadWindow(2000, 100), window + 1900); // covered by the 4096-byte window from 100
    EXPECT_EQ(m_File.GetWindowCount(), 1u);

    // The first window covers 4096 bytes from 100, up to 4195, so this range needs a second one.
    // The file ends after offset 5999, which gives 10 real bytes and 20 zeros.
    const uint8_t* tail = m_File.ReadWindow(5990, 30);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(m_File.GetWindowCount(), 2u);
    EXPECT_EQ(std::memcmp(tail, bytes.data() + 5990, 10), 0);
    for (int i = 10; i < 30; ++i)
    {
        EXPECT_EQ(tail[i], 0) << i;
    }
    const uint8_t* beyond = m_File.ReadWindow(1 << 20, 8);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond[0], 0);
}

TEST_F(qzfile_load, ReadsChildrenOfLazyChunksFromDisk)
{
    const std::vector<uint8_t> bytes = Sample();
    const qzfile_chunkref ref = LoadBytes(bytes);
    ASSERT_NE(ref.node, nullptr);
    qztree_node* group = m_File.FindChild(ref.node, W::Name("group"));
    ASSERT_NE(group, nullptr);
    // A chunk standing for the group record on disk, its children not yet read.
    uint64_t groupOffset = 0;
    // Steps by 8 and compares the name word, the second word of a header. Offset 0 can serve as
    // "not found" because the root is there, so the group can't be.
    for (uint64_t at = 0; at + 16 <= bytes.size(); at += 8)
    {
        uint64_t name = 0;
        std::memcpy(&name, bytes.data() + at + 8, 8);
        if (name == W::Name("group"))
        {
            groupOffset = at;
            break;
        }
    }
    ASSERT_NE(groupOffset, 0u);
    // The chunk is given the size and offsets of the real group, so reading its children goes to
    // that record on disk. Its m_ChildrenRead is still 0, so FindChild has to read them first.
    qzfile_chunk* lazy = qzfile::CreateChunk(W::Type("generic"));
    lazy->m_NameId = W::Name("lazy");
    lazy->m_TotalSize = group->data->m_TotalSize;
    lazy->m_FirstChildOffset = group->data->m_FirstChildOffset;
    lazy->m_FileOffset = groupOffset;
    qztree_node* node = qztree::AppendChild(m_File.GetTree(), ref.node, lazy);
    ASSERT_NE(node, nullptr);

    qztree_node* first = m_File.FindChild(node, W::Name("entry"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*static_cast<const uint32_t*>(first->data->m_Value), 1u);
    // m_FirstChildOffset is relative to the record, so the first child's file offset is the
    // parent's offset plus it. Reading stops at one level: the entry itself is still marked as
    // unread.
    EXPECT_EQ(first->data->m_FileOffset, groupOffset + group->data->m_FirstChildOffset);
    EXPECT_EQ(first->data->m_ChildrenRead, 0);
    qztree_node* second = m_File.FindNextSibling(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*static_cast<const uint32_t*>(second->data->m_Value), 2u);
    EXPECT_EQ(lazy->m_ChildrenRead, 1);
    EXPECT_GE(m_File.GetWindowCount(), 1u);
}
