/*
 * Feeds text and binary payloads to chunk objects and compares the values they end up with, mostly
 * byte for byte. Make creates a chunk by type name through the qzfile registry; Payload and
 * ArrayPayload build the binary form in memory, while Raw gives the plain value to compare with.
 * Single values live in storage that the chunk has from the start. Arrays read from binary point
 * into the caller's payload, which must outlive their use, whereas arrays read from text are owned
 * and freed by the chunk.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_chunktypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Registering on each call spares the tests a fixture and relies on repeated registration being
// harmless. The unique_ptr deletes the chunk at the end of the caller's scope.
std::unique_ptr<qzfile_chunk> Make(const std::string& typeName)
{
    qzfile::RegisterTypes();
    const qzstring name = qzstring::ConstructFromChars(typeName.size(), typeName.c_str());
    return std::unique_ptr<qzfile_chunk>(qzfile::CreateChunk(qzfile::GetTypeId(name)));
}

qzstring ChunkText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Copies the value's bytes in host order, so T has to be trivially copyable and without padding of
// its own.
template <typename T> void Append(Bytes& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// A payload of the given values, padded with zeros to a multiple of 8 as the files store it.
template <typename... T> Bytes Payload(const T&... values)
{
    Bytes bytes;
    (Append(bytes, values), ...);
    // Rounds up to the next multiple: 5 bytes become 8, and 8 stay 8.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

// The values' bytes without padding: the value as it lies in memory.
template <typename... T> Bytes Raw(const T&... values)
{
    Bytes bytes;
    (Append(bytes, values), ...);
    return bytes;
}

// Array payload: uint32 count, 4 unread bytes, the elements.
template <typename E> Bytes ArrayPayload(uint32_t count, const std::vector<E>& elements)
{
    // Two uint32 make 8 bytes, so the elements start at offset 8 with no padding before them.
    // count is written as given even if it disagrees with the elements, which the clamping test
    // depends on. The filler is non-zero so that a reader taking it for part of the count would
    // fail.
    Bytes bytes = Payload(count, uint32_t(0xDEADBEEF));
    for (const E& e : elements)
    {
        Append(bytes, e);
    }
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

// size must not go past the end of the value, and m_Value must be set, which it is not for an
// array type before its first read.
Bytes ValueBytes(const qzfile_chunk& chunk, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(chunk.m_Value);
    return Bytes(p, p + size);
}

template <typename T> T ValueAs(const qzfile_chunk& chunk)
{
    T value;
    // Copying bytes lets a test view a value as another type of the same size, such as a float32
    // as uint32_t to see its exact bits.
    std::memcpy(&value, chunk.m_Value, sizeof(T));
    return value;
}

template <typename E> std::vector<E> Elements(const qzfile_chunk& chunk)
{
    std::vector<E> out(chunk.GetCount());
    // GetData can be null for an empty array, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!out.empty())
    {
        std::memcpy(out.data(), chunk.GetData(), out.size() * sizeof(E));
    }
    return out;
}

// The elements of an array chunk of any type widened to double, components one after the other.
std::vector<double> ElementsAsDouble(const qzfile_chunk& chunk, const std::string& type)
{
    // Stays empty for a type that is not listed below.
    std::vector<double> out;
    const uint64_t n = chunk.GetCount();
    const auto* data = static_cast<const uint8_t*>(chunk.GetData());
    // sample carries nothing but its type. The vector types count whole vectors, so two qzvector3f
    // are read as 2 * 3 = 6 floats.
    auto take = [&](auto sample, uint64_t components)
    {
        for (uint64_t i = 0; i < n * components; ++i)
        {
            decltype(sample) v;
            std::memcpy(&v, data + i * sizeof(v), sizeof(v));
            out.push_back(double(v));
        }
    };
    // clang-format off
    if (type == "vecnuint8") { take(uint8_t(), 1); }
    else if (type == "vecnuint16") { take(uint16_t(), 1); }
    else if (type == "vecnuint32") { take(uint32_t(), 1); }
    else if (type == "vecnint32") { take(int32_t(), 1); }
    else if (type == "vecnfloat32") { take(float(), 1); }
    else if (type == "vecnfloat64") { take(double(), 1); }
    else if (type == "vecnqzvector3f") { take(float(), 3); }
    else if (type == "vecnqzvector4f") { take(float(), 4); }
    // clang-format on
    return out;
}
} // namespace

TEST(qzfile_chunktypes, BoolTextComparesFourUnitsAfterSpaces)
{
    const std::pair<const char*, bool> cases[] = {{"  true", true},  {"True", false},   {"1", false},
                                                  {"", false},       {"trueish", true}, {"tru", false},
                                                  {"\ttrue", false}, {"false", false},  {"   ", false}};
    // Leading spaces are skipped but a tab is not, upper case does not match, and what follows the
    // fourth letter is ignored, so "trueish" counts as true.
    for (const auto& [text, value] : cases)
    {
        SCOPED_TRACE(text);
        auto chunk = Make("bool");
        chunk->ReadText(ChunkText(text));
        EXPECT_EQ(ValueAs<bool>(*chunk), value);
    }
    auto chunk = Make("bool");
    // The lowest byte of 0x100 is zero, so a true result shows that more than that byte is tested.
    // Three bytes are too few for the 32-bit number.
    const Bytes two = Payload(uint32_t(0x100));
    EXPECT_TRUE(chunk->ReadBinary(two.data(), two.size()));
    EXPECT_TRUE(ValueAs<bool>(*chunk));
    EXPECT_FALSE(chunk->ReadBinary(two.data(), 3));
}

TEST(qzfile_chunktypes, Float32DenormalsFromBinaryBecomePositiveZero)
{
    // The sign bit plus the lowest mantissa bit: the negative denormal closest to zero.
    uint32_t negativeDenormal = 0x80000001u;
    float denormal;
    std::memcpy(&denormal, &negativeDenormal, 4);
    auto chunk = Make("float32");
    const Bytes payload = Payload(denormal);
    ASSERT_TRUE(chunk->ReadBinary(payload.data(), payload.size()));
    // Compared as bits, because -0.0f == 0.0f would let a leftover sign through.
    EXPECT_EQ(ValueAs<uint32_t>(*chunk), 0u);

    auto vector = Make("qzvector3f");
    // The components are treated one by one: the normal neighbours of the denormal have to come
    // through unchanged.
    const Bytes mixed = Payload(1.5f, denormal, -2.0f);
    ASSERT_TRUE(vector->ReadBinary(mixed.data(), mixed.size()));
    const auto value = ValueAs<std::array<float, 3>>(*vector);
    EXPECT_EQ(value[0], 1.5f);
    EXPECT_FALSE(std::signbit(value[1]));
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_EQ(value[2], -2.0f);

    // Arrays keep their elements as stored.
    auto array = Make("vecnfloat32");
    const Bytes stored = ArrayPayload<float>(1, {denormal});
    ASSERT_TRUE(array->ReadBinary(stored.data(), stored.size()));
    // Read back as uint32_t, since the bits must still be 0x80000001, sign included.
    EXPECT_EQ(Elements<uint32_t>(*array), std::vector<uint32_t>{negativeDenormal});
}

TEST(qzfile_chunktypes, FixedTypesReadNumbersFromText)
{
    struct Case
    {
        const char* type;
        const char* text;
        Bytes value;
    };

    // Integers too large for 32 bits keep their low half: 4294967301 is 2^32 + 5 and gives 5. Text
    // without digits gives 0, text after the number is ignored, and the component missing from the
    // qzvector3d is 0.
    const Case cases[] = {
        {"int32", "-5", Raw(int32_t(-5))},
        {"int32", "4294967301", Raw(int32_t(5))},
        {"uint32", "4294967297", Raw(uint32_t(1))},
        {"int64", "-9223372036854775808", Raw(INT64_MIN)},
        {"uint64", "18446744073709551615", Raw(UINT64_MAX)},
        {"int32", "no digits", Raw(int32_t(0))},
        {"float32", "0.1", Raw(0.1f)},
        {"float64", "1.5e3 x", Raw(1500.0)},
        {"qzvector3f", "1 2.5 -3", Raw(1.0f, 2.5f, -3.0f)},
        {"qzvector4f", "1 2 3 4", Raw(1.0f, 2.0f, 3.0f, 4.0f)},
        {"qzvector2d", "0.5 0.25", Raw(0.5, 0.25)},
        {"qzvector3d", "1 2", Raw(1.0, 2.0, 0.0)},
        {"qzvector4d", "1 2 3 4", Raw(1.0, 2.0, 3.0, 4.0)},
        {"qzmatrix3f", "1 2 3 4 5 6 7 8 9", Raw(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f)},
        {"qzmatrix3d", "9 8 7 6 5 4 3 2 1", Raw(9.0, 8.0, 7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        auto chunk = Make(c.type);
        // Single-value types have their storage before anything is read, unlike the array types
        // further down.
        ASSERT_NE(chunk->m_Value, nullptr);
        chunk->ReadText(ChunkText(c.text));
        EXPECT_EQ(ValueBytes(*chunk, c.value.size()), c.value);
    }
}

TEST(qzfile_chunktypes, MatricesStartFromIdentity)
{
    // Default-constructed matrices supply the expected bytes, so the test needs no assumption
    // about the order of their elements.
    const qzmatrix3d identity3d;
    const qzmatrix3f identity3f;
    EXPECT_EQ(ValueBytes(*Make("qzmatrix3d"), sizeof(identity3d)),
              Bytes(reinterpret_cast<const uint8_t*>(&identity3d), reinterpret_cast<const uint8_t*>(&identity3d + 1)));
    auto chunk = Make("qzmatrix3f");
    // Nine floats need 36 bytes. One byte less must fail and leave the identity as it was, without
    // a partly written matrix.
    const Bytes tooShort(35, 0);
    EXPECT_FALSE(chunk->ReadBinary(tooShort.data(), tooShort.size()));
    EXPECT_EQ(ValueBytes(*chunk, sizeof(identity3f)),
              Bytes(reinterpret_cast<const uint8_t*>(&identity3f), reinterpret_cast<const uint8_t*>(&identity3f + 1)));
}

TEST(qzfile_chunktypes, EveryTypeRoundTripsThroughItsPayload)
{
    struct Case
    {
        const char* type;
        Bytes payload;
        // Bytes of the value itself without the payload's padding: 12 for a qzvector3f, whose
        // payload takes 16.
        size_t valueSize;
    };

    // The 1e-310 is a denormal double and has to survive in the qzvector3d, unlike the 32-bit
    // denormals tested above.
    const Case cases[] = {
        {"int32", Payload(int32_t(-123456)), 4},
        {"uint32", Payload(uint32_t(0xFEDCBA98)), 4},
        {"int64", Payload(int64_t(-1234567890123456789)), 8},
        {"uint64", Payload(uint64_t(0xFEDCBA9876543210)), 8},
        {"float32", Payload(3.25f), 4},
        {"float64", Payload(-2.0e-300), 8},
        {"qzvector3f", Payload(1.0f, -2.0f, 3.5f), 12},
        {"qzvector4f", Payload(1.0f, -2.0f, 3.5f, 1e30f), 16},
        {"qzmatrix3f", Payload(1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f), 36},
        {"qzmatrix4f", Payload(1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f, 13.f, 14.f, 15.f, 16.f),
         64},
        {"qzvector2d", Payload(1.0, -2.0), 16},
        {"qzvector3d", Payload(1.0, -2.0, 1e-310), 24},
        {"qzvector4d", Payload(1.0, -2.0, 3.0, 4.0), 32},
        {"qzmatrix3d", Payload(1., 2., 3., 4., 5., 6., 7., 8., 9.), 72},
        {"qzmatrix4d", Payload(1., 2., 3., 4., 5., 6., 7., 8., 9., 10., 11., 12., 13., 14., 15., 16.), 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto chunk = Make(c.type);
        EXPECT_TRUE(chunk->ReadBinary(c.payload.data(), c.payload.size()));
        EXPECT_EQ(ValueBytes(*chunk, c.valueSize), Bytes(c.payload.begin(), c.payload.begin() + long(c.valueSize)));
        // The limit is the value's own size, not the padded one: for an int32, 4 bytes are enough
        // and 3 are not.
        EXPECT_FALSE(chunk->ReadBinary(c.payload.data(), c.valueSize - 1));
        // Holds even after the failed read. A single value counts as one element but has no
        // element data; it is reached through m_Value.
        EXPECT_EQ(chunk->GetCount(), 1u);
        EXPECT_EQ(chunk->GetData(), nullptr);
    }

    const struct
    {
        const char* type;
        uint32_t count;
        size_t elementSize;
    } arrays[] = {{"vecnuint8", 5, 1},   {"vecnuint16", 3, 2},  {"vecnuint32", 2, 4},      {"vecnint32", 2, 4},
                  {"vecnfloat32", 3, 4}, {"vecnfloat64", 2, 8}, {"vecnqzvector3f", 2, 12}, {"vecnqzvector4f", 1, 16}};

    for (const auto& a : arrays)
    {
        SCOPED_TRACE(a.type);
        Bytes elements(a.count * a.elementSize);
        for (size_t i = 0; i < elements.size(); ++i)
        {
            // The values are arbitrary, as the checks below look at where the data lies and not at
            // its content.
            elements[i] = uint8_t(i * 37 + 11);
        }
        // The elements go in as raw bytes while the count is in elements: three vecnuint16 take 6
        // bytes, which with the 8 before them are padded to 16.
        const Bytes payload = ArrayPayload<uint8_t>(a.count, elements);
        auto chunk = Make(a.type);
        EXPECT_EQ(chunk->m_Value, nullptr);
        EXPECT_TRUE(chunk->ReadBinary(payload.data(), payload.size()));
        EXPECT_EQ(chunk->GetCount(), a.count);
        EXPECT_EQ(chunk->GetData(), payload.data() + 8); // points into the payload
        // Zero because the memory belongs to the payload. That vector is declared before the chunk
        // and so outlives it.
        EXPECT_EQ(chunk->m_OwnsValue, 0);
    }
}

TEST(qzfile_chunktypes, BinaryCountsAreClampedToThePayload)
{
    auto chunk = Make("vecnfloat64");
    // Claims 1000 elements with room for two. The read returns false yet keeps those two, so a
    // false result does not mean that the chunk is empty.
    const Bytes payload = ArrayPayload<double>(1000, {1.0, 2.0});
    EXPECT_FALSE(chunk->ReadBinary(payload.data(), payload.size()));
    EXPECT_EQ(chunk->GetCount(), 2u);
    EXPECT_EQ(Elements<double>(*chunk), (std::vector<double>{1.0, 2.0}));
    // Seven bytes cannot hold the count and the 4 bytes after it. The two elements of the previous
    // read must be gone as well, not left pointing at the payload.
    EXPECT_FALSE(chunk->ReadBinary(payload.data(), 7));
    EXPECT_EQ(chunk->GetCount(), 0u);
    EXPECT_EQ(chunk->GetData(), nullptr);

    auto vectors = Make("vecnqzvector3f");
    const Bytes partial = ArrayPayload<float>(2, {1.f, 2.f, 3.f, 4.f}); // 16 bytes of elements: one whole vector
    // The 4 bytes behind the whole vector are dropped, not turned into a second one.
    EXPECT_FALSE(vectors->ReadBinary(partial.data(), 8 + 16));
    EXPECT_EQ(vectors->GetCount(), 1u);
}

TEST(qzfile_chunktypes, String8ReadsLatin1UpToAZeroByte)
{
    const struct
    {
        Bytes payload;
        // The expected result of ReadBinary: false when fewer bytes are present than the count
        // says or the first 8 are cut off. A zero byte ends the text early without making the read
        // fail.
        bool whole;
        std::u16string text;
    } cases[] = {
        {Payload(uint32_t(5), uint32_t(0), 'a', 'b', '\0', 'c', 'd'), true, u"ab"},
        {Payload(uint32_t(3), uint32_t(0), 'x', char(0xE9), 'z'), true, u"x\u00E9z"},
        {Payload(uint32_t(100), uint32_t(0), 'l', 'o', 'n', 'g', 'e', 'r', 'x', 'y'), false, u"longerxy"},
        {Payload(uint32_t(0), uint32_t(0)), true, u""},
        {Bytes{4, 0, 0, 0}, false, u""},
    };

    // A count of 100 with 8 characters present gives those 8 and false, and the single byte 0xE9
    // becomes the code unit U+00E9.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        auto chunk = Make("string8");
        EXPECT_EQ(chunk->ReadBinary(c.payload.data(), c.payload.size()), c.whole);
        const auto* text = static_cast<const qzstring*>(chunk->m_Value);
        // Built with the explicit length, so characters kept behind a zero would show up.
        EXPECT_EQ(std::u16string(text->GetData(), text->GetLength()), c.text);

        // The hash chunk reads the same string payload and has to stop at the same place: in the
        // first case the hash is that of "ab".
        auto hash = Make("qzstringhash");
        EXPECT_EQ(hash->ReadBinary(c.payload.data(), c.payload.size()), c.whole);
        EXPECT_EQ(ValueAs<uint64_t>(*hash), qzstringhash::FromUtf16(c.text.data(), c.text.size()).GetValue());
    }
    auto chunk = Make("string8");
    // Text is taken over with its spaces, not split at them as for the numeric arrays.
    chunk->ReadText(ChunkText("as it stands"));
    EXPECT_EQ(*static_cast<const qzstring*>(chunk->m_Value), ChunkText("as it stands"));
    auto hash = Make("qzstringhash");
    hash->ReadText(ChunkText("scenery_info"));
    EXPECT_EQ(ValueAs<uint64_t>(*hash), qzstringhash::Compute("scenery_info").GetValue());
}

TEST(qzfile_chunktypes, ArrayTextReadsAtMostTheElementsPresent)
{
    // The first number is an upper limit for the elements that follow. Narrow types keep the low
    // bits, so 300 becomes 300 - 256 = 44 as uint8. A vector that has begun is completed with
    // zeros, as in 4, 0, 0. Floats are widened before the comparison, which is why double(0.1f) is
    // expected and not 0.1.
    const std::tuple<const char*, const char*, std::vector<double>> cases[] = {
        {"vecnfloat32", "3 1.5 2 4", {1.5, 2, 4}},
        {"vecnfloat32", "2 0.1 0.2", {double(0.1f), double(0.2f)}},
        {"vecnfloat32", "  2   7    8  ", {7, 8}},
        {"vecnfloat32", "5 1 2", {1, 2}},
        {"vecnfloat32", "4000000000", {}},
        {"vecnfloat32", "", {}},
        {"vecnfloat32", "no digits 1 2", {}},
        {"vecnfloat64", "2 0.1 -3e2 99", {0.1, -300}},
        {"vecnuint8", "3 300 7 255", {44, 7, 255}},
        {"vecnuint16", "2 65537 9", {1, 9}},
        {"vecnuint32", "1 4294967297", {1}},
        {"vecnint32", "2 -5 4294967298", {-5, 2}},
        {"vecnqzvector3f", "2 1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}},
        {"vecnqzvector3f", "2 1 2 3 4", {1, 2, 3, 4, 0, 0}},
        {"vecnqzvector4f", "9 1 2 3 4", {1, 2, 3, 4}},
    };
    for (const auto& [type, text, expected] : cases)
    {
        SCOPED_TRACE(std::string(type) + " " + text);
        auto chunk = Make(type);
        const qzstring value = ChunkText(text);
        // Taken after value was built, so that the string's own memory does not count.
        const int64_t liveBefore = qzmemory_GetLiveBytes();
        chunk->ReadText(value);
        // A count of 4000000000 floats would ask for 16 GB; the memory has to follow the numbers
        // present in the text instead.
        EXPECT_LT(qzmemory_GetLiveBytes() - liveBefore, 4096);
        // Holds for the empty results too.
        EXPECT_EQ(chunk->m_OwnsValue, 1);
        EXPECT_EQ(ElementsAsDouble(*chunk, type), expected);
    }
}

TEST(qzfile_chunktypes, OwnedTextArrayIsFreedWithTheChunk)
{
    Make("vecnfloat64"); // the registry's own first allocations
    const int64_t before = qzmemory_GetLiveBytes();
    {
        auto chunk = Make("vecnfloat64");
        chunk->ReadText(ChunkText("3 1 2 3"));
        chunk->ReadText(ChunkText("2 1 2")); // the first block is released
        EXPECT_EQ(chunk->GetCount(), 2u);
    }
    // The inner scope has ended, so the chunk and both its blocks must be released. The comparison
    // is exact: a chunk or string still alive here would break it.
    EXPECT_EQ(qzmemory_GetLiveBytes(), before);
}
