/*
 * Fills one writer with single values and arrays and checks the result from two sides. Its bytes
 * must first equal those of the tests' own chunk encoder, so a mistake that writer and reader have
 * in common still shows. The same writer then saves to a temporary folder, and the reader loads
 * that file and looks entries up by name hash, single values also by type id.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzfile.h"
#include "file/qzfile_testinput.h"
#include "file/qzfile_writer.h"
#include "support/qztest_chunkwriter.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> WrittenBytes(const qzlist<uint8_t>& list)
{
    return std::vector<uint8_t>(list.data, list.data + list.count);
}
} // namespace

TEST(qzfile_writer, WritesWhatTheReaderReadsBack)
{
    qzfile::RegisterTypes();
    const std::vector<int32_t> counts = {33, 17, 9};
    // A value such as 1e-30 would show a loss of precision, since the loaded array is later
    // compared bit by bit.
    const std::vector<float> heights = {-1.5f, 0.0f, 1e-30f, 2.25f, 7.0f};
    const std::vector<uint8_t> codes = {0, 9, 0x90, 255, 1, 2, 3}; // 7 bytes: the payload needs padding
    qzfile_writer writer;
    writer.AddInt32("version", 1000);
    writer.AddInt64("time", -1700000000123456789);
    writer.AddFloat32("cell", 12.5f);
    writer.AddString8("source", qzstring("scenery/field.tsc"));
    writer.AddInt32Array("counts", counts.data(), uint32_t(counts.size()));
    writer.AddFloat32Array("heights", heights.data(), uint32_t(heights.size()));
    writer.AddUInt8Array("codes", codes.data(), uint32_t(codes.size()));
    // A null pointer goes together with count 0 and still yields a chunk: the expected bytes hold
    // an empty array of that name.
    writer.AddUInt8Array("none", nullptr, 0);

    // The same layout as the tests' own chunk writer gives.
    const std::vector<uint8_t> expected = W::Write(W::Chunk(
        "file", "root", {},
        {W::Chunk("int32", "version", W::Value(int32_t(1000))),
         W::Chunk("int64", "time", W::Value(int64_t(-1700000000123456789))),
         W::Chunk("float32", "cell", W::Value(12.5f)), W::Chunk("string8", "source", W::Text("scenery/field.tsc")),
         W::Chunk("vecnint32", "counts", W::Array(counts)), W::Chunk("vecnfloat32", "heights", W::Array(heights)),
         W::Chunk("vecnuint8", "codes", W::Array(codes)),
         W::Chunk("vecnuint8", "none", W::Array(std::vector<uint8_t>()))}));
    EXPECT_EQ(WrittenBytes(writer.GetBytes()), expected);

    const qztest_tempfolder folder("qzfile_writer_test");
    const std::string path = folder.File("out.bin");
    const qzstring pathText = qzstring::ConstructFromChars(path.size(), path.c_str());
    ASSERT_TRUE(writer.Save(pathText));
    qzfile file;
    const qzfile_chunkref root = file.Load(pathText);
    // The lookups below pass root.node on, so the test has to end here if loading failed.
    ASSERT_NE(root.node, nullptr);
    int64_t time = 0;
    EXPECT_TRUE(file.GetValue(root.node, qzstringhash("time"), qzfile::GetTypeId(qzstring("int64")), time));
    EXPECT_EQ(time, -1700000000123456789);
    qzstring source;
    EXPECT_TRUE(file.GetValue(root.node, qzstringhash("source"), qzfile::GetTypeId(qzstring("string8")), source));
    EXPECT_TRUE(source == qzstring("scenery/field.tsc"));
    const qztree_node* array = file.FindChild(root.node, qzstringhash("heights"));
    ASSERT_NE(array, nullptr);
    // The count has to match before memcmp reads heights.size() floats from the loaded data.
    ASSERT_EQ(array->data->GetCount(), heights.size());
    EXPECT_EQ(std::memcmp(array->data->GetData(), heights.data(), heights.size() * sizeof(float)), 0);
    EXPECT_EQ(file.GetErrorCount(), 0);

    // ~0ull stands where a length is passed above, so only the terminating zero of the text can
    // mark its end.
    EXPECT_FALSE(writer.Save(qzstring::ConstructFromChars(~0ull, (path + "/below").c_str()))) << "a file is no folder";
}
