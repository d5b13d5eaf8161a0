#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/qzgui_testatlas.h"
#include "support/qztest_gui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

// The widgets' test bed: a started GUI whose fonts advance 10 pixels a character at a line height of 16, and an
// opaque atlas holding every look the buttons, check boxes and frames name, each at a place of its own so that
// the texture coordinates of a draw tell which look it was. Tests only.
class qzgui_testwidgets : public ::testing::Test
{
public:
    static constexpr int32_t kAtlasSize = 128;
    static constexpr int32_t kFontHeight = 16;
    static constexpr int32_t kAdvance = 10; // pixels per character

    // A look of the atlas: its name, grid and first cell (left, top).
    struct sprite
    {
        const char* name;
        int32_t columns, rows, x, y, cellWidth, cellHeight;
    };

    // clang-format off
    static constexpr sprite kSprites[] = {
        {"button", 3, 3, 0, 0, 4, 4},          {"button_default", 3, 3, 12, 0, 4, 4},
        {"checkbox", 1, 1, 24, 0, 16, 16},     {"checkbox_checked", 1, 1, 40, 0, 16, 16},
        {"check", 1, 1, 56, 0, 12, 12},        {"check_checked", 1, 1, 68, 0, 12, 12},
        {"framebox", 3, 3, 0, 16, 8, 8},       {"flat", 1, 1, 24, 16, 20, 16},
        {"flat_selected", 1, 1, 44, 16, 20, 16},
        {"arrowleft", 1, 1, 64, 16, 8, 8},     {"arrowright", 1, 1, 72, 16, 8, 8},
        {"arrowup", 1, 1, 80, 16, 8, 8},       {"arrowdown", 1, 1, 88, 16, 8, 8},
        {"joypad_button", 1, 1, 0, 40, 24, 24},
        {"box", 3, 3, 24, 40, 4, 4},           {"downframe", 3, 3, 36, 40, 4, 4},
        {"upframe", 3, 3, 48, 40, 4, 4},       {"editbox", 3, 3, 64, 40, 4, 6},
    };

    // clang-format on

    qzgui_testwidgets()
        : atlas(kAtlasSize, kAtlasSize,
                [](int32_t x, int32_t y) {
                    return std::array<uint8_t, 4>{uint8_t(x * 2), uint8_t(y * 2), 0, 255};
                })
    {
        for (qzrenderer_font* font : qzgui_Fonts)
        {
            font->height = kFontHeight;
            font->glyph_list.Clear();
            for (uint32_t code = 0; code < 128; ++code)
            {
                qzxfont_glyph glyph;
                glyph.code = code;
                glyph.width = code >= 32 ? kAdvance : 0;
                font->glyph_list.PushBack(glyph);
            }
        }
        std::vector<qzguitextureinfo> rows;
        for (const sprite& s : kSprites)
        {
            atlas.AddGrid(rows, s.name, s.columns, s.rows, s.x, s.y, s.cellWidth, s.cellHeight);
        }
        EXPECT_TRUE(atlas.Load(rows));
    }

    static qzstring Text(const std::string& text) { return qzgui_testatlas::Text(text); }

    // The widget as a shown, laid-out child of the root with its lower-left corner at (x, y).
    template <class T> static T* Show(T* widget, int x = 100, int y = 100)
    {
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(widget, 0, {});
        widget->SetClipRect(root.GetClipRect());
        widget->Open();
        widget->SetPosition(x, y);
        Relayout(widget);
        return widget;
    }

    // Runs the layout the frame step would run, twice over so that what the first pass moved settles.
    static void Relayout(qzguiitem* widget)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            qztest_gui::Root().Relayout();
            widget->SetClipRect(qztest_gui::Root().GetClipRect());
            widget->InvalidatePosition();
            widget->Relayout();
            widget->UpdateSkinSize();
        }
    }

    // The atlas's u of a look's left edge, which tells the looks of a draw apart.
    static float LeftU(const char* name)
    {
        for (const sprite& s : kSprites)
        {
            if (std::strcmp(s.name, name) == 0)
            {
                return static_cast<float>(s.x) / kAtlasSize;
            }
        }
        return -1.0f;
    }

    qztest_gui gui;
    qzgui_testatlas atlas;
};
