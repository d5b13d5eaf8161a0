/*
 * Checks how memory is attributed to its owners: textures by the name they were created under,
 * recorders by their snapshot ring, and texts by their length. Each test builds one kind of object
 * and asks the accounting functions about it, with no program running.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzguitext.h"
#include "physics/model/qzuniverse_state.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_memoryowners.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(qzsim_memoryowners, TexturesBelongToTheOwnerTheirNameSays)
{
    // The names the framebuffers, the painters and the fonts make their textures under.
    const struct
    {
        // The last three rows belong to nobody. An ordinary picture is not an atlas, "tff" without
        // a file name and dot is not a font, and an empty name has to pass through all three
        // checks.
        const char* name;
        bool target;
        bool painter;
        bool font;
    } cases[] = {
        {"qzrenderer_framebuffer::texture", true, false, false},
        {"qzpaint::TextureAlpha", false, true, false},
        {"qzpaint::GradientTexture", false, true, false},
        {"texture/fontdisplay.tff", false, false, true},
        {"texture/menu_background_acft.bmp", false, false, false},
        {"tff", false, false, false},
        {"", false, false, false},
    };

    for (const auto& row : cases)
    {
        const qztexture_ref texture =
            qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(64, row.name), qztexture::kTypeRgba, 0, 4,
                                          4, 1, nullptr, true, 1, 1, 0, 0.0f, true, false);
        // Stops before the reference is dereferenced; the row's name tells which case failed.
        ASSERT_TRUE(texture) << row.name;
        EXPECT_EQ(qzsim_memoryowners::IsRenderTarget(*texture.Get()), row.target) << row.name;
        EXPECT_EQ(qzsim_memoryowners::IsPainterAtlas(*texture.Get()), row.painter) << row.name;
        EXPECT_EQ(qzsim_memoryowners::IsFontAtlas(*texture.Get()), row.font) << row.name;
    }
}

TEST(qzsim_memoryowners, ARecorderHoldsItsSnapshotRing)
{
    qzscenemodel_recording recorder;
    // Measured first, so that the recorder's own size drops out of the difference below.
    const uint64_t empty = qzsim_memoryowners::GetRecorderBytes(recorder);
    recorder.CreateSnapshots(qzlist<qzuniverse*>());
    ASSERT_EQ(recorder.snapshots.GetCount(), uint64_t(qzscenemodel_recording::kSnapshotCount));
    // A lower bound, not an equality: snapshots may hold further memory beyond the state
    // structures themselves.
    EXPECT_GE(qzsim_memoryowners::GetRecorderBytes(recorder) - empty,
              uint64_t(qzscenemodel_recording::kSnapshotCount) * sizeof(qzuniverse_state));
}

TEST(qzsim_memoryowners, TextsCountTwoBytesACharacter)
{
    qzguitext text(qzstring("Take-off"), 0, 14, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    // "Take-off" has 8 characters, so 8 * 2 = 16 bytes; a terminator is not counted.
    EXPECT_EQ(qzsim_memoryowners::GetTextBytes(text), 16u);
}
