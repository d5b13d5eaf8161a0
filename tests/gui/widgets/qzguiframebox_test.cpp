/*
 * Tests a box whose top border is broken by a header. The drawing tests record the quads of one
 * Draw call, pick out the box's own by their texture coordinates and compare those on the top edge
 * with the gap around the header strip. The gap is measured against the strip's laid-out
 * rectangle, so a box has to be shown before it is drawn or checked. FixedBox pins the width for
 * these tests, so that a header can be narrower or wider than its box.
 */
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testdraw.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiframebox.h"

#include <algorithm>

namespace
{
using qzguiframebox_widget = qzgui_testwidgets;

// One quad of a draw in screen pixels.
struct BorderQuad
{
    // Two opposite corners, taken from the quad's first and third vertex. Either y may be the
    // upper one, so callers take the larger.
    float x0, y0, x1, y1;
};

// The frame box's own quads (its texture is the atlas's framebox look at v 16/128 to 40/128).
std::vector<BorderQuad> BoxQuads(const qzgui_testdraw& draw)
{
    std::vector<BorderQuad> quads;
    for (const auto& record : draw.Draws())
    {
        // Four vertices make a quad. The bound skips an empty record and an incomplete group at
        // the end.
        for (size_t i = 0; i + 3 < record.vertices.size(); i += 4)
        {
            const qzrenderer_vertex3& a = record.vertices[i];
            const qzrenderer_vertex3& c = record.vertices[i + 2];
            // Texture coordinates run from 0 to 1 and the atlas is 128 high, so a coordinate of
            // 0.25 becomes 32, which lies inside the band tested next.
            const float v = a.attribute4[1] * 128.0f;
            // The band leaves out 16 and includes 40: a first vertex at v 40 still belongs to the
            // look, while one at v 16 does not.
            if (a.attribute4[0] * 128.0f < 24.0f && v > 16.0f && v <= 40.0f)
            {
                quads.push_back({a.position[0], a.position[1], c.position[0], c.position[1]});
            }
        }
    }
    return quads;
}

// A box of a fixed size with a header of that many characters; laid out and drawn.
qzguiframebox* FixedBox(int width, int characters, int x = 100, int y = 100)
{
    auto* box = new qzguiframebox(qzgui_testwidgets::Text(std::string(characters, 'H')));
    // Replaces the default sizing 2 on the horizontal axis. The width set next then holds, where
    // it would otherwise follow the content and never be narrower than the header.
    box->SetSizing(0, 0);
    box->SetSize(width, 80);
    return qzgui_testwidgets::Show(box, x, y);
}
} // namespace

TEST_F(qzguiframebox_widget, BuildsAHeaderStripAtTheTopEdge)
{
    auto* box = Show(new qzguiframebox(Text("Engine")));
    qzguiframe* strip = box->GetHeaderStrip();
    auto* header = dynamic_cast<qzguitext*>(box->GetHeader());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(&box->GetSkin(), &qzguiskin_FrameBox());
    EXPECT_EQ(box->GetSizing(0), 2);
    EXPECT_EQ(box->GetSizing(1), 4);
    EXPECT_EQ(box->GetHitMode(), 2);
    EXPECT_EQ(strip->GetPlacementCode(), 7);
    EXPECT_EQ(strip->GetSizing(0), 4);
    EXPECT_EQ(strip->GetClipMode(), 1);
    EXPECT_EQ(header->GetParent(), strip);
    EXPECT_EQ(header->GetPlacementCode(), 4);
    EXPECT_EQ(header->GetAlignment(), 0);
    // "Engine" has six characters, so the strip is exactly as wide as its text.
    EXPECT_EQ(strip->GetWidth(), 6 * kAdvance);
    EXPECT_EQ(strip->GetHeight(), kFontHeight);

    auto* small = Show(new qzguiframebox(qzstring()), 400, 100);
    EXPECT_EQ(small->GetHeaderStrip()->GetWidth(), 16); // the strip's minimum
    EXPECT_EQ(small->GetHeaderStrip()->GetHeight(), 16);
}

TEST_F(qzguiframebox_widget, TheGapIsAsWideAsTheHeaderAndItsCentreLiesOnTheTopBorder)
{
    struct Case
    {
        int width;
        int characters;
    };

    const Case cases[] = {{300, 10}, {160, 4}, {60, 10}}; // the last header is wider than its box
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        qzguiframebox* box = FixedBox(c.width, c.characters);
        const qzguiitem* header = box->GetHeader();
        const qzguiarea& area = box->GetAbsoluteRect();
        const qzguiarea& strip = box->GetHeaderStrip()->GetAbsoluteRect();
        // An assertion that stops the test, since the gap and border sums below rest on this
        // width.
        ASSERT_EQ(area.width, c.width);
        EXPECT_EQ(header->GetWidth(), c.characters * kAdvance);
        // The gap runs kGapEnd past the strip at either end, and its start is counted from the
        // box's left edge, not from the screen's.
        EXPECT_EQ(box->GetBlockStructure()->GetTopGapWidth(), strip.width + 2 * qzguiframebox::kGapEnd);
        EXPECT_EQ(box->GetBlockStructure()->GetTopGapStart(), strip.x - area.x - qzguiframebox::kGapEnd);

        // The recorder has to exist before Draw is called, or there would be nothing to read back.
        qzgui_testdraw draw;
        box->Draw();
        const std::vector<BorderQuad> quads = BoxQuads(draw);
        const float top = static_cast<float>(area.y + area.height);
        const float gapLow = static_cast<float>(strip.x - qzguiframebox::kGapEnd);
        const float gapHigh = static_cast<float>(strip.x + strip.width + qzguiframebox::kGapEnd);
        int topQuads = 0;
        float topWidth = 0.0f;
        for (const BorderQuad& q : quads)
        {
            // Larger y is higher on screen, so a quad of the top row has its larger y on the box's
            // upper edge. The exact comparison relies on the border being drawn at whole pixels.
            if (std::max(q.y0, q.y1) == top)
            {
                ++topQuads;
                topWidth += q.x1 - q.x0;
                // Each top quad must lie wholly to the left or wholly to the right of the gap;
                // touching its end is allowed.
                EXPECT_TRUE(q.x1 <= gapLow || q.x0 >= gapHigh) << q.x0 << ".." << q.x1;
            }
        }
        // What should be left of the top border: the part before the gap plus the part after it,
        // each held at 0 when the gap runs past that side of the box. A box from 100 to 400 with a
        // gap from 210 to 290 would leave 110 + 110 = 220.
        const float drawnTop = std::max(0.0f, gapLow - area.x) + std::max(0.0f, area.x + area.width - gapHigh);
        EXPECT_FLOAT_EQ(topWidth, drawnTop);
        // Three quads in each of the two lower rows; the gap must not touch them.
        EXPECT_EQ(quads.size() - topQuads, 6u); // the middle and bottom rows whole
        // The header's middle on the top edge, half of it above the box.
        EXPECT_NEAR(strip.y + strip.height / 2.0, top, 0.5);
    }
}

TEST_F(qzguiframebox_widget, AWideBoxKeepsItsBorderLineOnBothSidesOfTheHeader)
{
    qzguiframebox* box = FixedBox(300, 10);
    qzgui_testdraw draw;
    box->Draw();
    const float top = static_cast<float>(box->GetAbsoluteRect().y + box->GetAbsoluteRect().height);
    int topQuads = 0;
    for (const BorderQuad& q : BoxQuads(draw))
    {
        topQuads += std::max(q.y0, q.y1) == top ? 1 : 0;
    }
    EXPECT_EQ(topQuads, 4); // the two corners and the middle column's two pieces
}

TEST_F(qzguiframebox_widget, ChildrenFlowBelowTheHeaderAndAnyItemCanBeTheHeader)
{
    auto* check = new qzguicheckbox(Text("Smoke"));
    auto* box = new qzguiframebox(check);
    auto* content = new qzguiitem;
    content->SetNaturalSize(200, 40);
    box->AddChild(content, 12, {}, 1);
    Show(box);
    EXPECT_EQ(box->GetHeader(), check);
    const qzguiarea& strip = box->GetHeaderStrip()->GetAbsoluteRect();
    const qzguiarea& area = content->GetAbsoluteRect();
    // With y growing upward, the content's upper edge may at most touch the strip's lower edge.
    EXPECT_LE(area.y + area.height, strip.y);
    // Here the width follows the content: its 200 pixels plus at least 8 on each side.
    EXPECT_GE(box->GetWidth(), 200 + 8 + 8);
    // Clicking the header's box toggles it as anywhere else.
    qztest_gui::Click(*check);
    EXPECT_TRUE(check->IsChecked());
}
