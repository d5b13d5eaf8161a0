/*
 * Checks that output blocks turn their inputs into message records in a pump, under IDs the model
 * also resolves by name. The model is built from definition text, then its components write in
 * their own order, so the records are told apart by index: Gear, Idle, Arrow.
 */
#include "physics/model/qzmessagepump.h"
#include "physics/signal/output.h"
#include "physics/signal/output_vec3.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<qzmessagepump_record> Records(const qzmessagepump& pump)
{
    // Copies the record descriptions in pump order; the payload bytes stay in the pump, which must
    // outlive any use of their offsets.
    std::vector<qzmessagepump_record> records;
    pump.ForEachRecord([&](const qzmessagepump_record& record) { records.push_back(record); });
    return records;
}
} // namespace

TEST(output, PublishesItsInputUnderNameDotOutput)
{
    signal_model m(Block("constant", "down", {"<[float64][Value][0.75]>"}) +
                       Block("output", "Gear", {"<[input][Input][down.Output]>"}) + Block("output", "Idle") +
                       Block("output_vec3", "Arrow"),
                   2);
    ASSERT_TRUE(m.loaded);
    output& gear = m.Get<output>("Gear");
    EXPECT_EQ(gear.GetMessageID(), m.model.GetMessageID(qzstring("Gear.Output")));
    // With 3 above the low 16 bits the ID lies in 0x30000 to 0x3FFFF, so it fits the 26 header
    // bits masked below.
    EXPECT_EQ(static_cast<uint32_t>(gear.GetMessageID()) >> 16, 3u);
    EXPECT_EQ(m.Get<output_vec3>("Arrow").GetMessageID(), m.model.GetMessageID(qzstring("Arrow.Output")));

    qzmessagepump pump;
    for (qzuniverse* block : m.model.GetComponents())
    {
        block->WriteMessages(pump);
    }
    const std::vector<qzmessagepump_record> records = Records(pump);
    // Four components are asked but three records arrive: the constant adds none.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].header & 0x3FFFFFFu, static_cast<uint32_t>(gear.GetMessageID()));
    EXPECT_EQ(records[0].GetType(), 2u);
    EXPECT_EQ(records[0].size, 8u);
    EXPECT_TRUE(records[0].IsInterpolated());
    EXPECT_FALSE(records[0].IsLocalOnly());
    double value = 0.0;
    std::memcpy(&value, pump.GetData() + records[0].GetPayloadOffset(), sizeof(value));
    EXPECT_EQ(value, 0.75);
    std::memcpy(&value, pump.GetData() + records[1].GetPayloadOffset(), sizeof(value));
    EXPECT_EQ(value, 0.0); // unbound
    EXPECT_EQ(records[2].GetType(), 3u);
    EXPECT_EQ(records[2].size, 24u);
    EXPECT_TRUE(records[2].IsInterpolated());

    // A full pump takes nothing, header or payload.
    qzmessagepump full(8);
    for (qzuniverse* block : m.model.GetComponents())
    {
        block->WriteMessages(full);
    }
    // Eight bytes would hold a scalar payload but not its header too.
    EXPECT_EQ(full.GetLength(), 0u);
}
