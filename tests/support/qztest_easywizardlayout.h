#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguiitem.h"
#include "support/qztest_easywizard.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>

// The set-up wizard laid out as the simulator shows it: the GUI started in the data folder (skins), the GUI fonts'
// glyph tables loaded (text sizes) and the set-up windows built on them. Tests only.
class qztest_easywizardlayout : public qztest_easywizard
{
protected:
    void SetUp() override
    {
        m_Before = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        qztest_easywizard::SetUp();
        // Without a GL context a font loads only into a pixel list; its glyph widths are what layout reads.
        qzlist<uint8_t> pixels;
        ASSERT_TRUE(qzgui_Fonts[0]->Load(qzstring_path("texture/font.tff"), 0, &pixels));
        ASSERT_TRUE(qzgui_Fonts[1]->Load(qzstring_path("texture/fontbig.tff"), 0, &pixels));
        qzeasysetup_ClearWindows();
        qzeasysetup_Release();
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_GetWizard();
        ASSERT_NE(wizard, nullptr);
    }

    void TearDown() override
    {
        qztest_easywizard::TearDown();
        std::filesystem::current_path(m_Before);
    }

    // A controller of that layout with six axes and four buttons, the wizard open on step i (then 5), laid out.
    void Show(int32_t layout, int32_t step)
    {
        if (controller == nullptr)
        {
            Make(1, 6, 4);
        }
        controller->SetDeviceType(layout);
        if (Current() != nullptr)
        {
            Current()->Close();
        }
        Run({step, 5});
        // The first tick shows what the step's state asks for (notes, channel columns); layout is deferred, and the
        // frames that fit their content settle over a few passes.
        Tick();
        for (int i = 0; i < 3; ++i)
        {
            qzgui_Root->Relayout();
        }
        Tick(3);
    }

    static bool Overlap(const qzguiitem& a, const qzguiitem& b)
    {
        const qzguiarea& r = a.GetAbsoluteRect();
        const qzguiarea& s = b.GetAbsoluteRect();
        return r.x < s.x + s.width && s.x < r.x + r.width && r.y < s.y + s.height && s.y < r.y + r.height;
    }

    static bool Inside(const qzguiitem& item, const qzguiitem& outer)
    {
        const qzguiarea& r = item.GetAbsoluteRect();
        const qzguiarea& s = outer.GetAbsoluteRect();
        return r.x >= s.x && r.y >= s.y && r.x + r.width <= s.x + s.width && r.y + r.height <= s.y + s.height;
    }

private:
    std::filesystem::path m_Before;
};

inline std::ostream& operator<<(std::ostream& out, const qzguiarea& area)
{
    return out << area.x << "," << area.y << " " << area.width << "x" << area.height;
}
