/*
 * Builds buttons and compares what they do with numbers worked out from their rectangles. Three
 * things are examined: the calls their action receives, the layout fields left by the constructor
 * and SetPosition, and the vertices Draw hands to the fixture's painter. Drawing tests call Draw
 * first and then fetch the result with Take or Batches. Text is picked out by its red colour,
 * which the helper RedButton arranges, so box and outline don't disturb the glyph measurements.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "menu/paint_button.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using paint_button_Draw = paint_drawfixture;

qzstring ButtonText(const char* text)
{
    return qzstring::ConstructFromChars(256, text);
}

// Text in red, so its glyphs stand apart from the white box and outline.
constexpr std::array<uint8_t, 4> kRed = {255, 0, 0, 255};

// The text size is fixed at 0.02, so a line reaches 0.01 above and below its middle in the tests
// that measure glyphs. The default alignment 17 puts the text on the middle of the button when
// there is no icon.
std::unique_ptr<paint_button> RedButton(const char* text, float x, float y, float width, float height,
                                        const char* icon = "", uint32_t alignment = 17)
{
    auto button = std::make_unique<paint_button>(paint_button::Action(), ButtonText(text), 0.02f, x, y, width, height,
                                                 qzstring_path::ConstructFromChars(64, icon), alignment);
    // Zeroing green and blue is enough for pure red, because red and alpha keep the full value the
    // constructor gave them. Do this before Draw, or the filter on kRed finds no glyphs.
    button->m_TextColor[1] = 0.0f;
    button->m_TextColor[2] = 0.0f;
    return button;
}
} // namespace

TEST(paint_button, TapCallsTheActionAtTheTapPointAndReturnZero)
{
    std::vector<std::pair<float, float>> calls;
    paint_button button([&calls](float x, float y) { calls.emplace_back(x, y); }, ButtonText("OK"), 0.025f, 0.1f, 0.2f,
                        0.3f, 0.05f, "", 17);
    paint_pointer pointer;
    pointer.x = 0.25f;
    pointer.y = 0.22f;
    // The origin differs from zero on purpose: relative to it the tap would be (0.15, 0.02), so
    // the expected (0.25, 0.22) proves that the action gets the pointer's own x and y.
    pointer.origin_x = 0.1f;
    pointer.origin_y = 0.2f;
    EXPECT_TRUE(button.Raise(paint_event::Tap, &pointer));
    // Activate comes without a pointer record, so the action has no tap point and receives (0, 0).
    EXPECT_TRUE(button.Raise(paint_event::Activate));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(0.25f, 0.22f)); // screen units, not the control's own
    EXPECT_EQ(calls[1], std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(button.m_Focusable, 1);

    // With an empty action both events still count as handled, and nothing is called.
    paint_button silent(paint_button::Action(), ButtonText("OK"), 0.025f, 0.1f, 0.2f, 0.3f, 0.05f, "", 17);
    EXPECT_TRUE(silent.Raise(paint_event::Tap, &pointer));
    EXPECT_TRUE(silent.Raise(paint_event::Activate));
}

// With a height of 0.06 the icon is inset by h / 4 = 0.015 and is h / 2 = 0.03 high, and the
// text's anchor is at half height, y + 0.03. These hold in each case; the table varies what
// depends on text, size, icon and alignment.
TEST_F(paint_button_Draw, ConstructorLaysOutIconAndText)
{
    const float x = 0.1f;
    const float y = 0.2f;
    const float w = 0.4f;
    const float h = 0.06f;

    struct layout_case
    {
        const char* text;
        // A size of zero or below is replaced by 0.025; a positive one is kept.
        float size;
        const char* icon;
        uint32_t alignment;
        float icon_width;
        // Without an icon, alignment 17 gives the middle, 0.1 + 0.2 = 0.3, and 16 gives x + 1.1 ×
        // h = 0.166. The wide icon pushes the text a further h / 4 to 0.181, and then 17 gives the
        // same place as 16.
        float text_x;
        // A break counts when it stands after the first character, even as the last one; a leading
        // break alone leaves the text a single line.
        uint8_t multi_line;
        float text_size;
    };

    // clang-format off
    const layout_case cases[] = {
        {"Fly", 0.03f, "", 17, h / 2, x + w / 2, 0, 0.03f},
        {"Fly", 0.0f, "", 16, h / 2, x + 1.1f * h, 0, 0.025f},
        {"Fly", -1.0f, "texture/paint_color", 16, h / 2, x + 1.1f * h, 0, 0.025f},        // square icon
        {"Fly", 0.03f, "texture/paint_wide", 16, h, x + h / 4 + 1.1f * h, 0, 0.03f},     // 64 x 32 icon
        {"Fly", 0.03f, "texture/paint_wide", 17, h, x + h / 4 + 1.1f * h, 0, 0.03f},
        {"\nFly", 0.03f, "", 17, h / 2, x + w / 2, 0, 0.03f},
        {"F\nly", 0.03f, "", 17, h / 2, x + w / 2, 1, 0.03f},
        {"Fly\n", 0.03f, "", 17, h / 2, x + w / 2, 1, 0.03f},
    };
    // clang-format on
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.icon << " " << c.alignment << " " << c.multi_line);
        paint_button button(paint_button::Action(), ButtonText(c.text), c.size, x, y, w, h,
                            qzstring_path::ConstructFromChars(64, c.icon), c.alignment);
        EXPECT_FLOAT_EQ(button.m_IconX, x + h / 4);
        EXPECT_FLOAT_EQ(button.m_IconY, y + h / 4);
        EXPECT_FLOAT_EQ(button.m_IconWidth, c.icon_width);
        EXPECT_FLOAT_EQ(button.m_IconHeight, h / 2);
        EXPECT_FLOAT_EQ(button.m_TextX, c.text_x);
        EXPECT_FLOAT_EQ(button.m_TextY, y + h / 2);
        EXPECT_EQ(button.m_MultiLine, c.multi_line);
        EXPECT_FLOAT_EQ(button.m_TextSize, c.text_size);
    }
}

// The constructor puts left-aligned text 1.1 × 0.05 = 0.055 from the corner, while SetPosition
// uses 0.05, hence the difference of 0.005. Centred text and the icon end up where a button built
// at that place has them.
TEST_F(paint_button_Draw, SetPositionKeepsTheIconAndTakesTheTextCloser)
{
    for (const uint32_t alignment : {16u, 17u})
    {
        SCOPED_TRACE(alignment);
        paint_button built(paint_button::Action(), ButtonText("Fly"), 0.0f, 0.3f, 0.4f, 0.25f, 0.05f, "", alignment);
        paint_button moved(paint_button::Action(), ButtonText("Fly"), 0.0f, 0.0f, 0.0f, 0.25f, 0.05f, "", alignment);
        moved.SetPosition(0.3f, 0.4f);
        EXPECT_EQ(moved.m_X0, 0.3f);
        EXPECT_EQ(moved.m_Y0, 0.4f);
        EXPECT_FLOAT_EQ(moved.m_IconX, built.m_IconX);
        EXPECT_FLOAT_EQ(moved.m_IconY, built.m_IconY);
        EXPECT_FLOAT_EQ(moved.m_IconHeight, built.m_IconHeight);
        EXPECT_FLOAT_EQ(moved.m_TextX, built.m_TextX - (alignment == 17 ? 0.0f : 0.005f));
        EXPECT_FLOAT_EQ(moved.m_TextY, built.m_TextY);
    }
}

TEST_F(paint_button_Draw, TextStartingWithABreakIsOneLineOnTheAnchor)
{
    auto button = RedButton("\nab", 0.1f, 0.2f, 0.4f, 0.05f);
    button->Draw(*painter, true);
    const std::vector<qzpaint_vertex> glyphs = paint_OfColor(Take(), kRed);
    // Three characters at four vertices each make 12, so the leading break still takes its four.
    ASSERT_EQ(glyphs.size(), 12u); // the break is a glyph of no width
    const std::array<float, 4> box = paint_Bounds(glyphs);
    // The anchor is the middle of the box, 0.2 + 0.05 / 2 = 0.225.
    EXPECT_NEAR(box[1], 0.225f - 0.01f, 1e-6f);
    EXPECT_NEAR(box[3], 0.225f + 0.01f, 1e-6f);
    EXPECT_NEAR((box[0] + box[2]) / 2, 0.3f, 1e-6f);
}

TEST_F(paint_button_Draw, WrappedLinesAreCentredOnTheAnchor)
{
    auto button = RedButton("a\nbc", 0.1f, 0.2f, 0.4f, 0.05f);
    button->Draw(*painter, true);
    const std::vector<qzpaint_vertex> glyphs = paint_OfColor(Take(), kRed);
    // In wrapped text the break leaves no glyph: a, b and c give the 12 vertices, where a single
    // line would hold 16. The split below relies on that, with four vertices for the first line
    // and eight for the second.
    ASSERT_EQ(glyphs.size(), 12u);
    // Two lines of 0.02, the first drawn at the anchor + 0.01: together they span the anchor ± 0.02.
    const std::vector<qzpaint_vertex> first(glyphs.begin(), glyphs.begin() + 4);
    const std::vector<qzpaint_vertex> second(glyphs.begin() + 4, glyphs.end());
    const std::array<float, 4> top = paint_Bounds(first);
    const std::array<float, 4> bottom = paint_Bounds(second);
    // The y axis points up, so the first line has the larger y values.
    EXPECT_NEAR(top[1], 0.225f, 1e-6f);
    EXPECT_NEAR(top[3], 0.245f, 1e-6f);
    EXPECT_NEAR(bottom[1], 0.205f, 1e-6f);
    EXPECT_NEAR(bottom[3], 0.225f, 1e-6f);
    EXPECT_NEAR((bottom[0] + bottom[2]) / 2, 0.3f, 1e-6f);
}

TEST_F(paint_button_Draw, IconCoversItsRectangleWithTheWholeTexture)
{
    auto button = RedButton("Fly", 0.1f, 0.2f, 0.4f, 0.06f, "texture/paint_wide", 16);
    // The batch comparison below needs a real texture, so the test stops here if the icon has
    // none.
    ASSERT_FALSE(button->m_IconStyle.texture.IsEmpty());
    button->Draw(*painter, true);
    // Box and outline, the icon in its own texture, the text.
    const std::vector<batch> batches = Batches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[1].texture, button->m_IconStyle.texture.Get());
    // A filled rectangle takes 20 vertices, the same number the gradient test counts for a box.
    ASSERT_EQ(batches[1].vertices.size(), 20u);
    for (const qzpaint_vertex& v : batches[1].vertices)
    {
        // Twice as wide as its 0.03 height, as the texture is.
        EXPECT_NEAR(v.texture_u, (v.x - button->m_IconX) / 0.06f, 1e-5f);
        // The icon's corner is at (0.115, 0.215), so a vertex at y = 0.23 must have v = 0.5.
        EXPECT_NEAR(v.texture_v, (v.y - button->m_IconY) / 0.03f, 1e-5f);
        EXPECT_EQ(v.color[3], 255);
    }
}

TEST_F(paint_button_Draw, EveryButtonSharesOneGradientBand)
{
    // Keys are counted as a difference, so the test doesn't depend on gradients the painter
    // already holds.
    const uint64_t before = painter->GetGradientKeyCount();
    const float h = 0.05f;
    std::vector<std::unique_ptr<paint_button>> buttons;
    for (int i = 0; i < 3; ++i)
    {
        // The boxes start at y = 0.1, 0.2 and 0.3; the rounding at the end of the test relies on
        // this even spacing.
        buttons.push_back(RedButton("Go", 0.1f, 0.1f * float(i + 1), 0.3f, h));
    }
    // The second pass shows that drawing again adds neither stops to a button nor keys to the
    // painter.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const std::unique_ptr<paint_button>& button : buttons)
        {
            button->Draw(*painter, true);
        }
    }
    EXPECT_EQ(painter->GetGradientKeyCount(), before + 1);
    const float positions[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    const float alphas[4] = {0.25f, 0.2f, 0.2f, 0.25f};
    for (const std::unique_ptr<paint_button>& button : buttons)
    {
        const qzpaint_gradient& gradient = button->m_BackgroundStyle.gradient;
        ASSERT_EQ(gradient.stop_count, 4u); // added once, at the first draw
        EXPECT_EQ(gradient.enabled, 1);
        EXPECT_NE(gradient.texture_column, 0.0f);
        EXPECT_EQ(gradient.texture_column, buttons[0]->m_BackgroundStyle.gradient.texture_column);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(gradient.stops[i].position, positions[i]);
            EXPECT_EQ(gradient.stops[i].color[0], 0.0f);
            EXPECT_EQ(gradient.stops[i].color[3], alphas[i]);
        }
    }
    // Each box's gradient runs from its own bottom (0) to its top (1).
    int boxVertices = 0;
    for (const qzpaint_vertex& v : Take())
    {
        // A zero gradient_u marks a vertex without a gradient, such as outline or text. This works
        // because the button's own column was checked to be nonzero.
        if (v.gradient_u == 0.0f)
        {
            continue;
        }
        ++boxVertices;
        // Recovers the box from the vertex: y = 0.25 gives (0.25 - 0.025) / 0.1 = 2.25, rounded to
        // 2, so the bottom is 0.2 and gradient_v must be (0.25 - 0.2) / 0.05 = 1.
        const float bottom = 0.1f * std::round((v.y - h / 2) / 0.1f);
        EXPECT_NEAR(v.gradient_v, (v.y - bottom) / h, 1e-4f);
    }
    // Three buttons, two passes and 20 vertices a box make 120; a smaller number would mean that
    // boxes were skipped above as having no gradient.
    EXPECT_EQ(boxVertices, 3 * 2 * 20);
}
