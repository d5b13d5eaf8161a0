/*
 * Checks the fixed 368-byte player record against bytes laid out by hand. Build makes a record
 * from text and game conditions, Write turns it into bytes and Read brings it back. The second
 * test covers text that is too long or holds characters outside the printable range.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet_playerinfo.h"
#include "support/qztest_wirebytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using qztest_wirebytes::PutFloat32;
using qztest_wirebytes::PutFloat64;
using qztest_wirebytes::PutLE;
using qztest_wirebytes::PutText;

// The copied lengths leave out the terminating zero, so the fields end correctly only because new
// conditions start zeroed. All numbers are exact in a float, which allows comparison for equality.
qzsysnet_gameconditions SampleConditions()
{
    qzsysnet_gameconditions conditions;
    std::memcpy(conditions.model_name, "Trainer 60", 10);
    conditions.model_scale = 1.25f;
    std::memcpy(conditions.scenery_name, "Default Field", 13);
    conditions.time_of_day = 14.5f;
    for (int i = 0; i < 5; ++i)
    {
        conditions.wind[i] = 0.5f * float(i + 1);
    }
    for (int i = 0; i < 7; ++i)
    {
        conditions.sky[i] = 100.0f + float(i);
    }
    return conditions;
}

qzstring PlayerinfoText(const std::u16string& units)
{
    return qzstring::ConstructFromUtf16(units.size(), units.data());
}

// The buffer starts as 0xCC, so a byte that Write skips shows up where zero is expected.
std::vector<uint8_t> WrittenPlayerinfo(const qzsysnet_playerinfo& record)
{
    std::vector<uint8_t> bytes(qzsysnet_playerinfo::kBytes, 0xCC);
    record.Write(bytes.data());
    return bytes;
}
} // namespace

TEST(qzsysnet_playerinfo, WritesTheRecordsOffsetTable)
{
    const qzsysnet_playerinfo record =
        qzsysnet_playerinfo::Build(qzstring("Ann"), true, -7, 0.05, qzstring("pw"), SampleConditions());

    std::vector<uint8_t> expected(368, 0);
    expected[0] = 1;
    // Bytes 1 to 3 stay zero; the model number starts at offset 4.
    PutLE(expected, 4, uint32_t(-7), 4);
    PutFloat64(expected, 8, 0.05);
    PutText(expected, 16, "Ann");
    PutText(expected, 48, "pw");
    PutText(expected, 112, "Trainer 60");
    PutFloat32(expected, 144, 1.25f);
    PutText(expected, 148, "Default Field");
    PutFloat32(expected, 180, 14.5f);
    for (int i = 0; i < 5; ++i)
    {
        // Five values from 184 end at 204, where the seven sky values begin; those end at 232, and
        // the rest up to 368 is zero.
        PutFloat32(expected, 184 + 4 * i, 0.5f * float(i + 1));
    }
    for (int i = 0; i < 7; ++i)
    {
        PutFloat32(expected, 204 + 4 * i, 100.0f + float(i));
    }
    EXPECT_EQ(WrittenPlayerinfo(record), expected);

    qzsysnet_playerinfo read;
    read.Read(expected.data());
    // Writing the record again after reading it proves that Read loses no field of the table.
    EXPECT_EQ(WrittenPlayerinfo(read), expected);
    EXPECT_EQ(read.master, 1);
    EXPECT_EQ(read.model_id, -7);
    EXPECT_EQ(read.interval, 0.05);
    EXPECT_TRUE(read.GetName() == qzstring("Ann"));
    EXPECT_EQ(read.conditions.model_scale, 1.25f);
    EXPECT_EQ(read.conditions.time_of_day, 14.5f);
    EXPECT_EQ(read.conditions.wind[4], 2.5f);
    EXPECT_EQ(read.conditions.sky[6], 106.0f);
}

TEST(qzsysnet_playerinfo, BuilderTruncatesAndReplacesUnitsOutOfRange)
{
    // 40 units in all: four mixed ones and 36 letters, more than the 32-byte field holds.
    const std::u16string name = u"A\u0007B\u263A" + std::u16string(36, u'n');
    const qzsysnet_playerinfo record = qzsysnet_playerinfo::Build(PlayerinfoText(name), false, 3, 0.25,
                                                                  qzstring("secret-words"), qzsysnet_gameconditions());
    const std::vector<uint8_t> bytes = WrittenPlayerinfo(record);
    EXPECT_EQ(bytes[0], 0);
    // 4 + 27 is 31 characters, which leaves byte 47 for the terminating zero.
    const std::string expectedName = "A?B?" + std::string(27, 'n');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 16)), expectedName);
    // The password is cut from twelve characters to eight.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 48)), "secret-w");
    // Every byte after the fields' texts is zero: the record always starts from zero.
    for (size_t at = 16 + 31; at < 48; ++at)
    {
        EXPECT_EQ(bytes[at], 0) << at;
    }
    for (size_t at = 48 + 8; at < 368; ++at)
    {
        EXPECT_EQ(bytes[at], 0) << at;
    }
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
}
