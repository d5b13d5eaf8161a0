/*
 * Checks which functions a model function row lists, which input assignments it accepts and what
 * its bar shows. One helper takes real entries out of the function table by type, the other builds
 * assignment slots for the usability cases. The last test drives a single row inside a test GUI,
 * feeding it parallel arrays of keys and values.
 */
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzmodelfunctionrow.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace
{
// Scans in table order, skips null entries and gives null when no entry has the type, so callers
// must check.
const qzfunctioninfo* FirstRowFunction(int32_t type)
{
    for (const qzfunctioninfo* info : qzfunctioninfo_table)
    {
        if (info != nullptr && info->function_type == type)
        {
            return info;
        }
    }
    return nullptr;
}

// The kind decides where a and b go: kKeys fills key1 and key2, other kinds button1 and button2,
// with -1 for unset.
qzconfiginfo_rc Slot(int32_t kind, int32_t channel, int32_t a, int32_t b)
{
    qzconfiginfo_rc slot(kind);
    slot.output_map = channel;
    if (kind == qzconfiginfo_rc::kKeys)
    {
        slot.key1 = a;
        slot.key2 = b;
    }
    else
    {
        slot.button1 = a;
        slot.button2 = b;
    }
    return slot;
}
} // namespace

TEST(qzmodelfunctionrow, OnlyProportionalSwitchAndDualRateFunctionsAreListed)
{
    for (int32_t type = 0; type <= 5; ++type)
    {
        const qzfunctioninfo* info = FirstRowFunction(type);
        if (info == nullptr)
        {
            continue;
        }
        EXPECT_EQ(qzmodelfunctionrow::IsListed(*info), type == 2 || type == 3 || type == 5) << type;
    }
}

TEST(qzmodelfunctionrow, AnAssignmentIsUsableWithAChannelOrOneOfItsButtonsOrKeys)
{
    struct slotcase
    {
        const char* name;
        qzconfiginfo_rc slot;
        bool usable;
    };

    const slotcase cases[] = {
        {"none", Slot(qzconfiginfo_rc::kUnassigned, 3, 1, 1), false},
        {"channel 0", Slot(qzconfiginfo_rc::kChannel, 0, -1, -1), true},
        {"channel unset", Slot(qzconfiginfo_rc::kChannel, -1, 4, 4), false},
        {"two buttons unset", Slot(qzconfiginfo_rc::kButtons, 2, -1, -1), false},
        {"second button", Slot(qzconfiginfo_rc::kButtons, -1, -1, 7), true},
        {"two keys unset", Slot(qzconfiginfo_rc::kKeys, 2, -1, -1), false},
        {"first key", Slot(qzconfiginfo_rc::kKeys, -1, 65, -1), true},
        {"automatic", Slot(qzconfiginfo_rc::kAutomatic, 1, 1, 1), false},
    };
    for (const slotcase& c : cases)
    {
        EXPECT_EQ(qzmodelfunctionrow::IsAssignmentUsable(c.slot), c.usable) << c.name;
    }
}

TEST(qzmodelfunctionrow, TheBarFollowsTheInputTableAndShowsMinusOneForAMissingKey)
{
    qztest_gui gui;
    const qzfunctioninfo* info = FirstRowFunction(2);
    ASSERT_NE(info, nullptr);
    qzmodelfunctionrow row(*info);
    // Deletes the frame at the end of the test; declared after gui, it does so while gui still
    // exists.
    std::unique_ptr<qzguiframe> owner(row.row);
    EXPECT_EQ(row.key, info->name_hash);
    EXPECT_EQ(row.name, info->name);
    EXPECT_TRUE(row.assignment->GetText().IsEmpty());
    int32_t values[128] = {};
    uint64_t keys[128] = {};
    EXPECT_FALSE(row.IsInTable(keys));
    row.ShowValue(values, keys);
    EXPECT_EQ(row.bar->GetModel().GetValue(), -1.0f);
    keys[17] = row.key;
    // Values travel as the raw bits of a float, at the same index as their key; 0.375 is exact in
    // binary, so comparing for equality works.
    values[17] = std::bit_cast<int32_t>(0.375f);
    EXPECT_TRUE(row.IsInTable(keys));
    row.ShowValue(values, keys);
    EXPECT_EQ(row.bar->GetModel().GetValue(), 0.375f);
}
