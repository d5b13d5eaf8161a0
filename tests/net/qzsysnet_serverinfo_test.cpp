/*
 * Pins the byte layout of a 504-byte server record from both sides. A filled record is written and
 * compared with bytes placed by hand, then those same bytes are read into a fresh record, whose
 * fields are checked and which is written out again.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet_serverinfo.h"
#include "support/qztest_wirebytes.h"

#include <gtest/gtest.h>

#include <vector>

using qztest_wirebytes::PutLE;
using qztest_wirebytes::PutText;

TEST(qzsysnet_serverinfo, WritesTheRecordsOffsetTable)
{
    qzsysnet_serverinfo record;
    record.player_count = 3;
    record.max_players = 15;
    record.address = 0x7F000001;
    record.port = 7100;
    record.latency = 0.1; // the client's own times never travel
    record.probe_time = 2.0;
    record.receive_time = 3.0;
    record.SetName(qzstring("Sunday flying"));
    record.SetPassword(qzstring("longpassword"));
    record.voice = 1;
    record.master = qzsysnet_playerinfo::Build(qzstring("Bo"), true, 5, 0.05, qzstring(""), qzsysnet_gameconditions());

    std::vector<uint8_t> expected(504, 0);
    PutLE(expected, 0, 3, 4);
    PutLE(expected, 4, 15, 4);
    PutLE(expected, 8, 0x7F000001, 4);
    PutLE(expected, 12, 7100, 4);
    PutText(expected, 40, "Sunday flying");
    // Twelve characters go in and seven stay: bytes 72 to 78 hold "longpas", and byte 79 stays
    // zero ahead of the voice flag at 80.
    PutText(expected, 72, "longpas");
    expected[80] = 1;
    expected[136 + 0] = 1;
    PutLE(expected, 136 + 4, 5, 4);
    PutLE(expected, 136 + 8, 0x3FA999999999999Aull, 8); // 0.05
    PutText(expected, 136 + 16, "Bo");

    // The 0xCC fill exposes any byte Write skips, since the gaps must come out as zero.
    std::vector<uint8_t> written(504, 0xCC);
    record.Write(written.data());
    EXPECT_EQ(written, expected);

    qzsysnet_serverinfo read;
    read.Read(expected.data());
    EXPECT_EQ(read.player_count, 3);
    EXPECT_EQ(read.max_players, 15);
    EXPECT_EQ(read.address, 0x7F000001u);
    EXPECT_EQ(read.port, 7100);
    // Zero although the first record held 0.1, because the time has no bytes in the layout.
    EXPECT_EQ(read.latency, 0.0);
    EXPECT_TRUE(read.GetName() == qzstring("Sunday flying"));
    EXPECT_EQ(read.voice, 1);
    EXPECT_EQ(read.master.master, 1);
    EXPECT_EQ(read.master.model_id, 5);
    EXPECT_TRUE(read.master.GetName() == qzstring("Bo"));
    std::vector<uint8_t> again(504, 0xCC);
    read.Write(again.data());
    EXPECT_EQ(again, expected);
}
