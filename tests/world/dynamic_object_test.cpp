/*
 * Checks that a copied dynamic_object keeps its own name and file texts, and that the memory is
 * given back. The source is filled, copied, altered and destroyed before the copy is read, and the
 * live block count is compared once both objects are gone.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "world/dynamic_object.h"
#include "world/tonarrow_testing.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Longer than the strings' inline buffer, so each text is a counted block of its own.
const char* const kName = "objects/hangar_with_sliding_doors_and_a_windsock";
const char* const kFile = "objects/hangar_with_sliding_doors_and_a_windsock/hangar.qzd";
} // namespace

TEST(dynamic_object, CopyOwnsItsTextsAndFreesThem)
{
    const int64_t liveBlocks = qzmemory_GetLiveBlocks();
    {
        auto* source = qzmemory_Create<dynamic_object>();
        source->name = qzstring::ConstructFromChars(~0ull, kName);
        source->qzd_filename = qzstring::ConstructFromChars(~0ull, kFile);
        source->index = 3;
        source->position = {1.0, 2.0, 3.0};
        source->orientation.m[1] = 0.5;

        const dynamic_object copy(*source);
        // Overwriting the source before destroying it shows up a shared buffer, which might still
        // read correctly after a mere free.
        source->name.AssignChars(~0ull, "changed");
        source->qzd_filename.AssignChars(~0ull, "changed");
        qzmemory_Destroy(source);

        EXPECT_EQ(ToNarrow(copy.name), kName);
        EXPECT_EQ(ToNarrow(copy.qzd_filename), kFile);
        EXPECT_EQ(copy.index, 3);
        EXPECT_EQ(copy.position.z, 3.0);
        EXPECT_EQ(copy.orientation.m[1], 0.5);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBlocks);
}
