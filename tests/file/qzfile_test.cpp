/*
 * Checks the static side of qzfile: how type and name strings become 64-bit ids, which chunks
 * those type ids create, and how the module registers the types. The registry and the name cache
 * are shared by the whole process and outlive a single test, so registering the types must be
 * repeatable, and entry counts are compared as differences. Expected ids are either fixed numbers
 * or come from the folding and hash functions called directly, so lookup and computation check
 * each other.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/threads/qzmodule.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_chunktype.h"
#include "file/qzfile_chunktypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
qzstring Text(const std::u16string& units)
{
    return qzstring::ConstructFromUtf16(units.size(), units.data());
}

qzstring Ascii(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}
} // namespace

TEST(qzfile, RegisteredNamesKeepTheirFixedIds)
{
    qzfile::RegisterTypes();
    uint64_t count = 0;
    const qzfile_chunktype_entry* table = qzfile_GetChunkTypeTable(count);
    ASSERT_EQ(count, 30u);
    EXPECT_STREQ(table[0].name, "file");
    EXPECT_EQ(table[0].id, 0x553cf4296aab1edcull);
    EXPECT_STREQ(table[29].name, "vecnqzvector4f");
    EXPECT_EQ(table[29].id, 0xa3464f5e7c29cc64ull);
    for (uint64_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(qzfile::GetTypeId(Ascii(table[i].name)), table[i].id);
        // These three are in the table for their ids alone and have no factory.
        const bool generic = std::string(table[i].name) == "compress" || std::string(table[i].name) == "dictionary" ||
                             std::string(table[i].name) == "generic";
        EXPECT_EQ(table[i].factory == nullptr, generic);
    }
    const uint64_t entries = qzfile::GetTypeCount();
    EXPECT_EQ(qzfile::RegisterTypes(), 1);
    EXPECT_EQ(qzfile::GetTypeId(Ascii("bool")), 0xc101010101010101ull);
    EXPECT_EQ(qzfile::GetTypeCount(), entries);
    // An unregistered name is stored on first lookup and reused on the second. The difference of 1
    // needs a name that nothing else in the process has looked up before.
    qzfile::GetTypeId(Ascii("a_type_seen_once"));
    qzfile::GetTypeId(Ascii("a_type_seen_once"));
    EXPECT_EQ(qzfile::GetTypeCount(), entries + 1);
}

TEST(qzfile, UnregisteredNamesFoldTheirSha1)
{
    qzfile::RegisterTypes();
    // "abc" hashes the twelve bytes 61 00 62 00 63 00 00 00 00 00 00 00; the empty name the empty message.
    EXPECT_EQ(qzfile::FoldTypeName(u"abc", 3), 0x41F04CB792C2AAF8ull);
    EXPECT_EQ(qzfile::FoldTypeName(u"", 0), 0x9d530bcb081bb447ull);
    EXPECT_EQ(qzfile::GetTypeId(Ascii("abc")), 0x41F04CB792C2AAF8ull);
    EXPECT_EQ(qzfile::GetTypeId(qzstring()), 0x9d530bcb081bb447ull);
    // Case matters: "File" is not "file".
    EXPECT_EQ(qzfile::GetTypeId(Ascii("File")), qzfile::FoldTypeName(u"File", 4));
    EXPECT_NE(qzfile::GetTypeId(Ascii("File")), qzfile::GetTypeId(Ascii("file")));
}

TEST(qzfile, LongNamesHashTheirFirst511UnitsAndOneZero)
{
    qzfile::RegisterTypes();
    std::u16string name(600, u'x');
    // Index 510 is the last unit inside the 511 limit, so this tests the cut and the replacement
    // together; one position later the character would be dropped.
    name[510] = u'\u4E2D'; // above 255: hashed as "?"
    std::u16string expected(511, u'x');
    expected[510] = u'?';
    expected += u'\0';
    EXPECT_EQ(qzfile::FoldTypeName(name.data(), name.size()), qzfile::FoldTypeName(expected.data(), 511));
    // 511 units are padded to 1022 units of which 512 are hashed, the same 1024 bytes.
    EXPECT_EQ(qzfile::GetTypeId(Text(name)), qzfile::FoldTypeName(expected.data(), 512));
    // Zero padding doubles the length before hashing: 255 units make 1020 bytes, while 256 fill
    // the 1024-byte limit exactly.
    EXPECT_NE(qzfile::FoldTypeName(name.data(), 255), qzfile::FoldTypeName(name.data(), 256));
}

TEST(qzfile, CreateChunkUsesTheFactoryOrAGenericChunk)
{
    qzfile::RegisterTypes();
    const uint64_t dictionary = qzfile::GetTypeId(Ascii("dictionary"));
    const uint64_t float32 = qzfile::GetTypeId(Ascii("float32"));
    const uint64_t file = qzfile::GetTypeId(Ascii("file"));
    const uint64_t unknown = 0x1234567890abcdefull;
    for (uint64_t id : {dictionary, float32, file, unknown})
    {
        SCOPED_TRACE(id);
        const std::unique_ptr<qzfile_chunk> chunk(qzfile::CreateChunk(id));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->m_TypeId, id);
        EXPECT_EQ(chunk->m_NameId, qzfile_chunk::kDefaultNameId);
        EXPECT_EQ(chunk->m_TotalSize, 32u);
        EXPECT_EQ(chunk->m_FirstChildOffset, 32u);
        EXPECT_EQ(chunk->m_FileOffset, 0u);
        EXPECT_EQ(chunk->m_OwnsValue, 0);
        EXPECT_EQ(chunk->m_ChildrenRead, 0);
        // Of the four, just float32 comes with a value; "file" has a factory but no value.
        // GetCount is 1 in either case, so it can't tell whether a value exists.
        EXPECT_EQ(chunk->m_Value != nullptr, id == float32);
        EXPECT_EQ(chunk->GetCount(), 1u);
    }
}

TEST(qzfile, GetNameIdIsTheHashOfTheLowBytes)
{
    qzfile::RegisterTypes();
    // U+00E9 fits in one byte; U+0161 does not, and its low byte is 0x61, the code of "a".
    const std::u16string names[] = {u"", u"scenery_info", u"caf\u00E9", u"\u0161x", u"object_dynamic"};
    for (const std::u16string& name : names)
    {
        const uint64_t expected = qzstringhash::FromUtf16(name.data(), name.size()).GetValue();
        EXPECT_EQ(qzfile::GetNameId(Text(name)), expected);
        EXPECT_EQ(qzfile::GetNameId(Text(name)), expected); // from the cache
    }
    EXPECT_EQ(qzfile::GetNameId(Ascii("scenery_info")), qzstringhash::Compute("scenery_info").GetValue());
    EXPECT_EQ(qzfile::GetNameId(qzstring()), 0xaf63bd4c8601b7dfull);
}

TEST(qzfile, EightThreadsShareTheRegistryAndCache)
{
    qzfile::RegisterTypes();
    std::vector<std::u16string> names;
    for (int i = 0; i < 64; ++i)
    {
        // The run of i "z" characters gives each name its own length, so the 64 names are
        // distinct.
        names.push_back(u"shared_name_" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(size_t(i), u'z'));
    }
    // Sized before the threads start: each thread appends to its own inner vectors, so the outer
    // ones don't move and the threads meet only inside qzfile.
    std::vector<std::vector<uint64_t>> typeIds(8);
    std::vector<std::vector<uint64_t>> nameIds(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [t, &names, &typeIds, &nameIds]
            {
                for (int round = 0; round < 20; ++round)
                {
                    for (size_t k = 0; k < names.size(); ++k)
                    {
                        // Threads start 7 names apart, thread 1 at name 7, so they can add
                        // different names at the same moment and later look up names added by
                        // others.
                        const std::u16string& name = names[(k + size_t(t) * 7) % names.size()];
                        const qzstring text = Text(name);
                        typeIds[size_t(t)].push_back(qzfile::GetTypeId(text));
                        nameIds[size_t(t)].push_back(qzfile::GetNameId(text));
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // The first 64 results of each thread are its first round, and the same index formula gives
    // back the name behind each.
    for (int t = 0; t < 8; ++t)
    {
        for (size_t k = 0; k < names.size(); ++k)
        {
            const std::u16string& name = names[(k + size_t(t) * 7) % names.size()];
            ASSERT_EQ(typeIds[size_t(t)][k], qzfile::FoldTypeName(name.data(), name.size()));
            ASSERT_EQ(nameIds[size_t(t)][k], qzstringhash::FromUtf16(name.data(), name.size()).GetValue());
        }
    }
}

TEST(qzfile, ModuleRegistersTheTypesAtOrder4)
{
    qzmodule* found = nullptr;
    for (qzmodule* module : qzmodule::GetModuleList())
    {
        if (std::string(module->GetName()) == "qzfile")
        {
            found = module;
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetOrder(), 4);
    // Init must also succeed when the types are already registered, because earlier tests in the
    // process may have done so.
    EXPECT_EQ(found->Init(), 1);
    EXPECT_EQ(qzfile::GetTypeId(Ascii("vecnuint16")), 0xab74e35153b48b43ull);
    EXPECT_EQ(found->Shutdown(), 1);
}
