/*
 * Checks that qz_time_utc can be written as property text and read back, entirely in memory.
 * WriteText fills a qzstring, which is converted to bytes for comparison with the exact text or
 * for ReadText. The typed pointer is built in place from the registered type and the address of
 * the object.
 */
#include "core/numerics/qz_time_utc.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The record's text property form; here rather than beside the record because the writer lives above core.
TEST(qz_time_utc, TextFormListsTheFourMembersInOrder)
{
    // No field is set, so the numbers expected below are the defaults of the record, and changing
    // those defaults means changing this text.
    qz_time_utc time;
    qzstring text;
    qz2file::WriteText(text, {&qztype::Get<qz_time_utc>(), &time});
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    EXPECT_EQ(std::string(bytes.GetData(), bytes.GetLength()), "<[file][][]\n"
                                                               "    <[qz_time_utc][][]\n"
                                                               "        <[int32][time_year][2104]>\n"
                                                               "        <[int32][time_month][8]>\n"
                                                               "        <[int32][time_day][6]>\n"
                                                               "        <[float64][time_hours][12]>\n"
                                                               "    >\n"
                                                               ">\n");
}

TEST(qz_time_utc, TextFormReadsBack)
{
    qz_time_utc solstice;
    solstice.time_year = 2021;
    solstice.time_month = 12;
    solstice.time_day = 21;
    // Exactly representable in binary, so the comparison after reading can demand equality.
    solstice.time_hours = 15.75;
    qzstring text;
    qz2file::WriteText(text, {&qztype::Get<qz_time_utc>(), &solstice});
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);

    qz_time_utc read;
    qz2file loader;
    // ReadText takes a pointer and a length, so this test goes straight to the text reader without
    // LoadFile or DetectForm.
    EXPECT_TRUE(loader.ReadText(reinterpret_cast<const uint8_t*>(bytes.GetData()), bytes.GetLength(),
                                {&qztype::Get<qz_time_utc>(), &read}));
    EXPECT_EQ(read.time_year, 2021);
    EXPECT_EQ(read.time_month, 12);
    EXPECT_EQ(read.time_day, 21);
    EXPECT_EQ(read.time_hours, 15.75);
}
