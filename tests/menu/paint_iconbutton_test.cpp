/*
 * Checks an icon button from construction through input to drawing. The constructor takes a
 * corner, a texture name and an action; the tests raise a tap to reach the action, or draw and
 * inspect the vertices and the last batch. Drawing must still work when the icon texture is empty,
 * with the painter's default texture in its place.
 */
#include "core/strings/qzstring_path.h"
#include "menu/paint_iconbutton.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using paint_iconbutton_Draw = paint_drawfixture;
} // namespace

TEST_F(paint_iconbutton_Draw, ActionIsTheTapHandler)
{
    const void* seen = nullptr;
    paint_iconbutton button(0.2f, 0.1f, "texture/paint_wide",
                            [&seen](const void* record, const void*)
                            {
                                seen = record;
                                return false;
                            });
    EXPECT_EQ(button.m_X0, 0.2f);
    EXPECT_EQ(button.m_Y0, 0.1f);
    EXPECT_EQ(button.m_Width, 0.12f);
    EXPECT_EQ(button.m_Height, 0.12f);
    EXPECT_EQ(button.m_Focusable, 1);
    paint_pointer pointer;
    // The lambda returns false, so a false result together with the recorded address shows that
    // Raise hands over the pointer and passes back the handler's answer.
    EXPECT_FALSE(button.Raise(paint_event::Tap, &pointer)); // the action's own answer
    EXPECT_EQ(seen, &pointer);
    EXPECT_FALSE(button.HasHandler(paint_event::Activate));
}

TEST_F(paint_iconbutton_Draw, WholeTextureCoversTheSquare)
{
    paint_iconbutton button(0.2f, 0.1f, "texture/paint_wide", paint_handler());
    ASSERT_FALSE(button.m_IconStyle.texture.IsEmpty());
    button.Draw(*painter, true);
    const std::vector<qzpaint_vertex> vertices = Take();
    ASSERT_EQ(vertices.size(), 20u);
    for (const qzpaint_vertex& v : vertices)
    {
        // Both coordinates run from 0 to 1 across the 0.12 square: a vertex at x = 0.26 needs u =
        // 0.06 / 0.12 = 0.5.
        EXPECT_NEAR(v.texture_u, (v.x - 0.2f) / 0.12f, 1e-5f);
        EXPECT_NEAR(v.texture_v, (v.y - 0.1f) / 0.12f, 1e-5f);
        EXPECT_EQ(v.color[0], 255);
        EXPECT_EQ(v.color[3], 255);
    }
    EXPECT_EQ(Batches().back().texture, button.m_IconStyle.texture.Get());
}

TEST_F(paint_iconbutton_Draw, NoIconTextureDrawsTheDefaultTexture)
{
    const char* names[] = {"", "texture/no_such_icon"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // The capture starts before the button exists, so messages from construction and from
        // drawing both count.
        qztest_logcapture log;
        paint_iconbutton button(0.2f, 0.1f, qzstring_path::ConstructFromChars(64, name), paint_handler());
        EXPECT_TRUE(button.m_IconStyle.texture.IsEmpty());
        button.Draw(*painter, false);
        EXPECT_EQ(Take().size(), 20u);
        // Without this check, two null pointers would compare equal below and hide a missing
        // default texture.
        ASSERT_NE(painter->GetDefaultTexture().Get(), nullptr);
        EXPECT_EQ(Batches().back().texture, painter->GetDefaultTexture().Get());
        // Only a name that names no file is worth a log line.
        EXPECT_EQ(log.Contains("no_such_icon"), name[0] != '\0');
    }
}
