/*
 * Checks which atlas picture the record icon draws for each pairing of four symbols and three item
 * states. The atlas gives each pairing a cell of its own, so the first vertex's left texture
 * coordinate shows which picture was chosen. One icon runs through all twelve pairings, with a new
 * qzgui_testdraw for each, and a single draw is expected every time.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguirecordicon.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kCell = 8;
constexpr int32_t kAtlasWidth = 12 * kCell;

// Every look at a column of its own: symbol s, look v (plain, disabled, over) at x = (3s + v) · cell.
const char* const kSymbols[] = {"record", "play", "pause", "stop"};
// Must stay in the order of the test's states array, as v indexes both.
const char* const kLooks[] = {"", "_disabled", "_over"};

float LeftU(int symbol, int look)
{
    // The cast keeps the division from truncating to 0: pause over gives (3 · 2 + 2) · 8 / 96 = 64
    // / 96, about 0.667.
    return static_cast<float>((3 * symbol + look) * kCell) / kAtlasWidth;
}
} // namespace

TEST(qzguirecordicon, DrawsEachSymbolInItsPlainDisabledAndOverLooks)
{
    qztest_gui gui;
    qzgui_testatlas atlas(kAtlasWidth, kCell,
                          [](int32_t x, int32_t) {
                              return std::array<uint8_t, 4>{uint8_t(x), 0, 0, 255};
                          });
    std::vector<qzguitextureinfo> rows;
    for (int s = 0; s < 4; ++s)
    {
        for (int v = 0; v < 3; ++v)
        {
            rows.push_back(atlas.Row(std::string(kSymbols[s]) + kLooks[v], 0, 0, (3 * s + v) * kCell, 0, kCell, kCell));
        }
    }
    ASSERT_TRUE(atlas.Load(rows));

    auto* icon = new qzguirecordicon;
    EXPECT_EQ(&icon->GetSkin(), &qzguiskin_RecordIcon());
    EXPECT_EQ(icon->GetPointerShape(), 7);
    EXPECT_EQ(icon->GetFocusMode(), 0);
    qztest_gui::Root().AddFreeChild(icon, 0, {});
    icon->SetClipRect(qztest_gui::Root().GetClipRect());
    icon->Open();
    icon->SetActive(true); // an inactive item draws its inactive look
    icon->ApplySkin();     // the atlas came after the icon
    EXPECT_EQ(icon->GetWidth(), kCell);

    const int states[] = {qzguiitem::kNormal, qzguiitem::kDisabled, qzguiitem::kOver};
    for (int s = 0; s < 4; ++s)
    {
        for (int v = 0; v < 3; ++v)
        {
            SCOPED_TRACE(std::string(kSymbols[s]) + kLooks[v]);
            icon->SetSkinElement(s);
            icon->Enable(); // a disabled item keeps its state otherwise
            icon->SetState(states[v]);
            qzgui_testdraw draw;
            icon->Draw();
            const auto draws = draw.Draws();
            ASSERT_EQ(draws.size(), 1u);
            // The next check reads vertices[0], so an empty list has to end the test first.
            ASSERT_FALSE(draws[0].vertices.empty());
            EXPECT_FLOAT_EQ(draws[0].vertices[0].attribute4[0], LeftU(s, v));
        }
    }
}
