/*
 * Checks that a copied photo_sphere has a texture name of its own and leaves no memory behind. The
 * copy is read only after its source has been changed and destroyed, and the block count is taken
 * outside the inner scope.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "world/photo_sphere.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Longer than the strings' inline buffer, so the text is a counted block of its own.
const char* const kTexture = "photo/field_north_panorama_tiles_at_high_resolution";
} // namespace

TEST(photo_sphere, CopyOwnsItsTextAndFreesIt)
{
    const int64_t liveBlocks = qzmemory_GetLiveBlocks();
    {
        auto* source = qzmemory_Create<photo_sphere>();
        source->texture_name = qzstring::ConstructFromChars(~0ull, kTexture);
        source->index = 2;
        source->tile_x = 16;
        source->ambient_color.x = 0.5;
        source->sphere_transform.m[13] = -4.0;

        const photo_sphere copy(*source);
        source->texture_name.AssignChars(~0ull, "changed");
        qzmemory_Destroy(source);

        EXPECT_EQ(std::string(copy.texture_name.begin(), copy.texture_name.end()), kTexture);
        EXPECT_EQ(copy.index, 2);
        EXPECT_EQ(copy.tile_x, 16);
        EXPECT_EQ(copy.ambient_color.x, 0.5);
        EXPECT_EQ(copy.sphere_transform.m[13], -4.0);
    }
    // The inner scope has to end first, since the copy lives until then.
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBlocks);
}
