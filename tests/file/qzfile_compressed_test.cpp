/*
 * Loads chunk files that carry a second chunk file in zlib-compressed form and checks which tree
 * the qzfile holds afterwards. Inner builds the content, Pack compresses it and Compressed wraps
 * it with sizes and CRC-32 values that a qzfile_packing can make wrong; the fixture then writes
 * the bytes to a temporary folder and loads them. On success the unpacked tree takes the place of
 * the outer one and the path is empty. On a mismatch Load returns null pointers, while the outer
 * tree and its path remain.
 */
#include "core/strings/qzstring.h"
#include "file/qzcompress.h"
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

// The suite bears the name of the header record class (file/qzfile_compressed.h); its own namespace keeps the
// fixture apart from that class wherever both are seen.
namespace qzfile_compressed_loading
{
namespace
{
// Besides two values it holds an empty chunk with the name that marks packed content in the outer
// file, to show that unpacking is not repeated on the result.
std::vector<uint8_t> Inner()
{
    return W::Write(
        W::Chunk("file", "root", {},
                 {W::Chunk("uint64", "count", W::Value(uint64_t(7))), W::Chunk("string8", "title", W::Text("packed")),
                  W::Chunk("generic", "compressed_file")}));
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& inner)
{
    qzlist<uint8_t> in;
    in.Resize(inner.size());
    // The list has to be resized first, as memcpy writes straight into its storage.
    std::memcpy(in.data, inner.data(), inner.size());
    qzlist<uint8_t> out;
    EXPECT_TRUE(qzcompress::Compress(in, out, 1));
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The defaults describe a correct file. The tests fill the fields by position, as in {0, ~0ull, 1}
// for a CRC that is off by one, so their order matters.
struct qzfile_packing
{
    // Added to the true size in unsigned arithmetic, so the negated packed size gives exactly 0.
    int64_t sizeCompressedDelta = 0;
    uint64_t sizeUncompressed = ~0ull; // ~0: the true size
    uint32_t crcUncompressedDelta = 0;
    bool dataAsUint64 = false; // a "data" child without element data
    // Leaves out both size chunks but keeps the two CRC chunks.
    bool omitSizes = false;
};

// A compressed chunk file around inner, written by the test writer.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& inner, const qzfile_packing& packing = {})
{
    const std::vector<uint8_t> packed = Pack(inner);
    const uint64_t sizeUncompressed = packing.sizeUncompressed == ~0ull ? inner.size() : packing.sizeUncompressed;
    std::vector<qztest_chunk> children;
    if (!packing.omitSizes)
    {
        children.push_back(
            W::Chunk("uint64", "size_compressed", W::Value(uint64_t(packed.size() + packing.sizeCompressedDelta))));
        children.push_back(W::Chunk("uint64", "size_uncompressed", W::Value(sizeUncompressed)));
    }
    // Without element data the packed bytes count as none, whose CRC-32 is 0.
    const uint32_t crcPacked = packing.dataAsUint64 ? 0u : qzcompress::Crc32(packed.data(), packed.size());
    children.push_back(W::Chunk("uint32", "crc32_compressed", W::Value(crcPacked)));
    children.push_back(
        W::Chunk("uint32", "crc32_uncompressed",
                 W::Value(qzcompress::Crc32(inner.data(), inner.size()) + packing.crcUncompressedDelta)));
    // The uint64 variant has the expected name but another type, so there are no elements to
    // unpack.
    children.push_back(packing.dataAsUint64 ? W::Chunk("uint64", "data", W::Value(uint64_t(0)))
                                            : W::Chunk("vecnuint8", "data", W::Array(packed)));
    return W::Write(W::Chunk("file", "root", {}, {W::Chunk("generic", "compressed_file", {}, children)}));
}

class qzfile_compressed : public ::testing::Test
{
protected:
    void SetUp() override { qzfile::RegisterTypes(); }

    qzfile_chunkref LoadBytes(const std::vector<uint8_t>& bytes)
    {
        // One name and one qzfile serve all the calls in a test. Each call overwrites the file,
        // and the load replaces what m_File held before, error count included.
        qztest_tempfolder::Write(m_Folder.File("packed.bin"), bytes);
        return m_File.Load(Path(m_Folder.File("packed.bin")));
    }

    // Loads a file made by the reference script with the given options.
    qzfile_chunkref LoadReference(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"compressed", m_Folder.File("theirs.bin")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // Non-fatal, because a function that returns a value cannot use the ASSERT macros.
        EXPECT_TRUE(qztest_tempfolder::RunReference("qzfile_reference.py", arguments));
        return m_File.Load(Path(m_Folder.File("theirs.bin")));
    }

    // Declared before m_File and therefore destroyed after it, so the folder outlives the qzfile
    // that loaded from it.
    qztest_tempfolder m_Folder{"qzfile_compressed_test"};
    qzfile m_File;
};
} // namespace

TEST_F(qzfile_compressed, LoadsInnerTreeWithEmptyPath)
{
    const std::vector<uint8_t> inner = Inner();
    const qzfile_chunkref ref = LoadBytes(Compressed(inner));
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ref.file, &m_File);
    EXPECT_EQ(m_File.GetPath().GetLength(), 0u);
    // The image is the unpacked data. Its size has to match before memcmp may read that many
    // bytes.
    ASSERT_EQ(m_File.GetImage().count, inner.size());
    EXPECT_EQ(std::memcmp(m_File.GetImage().data, inner.data(), inner.size()), 0);
    uint64_t count = 0;
    EXPECT_TRUE(m_File.GetValue(ref.node, W::Name("count"), W::Type("uint64"), count));
    EXPECT_EQ(count, 7u);
    // The unpacked tree's own "compressed_file" is an ordinary chunk.
    EXPECT_NE(m_File.FindChild(ref.node, W::Name("compressed_file")), nullptr);
    EXPECT_EQ(m_File.GetErrorCount(), 0);
}

TEST_F(qzfile_compressed, ReportsEachKindOfMismatch)
{
    const std::vector<uint8_t> inner = Inner();
    const uint32_t crcInner = qzcompress::Crc32(inner.data(), inner.size());
    // Cancels the true size in the case without elements.
    const size_t packedSize = Pack(inner).size();

    struct mismatch
    {
        const char* what;
        qzfile_packing packing;
        std::string line;
    };

    const std::string sizes = "size(" + std::to_string(inner.size()) + ",";
    // The case without elements has to get past the checks on the packed bytes: its stored size is
    // packedSize - packedSize = 0 and its stored CRC is 0, which agree with no bytes at all, so
    // the failure comes from the unpacking itself. The other cases leave the packed data intact
    // and upset a stored number or omit the sizes.
    const mismatch cases[] = {
        {"compressed size one too large", {1}, "compressed file '"},
        {"uncompressed crc wrong", {0, ~0ull, 1}, "uncompressed file '"},
        {"uncompressed size wrong", {0, inner.size() + 1}, "uncompressed file '"},
        {"absurd uncompressed size", {0, 1ull << 60}, "uncompressed file '"},
        {"data without elements", {-int64_t(packedSize), ~0ull, 0, true}, "error uncompressing file '"},
        {"sizes missing", {0, ~0ull, 0, false, true}, "compressed file '"},
    };
    for (const mismatch& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = Compressed(inner, c.packing);
        qztest_logcapture log;
        const qzfile_chunkref ref = LoadBytes(file);
        EXPECT_EQ(ref.node, nullptr);
        EXPECT_EQ(ref.file, nullptr);
        EXPECT_EQ(log.Count(c.line), 1) << log.GetText();
        // The compressed tree stays.
        ASSERT_NE(m_File.GetRoot(), nullptr);
        EXPECT_NE(m_File.FindChild(m_File.GetRoot(), W::Name("compressed_file")), nullptr);
        // A successful load would have emptied the path.
        EXPECT_FALSE(m_File.GetPath().GetLength() == 0);
    }
    {
        qztest_logcapture log;
        LoadBytes(Compressed(inner, {0, ~0ull, 1}));
        // In each pair the stored number comes first and the computed one second: here the sizes
        // agree and the stored CRC is one higher.
        EXPECT_EQ(log.Count(sizes + std::to_string(inner.size()) + ")  crc32(" + std::to_string(crcInner + 1) + "," +
                            std::to_string(crcInner) + ")\n"),
                  1)
            << log.GetText();
    }
    {
        LoadBytes(Compressed(inner, {0, ~0ull, 0, false, true}));
        // Counts this load alone, although the cases above already ran into missing values with
        // the same m_File.
        EXPECT_EQ(m_File.GetErrorCount(), 2); // two values missing
    }
}

TEST_F(qzfile_compressed, FailsOnCorruptPackedBytesAndDamagedContent)
{
    // Right sizes and checksums around a stream that is not zlib.
    std::vector<uint8_t> junk(40, 0xEE);
    // The checks on the packed bytes pass, so unpacking is reached. It fails at once, since the
    // low four bits of 0xEE name compression method 14 where zlib needs 8. The stored uncompressed
    // size and CRC do not matter, as there is no result to compare them with.
    const std::vector<uint8_t> file = W::Write(W::Chunk(
        "file", "root", {},
        {W::Chunk("generic", "compressed_file", {},
                  {W::Chunk("uint64", "size_compressed", W::Value(uint64_t(junk.size()))),
                   W::Chunk("uint64", "size_uncompressed", W::Value(uint64_t(10))),
                   W::Chunk("uint32", "crc32_compressed", W::Value(qzcompress::Crc32(junk.data(), junk.size()))),
                   W::Chunk("uint32", "crc32_uncompressed", W::Value(0u)),
                   W::Chunk("vecnuint8", "data", W::Array(junk))})}));
    qztest_logcapture log;
    EXPECT_EQ(LoadBytes(file).node, nullptr);
    EXPECT_EQ(log.Count("error uncompressing file '"), 1);

    // Packed content that is itself a damaged chunk file.
    std::vector<uint8_t> inner = Inner();
    // Patched before packing, so the sizes and checksums fit the damaged bytes and the error comes
    // from reading the inner tree. The offset in the message therefore counts within the unpacked
    // data.
    W::Patch(inner, 32, 2, 5);
    EXPECT_EQ(LoadBytes(Compressed(inner)).node, nullptr);
    EXPECT_EQ(log.Count("damaged at offset 32)\n"), 1);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
}

TEST_F(qzfile_compressed, ReadsFilesOfIndependentWriter)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    {
        // Without options the script writes a correct file.
        const qzfile_chunkref ref = LoadReference({});
        ASSERT_NE(ref.node, nullptr);
        EXPECT_EQ(m_File.GetPath().GetLength(), 0u);
        qzstring title;
        EXPECT_TRUE(m_File.GetValue(ref.node, W::Name("title"), W::Type("string8"), title));
        EXPECT_TRUE(title == qzstring("Field One"));
    }
    {
        // This block and the next have a log of their own, so each count covers a single load.
        qztest_logcapture log;
        EXPECT_EQ(LoadReference({"--size-compressed-delta", "1"}).node, nullptr);
        EXPECT_EQ(log.Count("compressed file '"), 1);
    }
    {
        qztest_logcapture log;
        EXPECT_EQ(LoadReference({"--crc-uncompressed-delta", "1"}).node, nullptr);
        EXPECT_EQ(log.Count("uncompressed file '"), 1);
    }
    {
        const qzfile_chunkref ref = LoadReference({"--nested"});
        ASSERT_NE(ref.node, nullptr);
        qztree_node* nested = m_File.FindChild(ref.node, W::Name("compressed_file"));
        ASSERT_NE(nested, nullptr);
        // The nested chunk still has its size_compressed child, which shows that just one layer
        // was unpacked.
        EXPECT_NE(m_File.FindChild(nested, W::Name("size_compressed")), nullptr);
    }
}
} // namespace qzfile_compressed_loading
