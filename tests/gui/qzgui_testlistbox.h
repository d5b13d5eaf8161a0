#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/qzgui_testatlas.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguilistboxpulldown.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "support/qztest_gui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// What the suites of the edit box, the list box and its pull-down share: a started GUI whose fonts advance 10
// pixels a character at a line height of 16, opaque looks for the boxes, the pull-down, the entries and the arrow
// (so that the pointer hits them), and shown list boxes of named entries. Tests only.
class qzgui_testlistbox : public ::testing::Test
{
public:
    static constexpr int32_t kFontHeight = 16;
    static constexpr int32_t kAdvance = 10; // pixels per character
    static constexpr int kKeyUp = 256;
    static constexpr int kKeyDown = 257;
    static constexpr int kKeyEscape = 260;
    static constexpr int kKeyReturn = 269;
    static constexpr int kKeySpace = 303;

    qzgui_testlistbox()
        : atlas(64, 64,
                [](int32_t, int32_t) {
                    return std::array<uint8_t, 4>{180, 180, 180, 255};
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
        atlas.AddGrid(rows, "editbox", 3, 3, 0, 0, 4, 4);
        atlas.AddGrid(rows, "listboxpulldown", 3, 3, 12, 0, 4, 4);
        atlas.AddGrid(rows, "box", 3, 3, 24, 0, 4, 4);
        atlas.AddGrid(rows, "selector", 3, 3, 36, 0, 4, 4);
        atlas.AddGrid(rows, "selector_selected", 3, 3, 48, 0, 4, 4);
        atlas.AddGrid(rows, "arrowleft", 1, 1, 0, 16, 8, 8);
        atlas.AddGrid(rows, "arrowright", 1, 1, 8, 16, 8, 8);
        atlas.AddGrid(rows, "arrowup", 1, 1, 16, 16, 8, 8);
        atlas.AddGrid(rows, "arrowdown", 1, 1, 24, 16, 8, 8);
        EXPECT_TRUE(atlas.Load(rows));
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    static qzstring Text(const std::string& text) { return qzgui_testatlas::Text(text); }

    static std::string Ascii(const qzstring& text)
    {
        return std::string(text.GetData(), text.GetData() + text.GetLength());
    }

    // The widget as a shown, laid-out child of the root, sized width × height, lower-left corner at (x, y).
    template <class T> static T* Show(T* widget, int x, int y, int width, int height)
    {
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(widget, 0, {});
        widget->SetClipRect(root.GetClipRect());
        widget->SetSizing(0, 0);
        widget->SetNaturalSize(width, height);
        widget->SetSize(width, height);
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

    // A shown 120 × 24 list box at (x, y) with the entries.
    static qzguilistbox* ListBox(const std::vector<std::string>& entries, int x = 100, int y = 500)
    {
        auto* box = new qzguilistbox;
        for (const std::string& entry : entries)
        {
            box->AddItem(Text(entry));
        }
        return Show(box, x, y, 120, 24);
    }

    static qzguiselectorframe* Entry(const qzguilistbox& box, int index)
    {
        return box.GetList()->GetGroup()->GetMembers()[static_cast<uint64_t>(index)];
    }

    // The anchor's position among the entries, −1 without one.
    static int Choice(const qzguilistbox& box)
    {
        const qzguiselectablegroup& group = *box.GetList()->GetGroup();
        return group.GetAnchor() == nullptr ? -1 : static_cast<int>(group.GetMembers().IndexOf(group.GetAnchor()));
    }

    static void Press(int x, int y)
    {
        qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
    }

    static void Release(int x, int y) { qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0); }

    qztest_gui gui;
    qzgui_testatlas atlas;
};
